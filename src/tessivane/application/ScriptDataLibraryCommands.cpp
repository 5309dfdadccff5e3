/*
 * Answers the commands with which scripts make and delete objects of the data library. Making
 * finds the class in the model, checks the whole property record, inserts the object, sets its
 * values and returns its reference; a failure after the insertion deletes the new object again.
 * Deleting turns an element, or a key and an index, into a position in a list, lets four group
 * lists through, and then tells the data collections, removes what depends on the group and the
 * group itself, and posts the change. Failures are set on the command, and the result is then
 * null.
 */
#include "tessivane/application/ScriptDataLibraryCommands.h"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <algorithm>
#include <array>

#include "foundations/ProcessDelegateProtocol.h"
#include "platform/core/Log.h"
#include "platform/core/ResultIntent.h"
#include "platform/observe/NotificationCenter.h"
#include "platform/store/AttributeDescription.h"
#include "platform/store/EntityDescription.h"
#include "platform/store/FetchRequest.h"
#include "platform/store/ManagedObject.h"
#include "platform/store/ManagedObjectContext.h"
#include "platform/store/ManagedObjectModel.h"
#include "platform/store/PersistentStoreCoordinator.h"
#include "stored/DataCollection.h"
#include "stored/DataLibraryChanged.h"
#include "stored/StoredObject.h"
#include "tessivane/application/LogCategory.h"
#include "tessivane/application/ScriptCommand.h"
#include "tessivane/application/ScriptCommandTable.h"
#include "tessivane/application/ScriptDataLibrary.h"
#include "tessivane/application/ScriptElementSupport.h"
#include "tessivane/application/ScriptObjectReference.h"
#include "tessivane/application/ScriptRecordAttributes.h"
#include "tessivane/application/ScriptStoredObjectCommands.h"

namespace tessivane {

namespace {

constexpr std::string_view deletedObjectIDsKey = "deletedObjectIDs";
constexpr std::string_view storeMemberAttribute = "objectStoreMember";
// Deleting is limited to these four lists; the elements of the other five are refused.
constexpr std::array<std::string_view, 4> deletableGroupLists{"sortedIonGroups", "sortedProteinGroups",
                                                              "sortedMarkerGroups", "sortedChromatogramGroups"};

// The four types listed are refused; the remaining ones count as single values, and so would a
// type added later unless it is listed here.
bool isScalar(AttributeType type) {
  switch (type) {
    case AttributeType::binaryData:
    case AttributeType::uuid:
    case AttributeType::uri:
    case AttributeType::transformable: return false;
    default: return true;
  }
}

// Where in the library an object's data lies: the library sets it when it makes the data.
bool isLibraryPath(std::string_view attribute) {
  return attribute.ends_with("RelativePath");
}

// Why a script may not set key on a new object of entity; empty when it may: only the stored
// single values of the entity, and no place in the library.
std::string refusedProperty(const EntityDescription& entity, const std::string& key) {
  const AttributeDescription* attribute = entity.attribute(key);
  if (attribute == nullptr) {
    if (entity.relationship(key) != nullptr)
      return fmt::format("\"{}\" is a relationship of the {}: a script sets attributes only.", key, entity.name());
    return fmt::format("The {} has no attribute \"{}\".", entity.name(), key);
  }
  if (isLibraryPath(key))
    return fmt::format("\"{}\" is a place in the data library, which the library chooses: a script does not set it.",
                       key);
  if (attribute->isTransient() || !isScalar(attribute->attributeType()))
    return fmt::format("\"{}\" of the {} is no single value a script sets.", key, entity.name());
  return {};
}

std::string refusedProperty(const EntityDescription& entity, const Value::Dictionary& properties) {
  // Stops at the first property refused, so the script hears of one at a time; an empty record
  // passes.
  for (const auto& [key, value] : properties)
    if (std::string refused = refusedProperty(entity, key); !refused.empty()) return refused;
  return {};
}

std::vector<DataCollection*> collectionsOf(ManagedObjectContext& context) {
  FetchRequest request{.entityName = std::string(DataCollection::entityName), .includesSubentities = false};
  Expected<ObjectList> collections = context.executeFetchRequest(request);
  std::vector<DataCollection*> result;
  // A failed fetch is logged and gives no collections, so the deletion goes ahead without telling
  // them.
  if (!collections) {
    logWarning(applicationLogCategory,
               "The data collections could not be told of a deletion: " + collections.error().description());
    return result;
  }
  for (ManagedObject* object : *collections)
    if (auto* collection = dynamic_cast<DataCollection*>(object)) result.push_back(collection);
  return result;
}

}  // namespace

ScriptDataLibraryCommands::ScriptDataLibraryCommands(ProcessDelegateProtocol& delegate, ScriptDataLibrary& library,
                                                     ScriptStoredObjectCommands& references)
    : delegate_(delegate), context_(delegate.managedObjectContext()), library_(library), references_(references) {}

void ScriptDataLibraryCommands::addTo(ScriptCommandTable& commands) {
  // Both handlers are added for receivers without one of their own. They capture this, so this
  // object must live as long as the table can call them.
  commands.add(std::string(ScriptCommandTable::makeSelector),
               [this](const Value& receiver, const Value::Dictionary& arguments, ScriptCommand& command) {
                 return make(receiver, arguments, command);
               });
  commands.add(std::string(ScriptCommandTable::deleteSelector),
               [this](const Value& receiver, const Value::Dictionary& arguments, ScriptCommand& command) {
                 return removeValueAtIndex(receiver, arguments, command);
               });
}

Value ScriptDataLibraryCommands::make(const Value&, const Value::Dictionary& arguments, ScriptCommand& command) {
  const Value* classArgument = scriptArgument(arguments, "className");
  const std::string* className = classArgument != nullptr ? classArgument->stringValue() : nullptr;
  PersistentStoreCoordinator* coordinator = context_.persistentStoreCoordinator();
  // A missing name, an empty one, a missing coordinator and a name the model lacks all end in a
  // null entity and the one failure below.
  const EntityDescription* entity =
      className != nullptr && !className->empty() && coordinator != nullptr
          ? coordinator->managedObjectModel().entity(*className)
          : nullptr;
  if (entity == nullptr) {
    failScriptCommand(command, ScriptCommand::commandFailed,
         fmt::format("There is no class \"{}\" to make.", className != nullptr ? *className : std::string()));
    return Value();
  }
  // Only the classes of the data library's lists: an object of any other could give no reference.
  if (ScriptDataLibrary::elementListForEntity(entity->name()) == nullptr) {
    failScriptCommand(command, ScriptCommand::commandFailed,
                      ScriptCommand::objectWithoutSpecifierMessage(entity->name()));
    return Value();
  }
  const Value* propertiesArgument = scriptArgument(arguments, "properties");
  const Value::Dictionary noProperties;
  // No properties argument means an empty record; one that is not a dictionary gives null and is
  // refused.
  const Value::Dictionary* properties =
      propertiesArgument != nullptr ? propertiesArgument->dictionaryValue() : &noProperties;
  if (properties == nullptr) {
    failScriptCommand(command, ScriptCommand::commandFailed, "The properties of a new object are a record.");
    return Value();
  }
  // The whole record is checked before the insertion, so a refusal leaves no object to take back.
  if (std::string refused = refusedProperty(*entity, *properties); !refused.empty()) {
    failScriptCommand(command, ScriptCommand::commandFailed, std::move(refused));
    return Value();
  }

  Expected<ManagedObject*> inserted = context_.insertNewObjectForEntity(*entity);
  if (!inserted) {
    failScriptCommand(command, ScriptCommand::commandFailed,
         fmt::format("The {} could not be made: {}", entity->name(), inserted.error().description()));
    return Value();
  }
  ManagedObject& object = **inserted;
  // From here on a failing path must call this before it returns, or the half-made object would
  // stay in the context. If the deletion itself fails, that is logged and the script still gets
  // the error that led to it.
  const auto discard = [this, &object] {
    if (Expected<void> gone = context_.deleteObject(&object); !gone)
      logWarning(applicationLogCategory, "A new object a script made stays: " + gone.error().description());
  };
  if (std::expected<void, ScriptFailure> set = setRecordAttributes(object, *properties); !set) {
    discard();
    failScriptCommand(command, set.error().number, set.error().message);
    return Value();
  }
  // Done after the script's properties, so a value the script gave for this attribute is
  // overwritten with true. An ion group is left as the script's properties made it.
  if (entity->name() != "IonGroup" && entity->attribute(storeMemberAttribute) != nullptr)
    ignoreResult(object.setValueForKey(storeMemberAttribute, PropertyValue(true)), "the flag is a boolean attribute");

  // Asked for after the attributes are set, because a list can depend on them: data collections
  // are ordered by name, so one still without its name could get another index.
  std::optional<ScriptSpecifier> specifier = references_.objectSpecifier(object);
  if (!specifier) {
    discard();
    failScriptCommand(command, ScriptCommand::commandFailed, ScriptCommand::objectWithoutSpecifierMessage(entity->name()));
    return Value();
  }
  auto* collection = dynamic_cast<DataCollection*>(&object);
  // A new collection goes to its announcer when there is one. Other objects, and a collection
  // without an announcer, are reported by their ID as a change of the library.
  if (collection != nullptr && announceCollection_) announceCollection_(*collection);
  else enqueueDataLibraryChangedWhenIdle(delegate_.dataLibrary(), {object.objectID()});
  return specifier->toValue();
}

Value ScriptDataLibraryCommands::removeValueAtIndex(const Value& receiver, const Value::Dictionary& arguments,
                                                    ScriptCommand& command) {
  std::string key;
  std::optional<std::int64_t> index;
  // Two ways lead to a key and an index: an element is looked up in its list, while another
  // receiver needs both as arguments. From there on the two are treated alike.
  if (ManagedObject* element = referencedObject(receiver, context_)) {
    // Sent to an element: its place in its list.
    const ScriptDataLibrary::ElementList* list = ScriptDataLibrary::elementListForEntity(element->entity().name());
    if (list != nullptr) {
      const ObjectList elements = library_.elements(list->key);
      auto found = std::ranges::find(elements, element);
      if (found != elements.end()) {
        key = list->key;
        index = found - elements.begin();
      }
    }
    // Still empty when the entity has no list, or when its list does not hold the element.
    if (!index) {
      failScriptCommand(command, ScriptCommand::commandFailed,
           fmt::format("A {} cannot be deleted by a script command.", element->entity().name()));
      return Value();
    }
  } else {
    const Value* keyArgument = scriptArgument(arguments, "key");
    const Value* indexArgument = scriptArgument(arguments, "index");
    if (keyArgument != nullptr && keyArgument->stringValue() != nullptr) key = *keyArgument->stringValue();
    if (indexArgument != nullptr) index = indexArgument->integerValue();
    if (key.empty() || !index) {
      failScriptCommand(command, ScriptCommand::objectNotFound, "The command is sent to no element of the data library.");
      return Value();
    }
  }
  if (ScriptDataLibrary::elementListForKey(key) == nullptr) {
    failScriptCommand(command, ScriptCommand::objectNotFound, ScriptDataLibrary::unknownListMessage(key));
    return Value();
  }
  // This also stops elements found above: a run gets the key sortedChromatograms and an index, yet
  // ends here.
  if (std::ranges::find(deletableGroupLists, key) == deletableGroupLists.end()) {
    failScriptCommand(command, ScriptCommand::commandFailed,
                      fmt::format("A script does not delete the elements of {}, only those of {}; nothing was deleted.",
                                  key, fmt::join(deletableGroupLists, ", ")));
    return Value();
  }
  const ObjectList elements = library_.elements(key);
  // Indices count from zero, so a list of three takes 0 to 2. The negative case is tested on the
  // signed value, before the cast to size_t below could turn -1 into a huge index.
  if (*index < 0 || *index >= static_cast<std::int64_t>(elements.size())) {
    failScriptCommand(command, ScriptCommand::commandFailed,
         fmt::format("The list {} has no element {}: it has {}.", key, *index, elements.size()));
    return Value();
  }
  deleteGroup(*elements[static_cast<std::size_t>(*index)], command);
  return Value();
}

void ScriptDataLibraryCommands::deleteGroup(ManagedObject& group, ScriptCommand& command) {
  // The collections are told first, while the group still exists and can be looked at.
  for (DataCollection* collection : collectionsOf(context_)) collection->dataLibraryObjectsWillBeDeleted({&group});
  // Taken now, since the notification needs it after the group is deleted.
  const ManagedObjectID id = group.objectID();
  if (auto* stored = dynamic_cast<StoredObject*>(&group)) {
    // What depends on the group goes before it, so a failure here returns before the group itself
    // is deleted.
    BatchDeletionResult dependants = stored->willBeDeleted(nullptr);
    if (!dependants.succeeded()) {
      failScriptCommand(command, ScriptCommand::commandFailed,
           "What belongs to the group could not all be deleted; the group stays: " + dependants.error->description());
      return;
    }
  }
  if (Expected<void> deleted = context_.deleteObject(&group); !deleted) {
    failScriptCommand(command, ScriptCommand::commandFailed, "The group could not be deleted: " + deleted.error().description());
    return;
  }
  // Reached only once the deletion has succeeded, so observers do not hear of a group that stayed.
  // The single ID travels as URI text inside an array.
  NotificationCenter::defaultCenter().post(
      std::string(dataLibraryChangedNotification), delegate_.dataLibrary(),
      Value(Value::Dictionary{{std::string(deletedObjectIDsKey), Value(Value::Array{Value(id.uriRepresentation())})}}));
}

}  // namespace tessivane
