/*
 * Answers script commands sent to data collections and to their panes. addTo enters the handlers
 * in a command table; a handler first resolves its receiver to an arrangement or a pane, records
 * failures on the ScriptCommand and returns a Value. A pane is named by its collection's URI and
 * its column and row, which paneSpecifier writes and namedPane reads back, so a specifier names a
 * place, and after a change another pane may stand there. With a graphic view controller attached,
 * panes are hidden and shown through their views; without one the arrangement is edited directly.
 */
#include "tessivane/displays/framework/ScriptPaneCommands.h"

#include <fmt/format.h>

#include <QtCore/QMimeData>

#include <algorithm>
#include <cmath>
#include <tuple>

#include "platform/core/Log.h"
#include "platform/core/ResultIntent.h"
#include "platform/store/EntityDescription.h"
#include "platform/store/ManagedObject.h"
#include "platform/store/ManagedObjectContext.h"
#include "stored/DataCollection.h"
#include "stored/DataLibraryChanged.h"
#include "stored/collections/ObjectStoreCopy.h"
#include "tessivane/application/ScriptCommand.h"
#include "tessivane/application/ScriptCommandTable.h"
#include "tessivane/application/ScriptElementSupport.h"
#include "tessivane/application/ScriptObjectReference.h"
#include "tessivane/application/ScriptReferenceEvaluation.h"
#include "tessivane/application/ScriptStoredObjectCommands.h"
#include "tessivane/displays/framework/ArrangedCollectionPanes.h"
#include "tessivane/displays/framework/DisplayPane.h"
#include "tessivane/displays/framework/DisplayPane_DisplayManager.h"
#include "tessivane/displays/LogCategory.h"
#include "tessivane/ui/DraggingSourceSimulator.h"

namespace tessivane {

namespace {

constexpr std::string_view storeMemberKey = "objectStoreMember";

// Only records the error: the caller goes on and still chooses what to return, as addInObjects
// does with a partly filled list.
void failPaneCommand(ScriptCommand& command, std::string_view message) {
  failScriptCommand(command, ScriptCommand::commandFailed, std::string(message));
}

void failNotFound(ScriptCommand& command, std::string_view message) {
  failScriptCommand(command, ScriptCommand::objectNotFound, std::string(message));
}

// One value or the items of a list.
Value::Array itemsOf(const Value* value) {
  // A missing argument counts as an empty list, so addInObjects and addView then return an empty
  // array and report no error.
  if (value == nullptr) return {};
  if (const Value::Array* items = value->arrayValue()) return *items;
  return {*value};
}

// The managers of the visible rows, row after row, or of the hidden list; none for another key.
std::optional<PaneArrangement::Row> paneList(const PaneArrangement& arrangement, std::string_view key) {
  if (key == ScriptPaneCommands::sortedHiddenViewsKey) return arrangement.hiddenViewControllers();
  if (key != ScriptPaneCommands::sortedVisibleViewsKey) return std::nullopt;
  // The rows are joined into one flat list, so rows [A, B] and [C] become A, B, C.
  // removeValueAtIndex counts in this order: index 2 is C.
  PaneArrangement::Row visible;
  for (const PaneArrangement::Row& row : arrangement.visibleViewControllers())
    visible.insert(visible.end(), row.begin(), row.end());
  return visible;
}

bool isHidden(const PaneArrangement& arrangement, const DisplayPane_DisplayManager& manager) {
  // Managers are compared by address, so two panes that show the same object are still told apart.
  return std::ranges::any_of(arrangement.hiddenViewControllers(),
                             [&manager](const PaneArrangement::Manager& hidden) { return hidden.get() == &manager; });
}

std::optional<std::int64_t> wholeNumber(const Value& value) {
  if (std::optional<std::int64_t> integer = value.integerValue()) return integer;
  std::optional<double> real = value.doubleValue();
  // A real number counts only without a fraction: 2.0 becomes 2, while 2.5, NaN and the infinities
  // give nothing. The bound of 1e15 keeps the cast well inside 64 bits and in the range where a
  // double holds whole numbers exactly.
  if (!real || !std::isfinite(*real) || std::trunc(*real) != *real || std::fabs(*real) > 1e15) return std::nullopt;
  return static_cast<std::int64_t>(*real);
}

std::vector<std::pair<std::string, ScriptPaneCommands::PaneCommand>>& registeredPaneCommands() {
  // A static inside the function is built on first use, so commands can be registered from static
  // initializers of other source files, whatever order those run in.
  static std::vector<std::pair<std::string, ScriptPaneCommands::PaneCommand>> commands;
  return commands;
}

}  // namespace

// Registering a selector again replaces its command and keeps its position in the list. addTo
// copies the commands it finds, so one registered or replaced later does not reach a table that is
// already filled.
void ScriptPaneCommands::registerPaneCommand(std::string selector, PaneCommand command) {
  auto& commands = registeredPaneCommands();
  auto found = std::ranges::find_if(commands, [&selector](const auto& entry) { return entry.first == selector; });
  if (found != commands.end()) found->second = std::move(command);
  else commands.emplace_back(std::move(selector), std::move(command));
}

ScriptPaneCommands::ScriptPaneCommands(ManagedObjectContext& context, ScriptStoredObjectCommands& references,
                                       const DataLibrary* dataLibrary)
    : context_(context), references_(references), dataLibrary_(dataLibrary) {}

// The entries capture this, so this object must live as long as the table may call them.
// Registered pane commands are added first, then the fixed entries.
void ScriptPaneCommands::addTo(ScriptCommandTable& commands) {
  using Member = Value (ScriptPaneCommands::*)(const Value&, const Value::Dictionary&, ScriptCommand&);
  // Each entry gives the selector, the class of the receiver it is meant for, and the member that
  // handles it. The member must resolve a receiver of that class: receivingArrangement for a data
  // collection, receivingPane for a pane.
  const std::tuple<std::string_view, std::string_view, Member> entries[] = {
      {"addInObjects:", DataCollection::entityName, &ScriptPaneCommands::addInObjects},
      {"addView:", DataCollection::entityName, &ScriptPaneCommands::addView},
      {"viewsForObject:", DataCollection::entityName, &ScriptPaneCommands::viewsForObject},
      {ScriptStoredObjectCommands::elementsSelector, DataCollection::entityName, &ScriptPaneCommands::elements},
      {ScriptStoredObjectCommands::removeSelector, DataCollection::entityName, &ScriptPaneCommands::removeValueAtIndex},
      {ScriptStoredObjectCommands::descriptorSelector, ScriptReferenceEvaluation::paneClass,
       &ScriptPaneCommands::objectSpecifier},
      {"dataObject", ScriptReferenceEvaluation::paneClass, &ScriptPaneCommands::dataObject},
      {"hide:", ScriptReferenceEvaluation::paneClass, &ScriptPaneCommands::hide},
      {"unhide:", ScriptReferenceEvaluation::paneClass, &ScriptPaneCommands::unhide},
      {"linkView:", ScriptReferenceEvaluation::paneClass, &ScriptPaneCommands::linkView},
      {ScriptCommandTable::deleteSelector, ScriptReferenceEvaluation::paneClass, &ScriptPaneCommands::deletePane},
  };
  for (const auto& [selector, paneCommand] : registeredPaneCommands()) {
    // paneCommand is captured by copy, so a later change to the registered list cannot pull it
    // away from the table.
    commands.addForClass(selector, std::string(ScriptReferenceEvaluation::paneClass),
                         [this, paneCommand](const Value& receiver, const Value::Dictionary& arguments,
                                             ScriptCommand& command) -> Value {
                           std::optional<NamedPane> pane = receivingPane(receiver, command);
                           if (!pane) return Value();
                           // Resolves an object argument only when the command asks for it; a
                           // missing argument gives nullptr just as one that names no object does.
                           // It refers to the arguments of this call, so a command must not keep
                           // it.
                           const ObjectArgument argument = [this, &arguments](std::string_view key) -> ManagedObject* {
                             const Value* named = scriptArgument(arguments, key);
                             return named != nullptr ? referencedObject(*named, context_) : nullptr;
                           };
                           // The command returns the manager whose specifier the script gets, or
                           // nullptr for an empty result. The specifier is made after the command
                           // has run and so gives the place the pane has by then.
                           DisplayPane_DisplayManager* shown = paneCommand(*pane->manager, argument, command);
                           return shown != nullptr ? paneSpecifier(*pane->arrangement, *shown) : Value();
                         });
  }
  for (const auto& [selector, receiverClass, member] : entries) {
    commands.addForClass(std::string(selector), std::string(receiverClass),
                         [this, member](const Value& receiver, const Value::Dictionary& arguments, ScriptCommand& command) {
                           return (this->*member)(receiver, arguments, command);
                         });
  }
}

Value ScriptPaneCommands::paneSpecifier(const PaneArrangement& arrangement, const DisplayPane_DisplayManager& manager) {
  DataCollection* collection = arrangement.collection();
  // A manager that the arrangement no longer owns has no place to name, and without a collection
  // there is no URI; both give an empty value instead of a specifier that leads nowhere.
  if (collection == nullptr || arrangement.owned(&manager) == nullptr) return Value();
  const Point location = arrangement.viewControllerLocation(&manager);
  // The position is column first, then row, the order namedPane reads: a location with x 2 and y 1
  // is written as [2, 1].
  return Value::Dictionary{
      {"collection", collection->objectID().uriRepresentation()},
      {"position", Value::Array{static_cast<std::int64_t>(location.x), static_cast<std::int64_t>(location.y)}}};
}

std::shared_ptr<PaneArrangement> ScriptPaneCommands::arrangementOf(DataCollection& collection) {
  // A context without arranged panes gives nullptr, which callers treat like an unknown
  // collection: the command ends with a not-found error.
  ArrangedCollectionPanes* panes = ArrangedCollectionPanes::of(context_);
  return panes != nullptr ? panes->arrangementOf(collection) : nullptr;
}

// Reads a specifier back into the arrangement and the manager at that place. It reports nothing
// itself, because a bad reference may be the receiver or the linkTo argument, and each caller has
// its own message for that.
std::optional<ScriptPaneCommands::NamedPane> ScriptPaneCommands::namedPane(const Value& reference) {
  const Value* collectionField = reference.find("collection");
  const Value* positionField = reference.find("position");
  const Value::Array* position = positionField != nullptr ? positionField->arrayValue() : nullptr;
  if (collectionField == nullptr || position == nullptr || position->size() != 2) return std::nullopt;
  std::optional<std::int64_t> column = wholeNumber((*position)[0]);
  std::optional<std::int64_t> row = wholeNumber((*position)[1]);
  // The bare URI is wrapped in the dictionary form that referencedObject is given here. The cast
  // turns an object of another class into nullptr, which the next check refuses together with an
  // unresolved one.
  auto* collection = dynamic_cast<DataCollection*>(
      referencedObject(Value::Dictionary{{"uri", *collectionField}}, context_));
  // Column -1 is let through to the arrangement: (-1, 0) is looked up, while (-2, 0) and (0, -1)
  // are refused here.
  if (!column || !row || *row < 0 || *column < -1 || collection == nullptr) return std::nullopt;
  std::shared_ptr<PaneArrangement> arrangement = arrangementOf(*collection);
  if (arrangement == nullptr) return std::nullopt;
  PaneArrangement::Manager manager =
      arrangement->viewControllerAtLocation(Point{static_cast<double>(*column), static_cast<double>(*row)});
  if (manager == nullptr) return std::nullopt;
  return NamedPane{std::move(arrangement), std::move(manager)};
}

// Either returns an arrangement or records the not-found error and returns nullptr, so callers
// only need to stop on nullptr. A receiver that is no data collection and a collection without an
// arrangement get the same message.
std::shared_ptr<PaneArrangement> ScriptPaneCommands::receivingArrangement(const Value& receiver, ScriptCommand& command) {
  auto* collection = dynamic_cast<DataCollection*>(referencedObject(receiver, context_));
  std::shared_ptr<PaneArrangement> arrangement = collection != nullptr ? arrangementOf(*collection) : nullptr;
  if (arrangement == nullptr) failNotFound(command, "The command is sent to no data collection.");
  return arrangement;
}

std::optional<ScriptPaneCommands::NamedPane> ScriptPaneCommands::receivingPane(const Value& receiver,
                                                                               ScriptCommand& command) {
  std::optional<NamedPane> pane = namedPane(receiver);
  if (!pane) failNotFound(command, "The command is sent to no view of a data collection.");
  return pane;
}

// Takes an object out of the object store before it joins a collection. Where a copy is made, the
// copy carries the flag on and the object itself loses it. An object whose flag is unset,
// unreadable or not a boolean is left as it is.
void ScriptPaneCommands::leaveObjectStore(ManagedObject& object) {
  Expected<PropertyValue> member = object.valueForKey(storeMemberKey);
  const bool* inStore = member ? std::get_if<bool>(&*member) : nullptr;
  if (inStore == nullptr || !*inStore) return;
  // Three outcomes are possible: no result at all means there is no copy to handle, a result with
  // an object is flagged and announced to the library, and an error is only logged. In all three
  // the object's own flag is cleared afterwards.
  if (std::optional<Expected<ManagedObject*>> copy = objectStoreCopyOf(object)) {
    if (*copy) {
      ignoreResult((**copy)->setValueForKey(storeMemberKey, PropertyValue(true)), "the copy has the flag too");
      enqueueDataLibraryChangedWhenIdle(dataLibrary_, {(**copy)->objectID()});
    } else {
      logWarning(displaysLogCategory, "The store copy of an object added to a collection could not be made: " +
                                          copy->error().description());
    }
  }
  ignoreResult(object.setValueForKey(storeMemberKey, PropertyValue(false)), "the flag is a boolean attribute");
}

// Adds each object to the collection and gives it a pane. One bad item does not stop the rest: of
// three objects with the second unresolved, the script gets two specifiers and one error, set
// after the loop.
Value ScriptPaneCommands::addInObjects(const Value& receiver, const Value::Dictionary& arguments,
                                       ScriptCommand& command) {
  std::shared_ptr<PaneArrangement> arrangement = receivingArrangement(receiver, command);
  if (arrangement == nullptr) return Value();
  DataCollection& collection = *arrangement->collection();
  Value::Array added;
  bool anyFailed = false;
  for (const Value& item : itemsOf(scriptArgument(arguments, "objects"))) {
    ManagedObject* object = referencedObject(item, context_);
    if (object == nullptr) {
      anyFailed = true;
      continue;
    }
    // Entities without the flag attribute skip this step, so leaveObjectStore asks for the key
    // only where the entity declares it.
    if (object->entity().attribute(storeMemberKey) != nullptr) leaveObjectStore(*object);
    // The order matters: the pane is requested only after the collection has accepted the object.
    // Refusal at either step counts the item as failed.
    const bool shown = collection.addObjectToDataCollection(object) &&
                       arrangement->addViewControllerForDataObject(RepresentedObject{.storedObject = object}, {}) != nullptr;
    if (!shown) {
      anyFailed = true;
      continue;
    }
    std::optional<ScriptSpecifier> specifier = references_.objectSpecifier(*object);
    // An object that cannot be named still adds an empty value, so the list has one entry for each
    // object that was shown.
    added.push_back(specifier ? specifier->toValue() : Value());
  }
  if (anyFailed) failPaneCommand(command, addObjectsFailedMessage);
  return added;
}

// Makes panes for objects without adding them to the collection or touching their store flag,
// which is what sets it apart from addInObjects. It returns pane specifiers, not object
// specifiers, and carries on past failed items in the same way.
Value ScriptPaneCommands::addView(const Value& receiver, const Value::Dictionary& arguments, ScriptCommand& command) {
  std::shared_ptr<PaneArrangement> arrangement = receivingArrangement(receiver, command);
  if (arrangement == nullptr) return Value();
  Value::Array panes;
  bool anyFailed = false;
  for (const Value& item : itemsOf(scriptArgument(arguments, "of"))) {
    ManagedObject* object = referencedObject(item, context_);
    // An unresolved object skips the call and yields nullptr, so it is counted as a failure in the
    // same place as a pane that could not be made.
    PaneArrangement::Manager manager =
        object != nullptr ? arrangement->addViewControllerForDataObject(RepresentedObject{.storedObject = object}, {})
                          : nullptr;
    if (manager == nullptr) {
      anyFailed = true;
      continue;
    }
    panes.push_back(paneSpecifier(*arrangement, *manager));
  }
  if (anyFailed) failPaneCommand(command, addViewFailedMessage);
  return panes;
}

Value ScriptPaneCommands::viewsForObject(const Value& receiver, const Value::Dictionary& arguments,
                                         ScriptCommand& command) {
  std::shared_ptr<PaneArrangement> arrangement = receivingArrangement(receiver, command);
  if (arrangement == nullptr) return Value();
  Value::Array panes;
  const Value* named = scriptArgument(arguments, "object");
  ManagedObject* object = named != nullptr ? referencedObject(*named, context_) : nullptr;
  // A missing or unresolved object is no error here: no pane shows it, so the answer is an empty
  // list.
  if (object == nullptr) return panes;
  for (const PaneArrangement::Manager& manager : arrangement->allViewControllers()) {
    const std::vector<ManagedObject*> shown = PaneArrangement::dataObjectsForViewController(manager.get());
    // A pane may show several objects, so the whole list is searched. A pane is added at most
    // once, even if the object occurs in it twice.
    if (std::ranges::find(shown, object) != shown.end()) panes.push_back(paneSpecifier(*arrangement, *manager));
  }
  return panes;
}

// Lists the visible or the hidden panes, chosen by the key, each with its specifier and a name. A
// missing key and an unknown one both end as not found; the message shows a missing key as empty
// quotes.
Value ScriptPaneCommands::elements(const Value& receiver, const Value::Dictionary& arguments, ScriptCommand& command) {
  std::shared_ptr<PaneArrangement> arrangement = receivingArrangement(receiver, command);
  if (arrangement == nullptr) return Value();
  const Value* keyArgument = scriptArgument(arguments, "key");
  const std::string* key = keyArgument != nullptr ? keyArgument->stringValue() : nullptr;
  std::optional<PaneArrangement::Row> list = key != nullptr ? paneList(*arrangement, *key) : std::nullopt;
  if (!list) {
    failNotFound(command, fmt::format("A DataCollection has no element list \"{}\".", key != nullptr ? *key : ""));
    return Value();
  }
  Value::Array panes;
  for (const PaneArrangement::Manager& manager : *list) {
    // The view is asked for only when it is already loaded, so listing panes does not request
    // views that have not been needed yet. Such panes get an empty name.
    DisplayPane* view = manager->isViewLoaded() ? manager->view() : nullptr;
    panes.push_back(Value::Dictionary{{"specifier", paneSpecifier(*arrangement, *manager)},
                                      {"name", view != nullptr ? Value(view->info()) : Value()}});
  }
  return panes;
}

void ScriptPaneCommands::removePane(const NamedPane& pane) {
  // With a graphic view controller and a loaded view, the pane is cut through its view first. That
  // may already take the manager out of the arrangement, which is why ownership is asked again
  // before removing it there.
  if (pane.arrangement->graphicViewController() != nullptr && pane.manager->isViewLoaded()) pane.manager->view()->cut();
  // Without a window, or when the window let the pane stay, the arrangement lets go of it.
  if (pane.arrangement->owned(pane.manager.get()) != nullptr) pane.arrangement->removeViewController(*pane.manager);
}

// Removes the pane at a zero-based index in the flat list that elements returns for the same key.
// Removing one shifts those behind it, so a script that removes several by index should go from
// the highest down.
Value ScriptPaneCommands::removeValueAtIndex(const Value& receiver, const Value::Dictionary& arguments,
                                             ScriptCommand& command) {
  std::shared_ptr<PaneArrangement> arrangement = receivingArrangement(receiver, command);
  if (arrangement == nullptr) return Value();
  const Value* keyArgument = scriptArgument(arguments, "key");
  const Value* indexArgument = scriptArgument(arguments, "index");
  const std::string* key = keyArgument != nullptr ? keyArgument->stringValue() : nullptr;
  std::optional<std::int64_t> index = indexArgument != nullptr ? indexArgument->integerValue() : std::nullopt;
  if (key == nullptr || !index) {
    command.setScriptErrorNumber(ScriptCommand::argumentMissing);
    command.setScriptErrorString("The command needs a text \"key\" and a whole number \"index\".");
    return Value();
  }
  std::optional<PaneArrangement::Row> list = paneList(*arrangement, *key);
  if (!list) return Value();
  // The sign is tested before the cast to an unsigned index, where -1 would turn into a huge
  // number. An index equal to the size is refused too: a list of 3 takes 0 to 2.
  if (*index < 0 || *index >= static_cast<std::int64_t>(list->size())) {
    failPaneCommand(command, fmt::format("The list {} has no element {}: it has {}.", *key, *index, list->size()));
    return Value();
  }
  removePane(NamedPane{arrangement, (*list)[static_cast<std::size_t>(*index)]});
  return Value();
}

// Resolves the receiver and writes its specifier afresh, so a reference to a place without a pane
// fails here instead of being handed back unchanged.
Value ScriptPaneCommands::objectSpecifier(const Value& receiver, const Value::Dictionary&, ScriptCommand& command) {
  std::optional<NamedPane> pane = receivingPane(receiver, command);
  return pane ? paneSpecifier(*pane->arrangement, *pane->manager) : Value();
}

Value ScriptPaneCommands::dataObject(const Value& receiver, const Value::Dictionary&, ScriptCommand& command) {
  std::optional<NamedPane> pane = receivingPane(receiver, command);
  if (!pane) return Value();
  // A pane showing a model outside the store, or an object that is gone, has no stored object. The
  // script then gets an empty value without an error; only an unresolved receiver is reported.
  ManagedObject* shown = pane->manager->representedObject().storedObject.get();
  std::optional<ScriptSpecifier> specifier = shown != nullptr ? references_.objectSpecifier(*shown) : std::nullopt;
  return specifier ? specifier->toValue() : Value();
}

Value ScriptPaneCommands::hide(const Value& receiver, const Value::Dictionary&, ScriptCommand& command) {
  std::optional<NamedPane> pane = receivingPane(receiver, command);
  // Hiding a hidden pane does nothing and reports no error, so a script may repeat the command. An
  // unresolved pane has its error recorded by receivingPane already.
  if (!pane || isHidden(*pane->arrangement, *pane->manager)) return Value();
  if (pane->arrangement->graphicViewController() != nullptr) pane->manager->view()->hideView();
  else pane->arrangement->hideViewController(*pane->manager);
  return Value();
}

Value ScriptPaneCommands::unhide(const Value& receiver, const Value::Dictionary&, ScriptCommand& command) {
  std::optional<NamedPane> pane = receivingPane(receiver, command);
  // The mirror of the test in hide: a pane that is already visible stays where it is, without an
  // error.
  if (!pane || !isHidden(*pane->arrangement, *pane->manager)) return Value();
  PaneArrangement& arrangement = *pane->arrangement;
  if (arrangement.graphicViewController() != nullptr) {
    pane->manager->view()->showView();
    return Value();
  }
  // No window shows the collection: the pane goes to the end of the last row, as a new pane would.
  PaneArrangement::Row hidden = arrangement.hiddenViewControllers();
  // The lists are copies, so the arrangement does not change until both are set together below.
  // The manager leaves the hidden list before it joins a row, otherwise it would stand in both.
  std::erase(hidden, pane->manager);
  std::vector<PaneArrangement::Row> rows = arrangement.visibleViewControllers();
  // A new row is opened when there is none or the last one already holds columnsOfAFullRow panes;
  // with one pane fewer, the manager still joins the last row. After this line rows.back() is
  // valid.
  if (rows.empty() || rows.back().size() >= PaneArrangement::columnsOfAFullRow) rows.emplace_back();
  rows.back().push_back(pane->manager);
  arrangement.setVisibleAndHiddenViewControllers(std::move(rows), std::move(hidden));
  return Value();
}

// Links two panes by acting out a drag from the receiver to the linkTo pane, so the target's own
// drop handling decides what the link does. Both panes must belong to the same arrangement; the
// checks run before any view is asked for.
Value ScriptPaneCommands::linkView(const Value& receiver, const Value::Dictionary& arguments, ScriptCommand& command) {
  std::optional<NamedPane> source = receivingPane(receiver, command);
  if (!source) return Value();
  const Value* named = scriptArgument(arguments, "linkTo");
  std::optional<NamedPane> target = named != nullptr ? namedPane(*named) : std::nullopt;
  if (!target) {
    failNotFound(command, "The view to link to is no view of a data collection.");
    return Value();
  }
  if (target->arrangement != source->arrangement) {
    failPaneCommand(command, "The views to link are in two data collections; only views of one collection are linked.");
    return Value();
  }
  // The shared pointer takes over the released pasteboard data, so it is freed on the early return
  // as well. The check for missing or empty data must come before the pointer is moved into the
  // drag.
  std::shared_ptr<QMimeData> pasteboard(source->manager->pasteboardWriter().release());
  if (pasteboard == nullptr || pasteboard->formats().isEmpty()) {
    failPaneCommand(command, linkFailedMessage);
    // Failure at this point returns the number 0 along with the error, whereas the earlier
    // failures return an empty value.
    return Value(std::int64_t{0});
  }
  DisplayPane* sourceView = source->manager->view();
  DisplayPane* targetView = target->manager->view();
  // The simulated drag lives only for this call. Its source, pasteboard and location in the target
  // are all set before the drop is performed, since the target is handed nothing but this object.
  DraggingSourceSimulator drag;
  drag.sourcePane = sourceView;
  drag.sourceManager = source->manager.get();
  drag.setDraggingPasteboard(std::move(pasteboard));
  drag.locateIn(*targetView);
  // The script receives the target's own answer; a drop it refuses comes back as that result, with
  // no error set here.
  return Value(targetView->performDragOperation(drag));
}

Value ScriptPaneCommands::deletePane(const Value& receiver, const Value::Dictionary&, ScriptCommand& command) {
  std::optional<NamedPane> pane = receivingPane(receiver, command);
  // Shares removePane with removeValueAtIndex, so deleting by reference and by index take the same
  // path.
  if (pane) removePane(*pane);
  return Value();
}

}  // namespace tessivane
