/*
 * Answers script commands sent to stored objects by finding the object behind the receiver and
 * passing the work to the helper that knows its class. addTo() enters the handlers in the command
 * table; a handler that cannot go on sets the command's error and answers null. Where a
 * container's class decides, the identification table is asked first and casts to the other
 * classes follow. Marker fragments are reached differently, through their marker and their index
 * in its sorted list, so the handlers that accept them try that before looking for a stored
 * object.
 */
#include "tessivane/application/ScriptStoredObjectCommands.h"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <algorithm>

#include "platform/core/ValueCodec.h"
#include "platform/store/ManagedObject.h"
#include "platform/store/ManagedObjectContext.h"
#include "stored/Chromatogram.h"
#include "stored/IonGroup.h"
#include "stored/MarkerSet.h"
#include "stored/MolecularMarker.h"
#include "stored/MolecularMarkerGroup.h"
#include "stored/SpectrumSingle.h"
#include "stored/groups/IonVolume.h"
#include "stored/ions/ChromatographicIon.h"
#include "tessivane/application/ScriptCommand.h"
#include "tessivane/application/ScriptCommandTable.h"
#include "tessivane/application/ScriptDataLibrary.h"
#include "tessivane/application/ScriptElementSupport.h"
#include "tessivane/application/ScriptMarkerSetCommands.h"
#include "tessivane/application/ScriptObjectReference.h"
#include "tessivane/application/ScriptSearchGroupCommands.h"

namespace tessivane {

namespace {

// None stands for an attribute that cannot be read as well as for one that holds no text, so a
// missing name does not make the whole list fail.
std::optional<std::string> textAttribute(ManagedObject& object, std::string_view attribute) {
  Expected<PropertyValue> value = object.valueForKey(attribute);
  const std::string* text = value ? std::get_if<std::string>(&*value) : nullptr;
  return text != nullptr ? std::optional<std::string>(*text) : std::nullopt;
}

// A key counts only together with the container's class: the same key sent to an object of another
// class finds nothing here, and the caller goes on to the other kinds of container.
const ScriptIdentificationElements::ElementKey* identificationKey(const ManagedObject& container,
                                                                  std::string_view key) {
  for (const ScriptIdentificationElements::ElementKey& entry : ScriptIdentificationElements::elementKeys())
    if (entry.containerClass == scriptClassOf(container) && entry.key == key) return &entry;
  return nullptr;
}

// Asks for the class alone, without a key, so that a wrong key on such a container is still
// reported by the identification helper.
bool isIdentificationContainer(const ManagedObject& container) {
  return std::ranges::any_of(ScriptIdentificationElements::elementKeys(),
                             [&](const auto& entry) { return entry.containerClass == scriptClassOf(container); });
}

// The run a spectrum of the run's element lists belongs to, or nullptr.
Chromatogram* runOfSpectrum(const ManagedObject& object) {
  const auto* spectrum = dynamic_cast<const SpectrumSingle*>(&object);
  if (spectrum == nullptr) return nullptr;
  // The first relation that is set decides: native before precursor before derived. The run found
  // need not list the spectrum, so callers also ask ScriptChromatogramElements::keyOfElement.
  if (Chromatogram* native = spectrum->chromatogramNative()) return native;
  if (Chromatogram* precursor = spectrum->precursorChromatogram()) return precursor;
  return spectrum->chromatogramDerived();
}

// The keys of the element lists a container has, for the answer to a key it has not.
std::vector<std::string_view> elementKeysOf(const ManagedObject& container) {
  // These keys mirror the branches of elementsOf(). A list added there must be added here too, or
  // the error message leaves it out.
  std::vector<std::string_view> keys;
  for (const ScriptIdentificationElements::ElementKey& entry : ScriptIdentificationElements::elementKeys())
    if (entry.containerClass == scriptClassOf(container)) keys.push_back(entry.key);
  if (dynamic_cast<const Chromatogram*>(&container) != nullptr)
    keys.insert(keys.end(),
                {ScriptChromatogramElements::sortedSpectraKey, ScriptChromatogramElements::sortedFragmentSpectraKey,
                 ScriptChromatogramElements::sortedChromatogramSpectraKey,
                 ScriptChromatogramElements::sortedDerivedSpectraKey});
  else if (dynamic_cast<const IonGroup*>(&container) != nullptr)
    keys.push_back(ScriptIonGroupElements::sortedIonsKey);
  else if (dynamic_cast<const MolecularMarkerGroup*>(&container) != nullptr)
    keys.insert(keys.end(), {ScriptMarkerElements::sortedMarkersKey, ScriptMarkerElements::sortedMarkerSetsKey});
  else if (dynamic_cast<const MolecularMarker*>(&container) != nullptr)
    keys.push_back(ScriptMarkerElements::sortedFragmentsKey);
  return keys;
}

std::string unknownElementListMessage(const ManagedObject& container, std::string_view key) {
  const std::vector<std::string_view> keys = elementKeysOf(container);
  // Handled apart, since the sentence below would otherwise end in an empty enumeration.
  if (keys.empty()) return fmt::format("A {} has no element lists.", scriptClassOf(container));
  return fmt::format("A {} has no element list \"{}\"; its lists are {}.", scriptClassOf(container), key,
                     fmt::join(keys, ", "));
}

Value specifierValue(const std::optional<ScriptSpecifier>& specifier) {
  return specifier ? specifier->toValue() : Value();
}

// Answers null so that a handler can report a failure and leave in a single return statement.
Value failed(ScriptCommand& command, const ScriptFailure& failure) {
  failScriptCommand(command, failure.number, failure.message);
  return Value();
}

}  // namespace

ScriptStoredObjectCommands::ScriptStoredObjectCommands(ManagedObjectContext& context, ScriptDataLibrary& library)
    : context_(context),
      library_(library),
      identifications_(library),
      ions_(library),
      markers_(library),
      spectra_(library) {}

// The table's entries capture this object by pointer, so it must stay alive, and at its place, for
// as long as the table may call them.
void ScriptStoredObjectCommands::addTo(ScriptCommandTable& commands) {
  using Member = Value (ScriptStoredObjectCommands::*)(const Value&, const Value::Dictionary&, ScriptCommand&);
  const std::pair<std::string_view, Member> entries[] = {
      {elementsSelector, &ScriptStoredObjectCommands::elements},
      {removeSelector, &ScriptStoredObjectCommands::removeValueAtIndex},
      {addElementSelector, &ScriptStoredObjectCommands::addElement},
      {quantitySelector, &ScriptStoredObjectCommands::quantity},
      {ScriptSearchGroupCommands::addInObjectsSelector, &ScriptStoredObjectCommands::addInObjects},
      {ScriptSearchGroupCommands::moveOutObjectsSelector, &ScriptStoredObjectCommands::moveOutObjects},
      {descriptorSelector, &ScriptStoredObjectCommands::scriptingSpecifierDescriptor},
  };
  // The member pointer is captured by copy, since the entries array ends with this function while
  // the handlers stay in the table.
  for (const auto& [selector, member] : entries) {
    commands.add(std::string(selector),
                 [this, member](const Value& receiver, const Value::Dictionary& arguments, ScriptCommand& command) {
                   return (this->*member)(receiver, arguments, command);
                 });
  }
  // Entered for these class names only, so the deletion of other objects is left to whatever else
  // the table holds for the delete selector.
  for (std::string_view spectrumClass : {"Spectrum", "FragmentSpectrum", "ChromatogramSpectrum"}) {
    commands.addForClass(std::string(ScriptCommandTable::deleteSelector), std::string(spectrumClass),
                         [this](const Value& receiver, const Value::Dictionary& arguments, ScriptCommand& command) {
                           return deleteSpectrum(receiver, arguments, command);
                         });
  }
}

// Sets the error itself; callers only have to return null when they get nullptr.
ManagedObject* ScriptStoredObjectCommands::container(const Value& receiver, ScriptCommand& command) {
  ManagedObject* object = referencedObject(receiver, context_);
  if (object == nullptr)
    failScriptCommand(command, ScriptCommand::objectNotFound, "The command is sent to no object of the data library.");
  return object;
}

// None means that the container has no list of this key, while an empty vector is a list without
// elements. elements() makes an error of the first and an ordinary empty answer of the second. The
// order of the elements is what a script's index counts.
std::optional<std::vector<ScriptStoredObjectCommands::Element>> ScriptStoredObjectCommands::elementsOf(
    ManagedObject& container, std::string_view key) {
  std::vector<Element> elements;
  // The table entry also tells which attribute holds the element's name, as that differs by entry.
  if (const ScriptIdentificationElements::ElementKey* entry = identificationKey(container, key)) {
    for (ManagedObject* element : identifications_.sortedElements(container, key))
      elements.push_back({identifications_.objectSpecifierForObject(container, *element),
                          textAttribute(*element, entry->nameAttribute)});
    return elements;
  }
  // A run is decided within this branch: a key it does not know ends the search instead of falling
  // through to the later casts.
  if (auto* chromatogram = dynamic_cast<Chromatogram*>(&container)) {
    std::optional<ObjectList> list = ScriptChromatogramElements::sortedElements(*chromatogram, key);
    if (!list) return std::nullopt;
    for (ManagedObject* element : *list) {
      const auto* spectrum = dynamic_cast<const SpectrumSingle*>(element);
      // The name is made by the spectrum, not read from an attribute; an element that is no
      // SpectrumSingle gets none.
      elements.push_back({spectra_.objectSpecifierForObject(*chromatogram, *element),
                          spectrum != nullptr ? std::optional<std::string>(spectrum->descriptiveName()) : std::nullopt});
    }
    return elements;
  }
  if (auto* group = dynamic_cast<IonGroup*>(&container);
      group != nullptr && key == ScriptIonGroupElements::sortedIonsKey) {
    // Ions are listed without a name, so a search by name finds none of them and a script has to
    // use the index.
    for (const auto& ion : group->sortedChromatographicIons())
      elements.push_back({ions_.objectSpecifierForObject(*group, *ion), std::nullopt});
    return elements;
  }
  // Both lists of a group go through one ObjectList, so that the specifier and the "name"
  // attribute are read in the same way for markers and marker sets.
  if (auto* group = dynamic_cast<MolecularMarkerGroup*>(&container)) {
    ObjectList list;
    if (key == ScriptMarkerElements::sortedMarkersKey)
      list = asObjectList(group->sortedMolecularMarkers());
    else if (key == ScriptMarkerElements::sortedMarkerSetsKey)
      list = asObjectList(group->sortedMarkerSets());
    else
      return std::nullopt;
    for (ManagedObject* element : list)
      elements.push_back({markers_.objectSpecifier(*element), textAttribute(*element, "name")});
    return elements;
  }
  if (auto* marker = dynamic_cast<MolecularMarker*>(&container);
      marker != nullptr && key == ScriptMarkerElements::sortedFragmentsKey) {
    // Fragments have no name either. referencedFragment() counts in this same sorted list, so both
    // must keep using sortedMarkerFragments().
    for (const auto& fragment : marker->sortedMarkerFragments())
      elements.push_back({markers_.objectSpecifierForFragment(*fragment), std::nullopt});
    return elements;
  }
  return std::nullopt;
}

// The arguments choose the form of the answer: with "index" a single element, with "name" an array
// of the elements so named, with neither an array of the whole list. When both are given, "index"
// decides and "name" is not looked at.
Value ScriptStoredObjectCommands::elements(const Value& receiver, const Value::Dictionary& arguments,
                                           ScriptCommand& command) {
  ManagedObject* object = container(receiver, command);
  if (object == nullptr) return Value();
  const Value* keyArgument = scriptArgument(arguments, "key");
  const std::string* key = keyArgument != nullptr ? keyArgument->stringValue() : nullptr;
  if (key == nullptr) {
    failScriptCommand(command, ScriptCommand::argumentMissing, "The command needs the text argument \"key\".");
    return Value();
  }
  std::optional<std::vector<Element>> found = elementsOf(*object, *key);
  if (!found) {
    failScriptCommand(command, ScriptCommand::objectNotFound, unknownElementListMessage(*object, *key));
    return Value();
  }
  // A missing specifier or name is given as null, so both fields are present in each answer.
  const auto asValue = [](const Element& element) -> Value {
    return Value::Dictionary{{"specifier", specifierValue(element.specifier)},
                             {"name", element.name ? Value(*element.name) : Value()}};
  };
  if (const Value* index = scriptArgument(arguments, "index")) {
    std::optional<std::int64_t> position = index->integerValue();
    // Indexes start at 0 and do not count from the end: in a list of three, 2 is the last, while
    // 3, -1 and a value that is no whole number all fail.
    if (!position || *position < 0 || *position >= static_cast<std::int64_t>(found->size())) {
      // The index is shown as JSON, because what was sent may be a text or a list and not a
      // number.
      failScriptCommand(command, ScriptCommand::commandFailed,
           fmt::format("The list {} has no element {}: it has {}.", *key, encodeJsonText(*index), found->size()));
      return Value();
    }
    return asValue((*found)[static_cast<std::size_t>(*position)]);
  }
  const Value* name = scriptArgument(arguments, "name");
  if (name != nullptr && name->stringValue() == nullptr) {
    failScriptCommand(command, ScriptCommand::commandFailed, "A name is a text.");
    return Value();
  }
  Value::Array answered;
  // Elements that share a name are all answered, and no match gives an empty array without an
  // error. An element without a name equals no text, so it appears only when no name is asked for.
  for (const Element& element : *found)
    if (name == nullptr || element.name == *name->stringValue()) answered.push_back(asValue(element));
  return answered;
}

// Checks only that the key is a text and the index a whole number. Whether the key exists and the
// index lies in its list is left to the helper of the container's class, whose failure is passed
// on.
Value ScriptStoredObjectCommands::removeValueAtIndex(const Value& receiver, const Value::Dictionary& arguments,
                                                     ScriptCommand& command) {
  ManagedObject* object = container(receiver, command);
  if (object == nullptr) return Value();
  const Value* keyArgument = scriptArgument(arguments, "key");
  const Value* indexArgument = scriptArgument(arguments, "index");
  const std::string* key = keyArgument != nullptr ? keyArgument->stringValue() : nullptr;
  std::optional<std::int64_t> index = indexArgument != nullptr ? indexArgument->integerValue() : std::nullopt;
  if (key == nullptr || !index) {
    failScriptCommand(command, ScriptCommand::argumentMissing, "The command needs a text \"key\" and a whole number \"index\".");
    return Value();
  }
  // Starts out as success and is replaced in whichever branch is taken. The last branch has no
  // cast: an object of none of the kinds above it goes to ScriptMarkerElements, marker groups and
  // markers included.
  std::expected<void, ScriptFailure> removed;
  if (isIdentificationContainer(*object))
    removed = identifications_.removeValueAtIndex(*object, *index, *key);
  else if (auto* group = dynamic_cast<IonGroup*>(object))
    removed = ScriptIonGroupElements::removeValueAtIndex(*group, *index, *key);
  else if (auto* chromatogram = dynamic_cast<Chromatogram*>(object))
    removed = ScriptChromatogramElements::removeValueAtIndex(*chromatogram, *index, *key);
  else
    removed = ScriptMarkerElements::removeValueAtIndex(*object, *index, *key);
  if (!removed) return failed(command, removed.error());
  return Value();
}

// The answer lists the specifiers of the new elements in the order the helper gives them, as an
// array even when only one was made. A helper's failure answers null and no specifiers.
Value ScriptStoredObjectCommands::addElement(const Value& receiver, const Value::Dictionary& arguments,
                                             ScriptCommand& command) {
  ManagedObject* object = container(receiver, command);
  if (object == nullptr) return Value();
  Value::Array made;
  if (isIdentificationContainer(*object)) {
    std::expected<ObjectList, ScriptFailure> elements = ScriptIdentificationElements::addElement(*object, arguments);
    if (!elements) return failed(command, elements.error());
    // The specifiers are asked for after the helper has made all the elements, not between one and
    // the next, so their indexes do not describe a list that is still growing.
    for (ManagedObject* element : *elements) made.push_back(specifierValue(identifications_.objectSpecifier(*element)));
  } else if (auto* group = dynamic_cast<IonGroup*>(object)) {
    auto ions = ScriptIonGroupElements::addElement(*group, arguments);
    if (!ions) return failed(command, ions.error());
    for (const auto& ion : *ions) made.push_back(specifierValue(ions_.objectSpecifierForObject(*group, *ion)));
  } else if (auto* markerGroup = dynamic_cast<MolecularMarkerGroup*>(object)) {
    std::expected<ObjectList, ScriptFailure> elements = ScriptMarkerElements::addElement(*markerGroup, arguments);
    if (!elements) return failed(command, elements.error());
    for (ManagedObject* element : *elements) made.push_back(specifierValue(markers_.objectSpecifier(*element)));
  } else if (auto* marker = dynamic_cast<MolecularMarker*>(object)) {
    auto fragments = ScriptMarkerElements::addElement(*marker, arguments);
    if (!fragments) return failed(command, fragments.error());
    for (const auto& fragment : *fragments)
      made.push_back(specifierValue(markers_.objectSpecifierForFragment(*fragment)));
  } else {
    // Also reached by a run whose class is not in the identification table: its spectra can be
    // listed and removed by these commands, but not made.
    failScriptCommand(command, ScriptCommand::commandFailed, fmt::format("A {} has no elements to make.", scriptClassOf(*object)));
    return Value();
  }
  return made;
}

// Nullptr only says that the reference is not one of an existing fragment, and no error is set, so
// callers can go on and try it as a stored object. For a reference with the fragments' key,
// "index" 2 and "container" [group, marker], the marker is looked up and the third fragment of its
// sorted list is answered.
std::shared_ptr<MarkerFragment> ScriptStoredObjectCommands::referencedFragment(const Value& reference) {
  const Value::Dictionary* fields = reference.dictionaryValue();
  if (fields == nullptr) return nullptr;
  auto key = fields->find("key");
  auto index = fields->find("index");
  auto path = fields->find("container");
  if (key == fields->end() || index == fields->end() || path == fields->end()) return nullptr;
  const Value::Array* containers = path->second.arrayValue();
  std::optional<std::int64_t> position = index->second.integerValue();
  if (key->second.stringValue() == nullptr || *key->second.stringValue() != ScriptMarkerElements::sortedFragmentsKey ||
      containers == nullptr || containers->empty() || !position)
    return nullptr;
  // The path runs from the outermost container inwards, so its last entry is the marker that holds
  // the fragment; the entries before it are not checked.
  auto* marker = dynamic_cast<MolecularMarker*>(referencedObject(containers->back(), context_));
  if (marker == nullptr) return nullptr;
  const MarkerFragmentSet sorted = marker->sortedMarkerFragments();
  // An index that no longer fits, for example 3 after one of four fragments was removed, finds
  // nothing rather than a neighbour.
  if (*position < 0 || *position >= static_cast<std::int64_t>(sorted.size())) return nullptr;
  return sorted[static_cast<std::size_t>(*position)];
}

// Two kinds of receiver have a quantity: a marker fragment, answered here for one chromatogram,
// and a marker set, which has its own command. The fragment is tried first, because container()
// would set an error if its reference led to no stored object.
Value ScriptStoredObjectCommands::quantity(const Value& receiver, const Value::Dictionary& arguments,
                                           ScriptCommand& command) {
  if (std::shared_ptr<MarkerFragment> fragment = referencedFragment(receiver)) {
    const Value* named = scriptArgument(arguments, "chromatogram");
    // A missing argument, a reference to nothing and a reference to an object of another class all
    // end as nullptr and share one error.
    auto* chromatogram = named != nullptr ? dynamic_cast<Chromatogram*>(referencedObject(*named, context_)) : nullptr;
    if (chromatogram == nullptr) {
      failScriptCommand(command, ScriptCommand::commandFailed, std::string(ScriptMarkerSetCommands::noChromatogramMessage));
      return Value();
    }
    std::shared_ptr<IonVolume> volume = fragment->ionVolumeFor(chromatogram);
    // A fragment without a volume in this chromatogram, or with a volume that has no value,
    // answers the number 0.0 and sets no error.
    return volume != nullptr && volume->value() ? *volume->value() : 0.0;
  }
  ManagedObject* object = container(receiver, command);
  if (object == nullptr) return Value();
  if (auto* set = dynamic_cast<MarkerSet*>(object))
    return ScriptMarkerSetCommands::quantity(*set, arguments, command, context_);
  failScriptCommand(command, ScriptCommand::commandNotUnderstood, fmt::format("A {} answers no quantity.", scriptClassOf(*object)));
  return Value();
}

Value ScriptStoredObjectCommands::addInObjects(const Value& receiver, const Value::Dictionary& arguments,
                                               ScriptCommand& command) {
  // The receiver is looked up without container(), so nothing is reported yet. Whatever is no
  // marker set, a reference to nothing included, goes on to the search group command, which sets
  // objectNotFound if it is no search group either.
  if (auto* set = dynamic_cast<MarkerSet*>(referencedObject(receiver, context_)))
    return ScriptMarkerSetCommands::addInObjects(*set, arguments, command, context_, markers_);
  return ScriptSearchGroupCommands::addInObjects(receiver, arguments, command, context_, library_);
}

Value ScriptStoredObjectCommands::moveOutObjects(const Value& receiver, const Value::Dictionary& arguments,
                                                 ScriptCommand& command) {
  if (auto* set = dynamic_cast<MarkerSet*>(referencedObject(receiver, context_)))
    return ScriptMarkerSetCommands::moveOutObjects(*set, arguments, command, context_);
  return ScriptSearchGroupCommands::moveOutObjects(receiver, arguments, command, context_, library_);
}

// Finds the helper that can name the object, from the special to the general. Marker classes come
// first, then classes of the identification table, then spectra of a run, and the library's own
// lists take what is left.
std::optional<ScriptSpecifier> ScriptStoredObjectCommands::objectSpecifier(ManagedObject& object) {
  const std::string_view objectClass = scriptClassOf(object);
  if (objectClass == "MolecularMarkerGroup" || objectClass == "MolecularMarker" || objectClass == "MarkerSet")
    return markers_.objectSpecifier(object);
  // The class may stand on either side of an entry: an object that is only ever a container is
  // named by the same helper as the elements inside one.
  const bool isIdentificationElement = std::ranges::any_of(
      ScriptIdentificationElements::elementKeys(),
      [&](const auto& entry) { return entry.containerClass == objectClass || entry.elementClass == objectClass; });
  if (isIdentificationElement) return identifications_.objectSpecifier(object);
  // Having a run is not enough. A spectrum that none of the run's lists holds has an empty key,
  // and is left to the library below.
  if (Chromatogram* run = runOfSpectrum(object); run != nullptr && !ScriptChromatogramElements::keyOfElement(*run, object).empty())
    return spectra_.objectSpecifierForObject(*run, object);
  return library_.objectSpecifierForObject(object);
}

// Deletes by way of the run: the spectrum's list and its index there are worked out, and the
// removal is the one removeValueAtIndex() uses for a run, so both commands follow the same rules.
Value ScriptStoredObjectCommands::deleteSpectrum(const Value& receiver, const Value::Dictionary&,
                                                 ScriptCommand& command) {
  ManagedObject* object = container(receiver, command);
  if (object == nullptr) return Value();
  Chromatogram* run = runOfSpectrum(*object);
  const std::string_view key = run != nullptr ? ScriptChromatogramElements::keyOfElement(*run, *object) : "";
  // Covers both a spectrum without a run and one whose run has it in none of its lists; without a
  // key there is no index to remove at.
  if (key.empty()) {
    failScriptCommand(command, ScriptCommand::commandFailed, "A spectrum of no run cannot be deleted by a script command.");
    return Value();
  }
  const ObjectList list = *ScriptChromatogramElements::sortedElements(*run, key);
  // The removal takes a position, not an object, so it must be counted in the list of the same
  // key: a spectrum standing third gives 2. Nothing may change the run between this count and the
  // removal.
  const auto index = std::ranges::find(list, object) - list.begin();
  std::expected<void, ScriptFailure> removed = ScriptChromatogramElements::removeValueAtIndex(*run, index, key);
  if (!removed) return failed(command, removed.error());
  return Value();
}

// Turns a reference into the full specifier of what it names at this moment. An object for which
// no helper has a specifier answers null without an error, unlike a reference that names nothing.
Value ScriptStoredObjectCommands::scriptingSpecifierDescriptor(const Value& receiver, const Value::Dictionary&,
                                                               ScriptCommand& command) {
  if (std::shared_ptr<MarkerFragment> fragment = referencedFragment(receiver))
    return specifierValue(markers_.objectSpecifierForFragment(*fragment));
  ManagedObject* object = container(receiver, command);
  if (object == nullptr) return Value();
  return specifierValue(objectSpecifier(*object));
}

}  // namespace tessivane
