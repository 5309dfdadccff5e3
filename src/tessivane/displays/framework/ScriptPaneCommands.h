// ScriptPaneCommands - the commands scripts send to data collections and to their panes, added to
// the script command table when the application starts.
//
// A pane is named {"collection": <collection URI>, "position": [column, row]}: its place among the
// visible rows, or [-1, index] in the hidden list.
//
// Sent to a data collection:
//   "addInObjects:"   objects: each joins the collection (an object of the library's object store
//                     leaves a store copy behind) and gets a pane; answers the objects added and
//                     shown, and fails (-10000) when any was not
//   "addView:"        of: a new pane for each object; answers the panes, and fails (-10000) when an
//                     object got none
//   "viewsForObject:" object: the panes that show it
//   "elements"        key ("sortedVisibleViews", "sortedHiddenViews"): the panes of that list
//   "removeValueAtIndex:fromPropertyWithKey:"  index, key: removes the pane at index of that list
// Sent to a pane:
//   "scriptingSpecifierDescriptor"  the pane's reference
//   "dataObject"      the reference of the object it shows, or null
//   "hide:", "unhide:"  hides a visible pane, shows a hidden one again
//   "linkView:"       linkTo: links the pane to another pane of the same collection as a drag of
//                     its linker onto the other would; answers whether the other took the link
//   "delete"          removes the pane
// An index outside its list, a reference that names no pane or object, and panes of two
// collections fail the command and change nothing.
//
// Main thread only, over the main context.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/core/Value.h"
#include "tessivane/displays/framework/PaneArrangement.h"

namespace tessivane {

class DataCollection;
class DataLibrary;
class ManagedObject;
class ManagedObjectContext;
class ScriptCommand;
class ScriptCommandTable;
class ScriptStoredObjectCommands;

class ScriptPaneCommands {
public:
  static constexpr std::string_view sortedVisibleViewsKey = "sortedVisibleViews";
  static constexpr std::string_view sortedHiddenViewsKey = "sortedHiddenViews";
  static constexpr std::string_view addObjectsFailedMessage =
      "Error when trying to add objects to a data collection. At least one object could not be added.";
  static constexpr std::string_view addViewFailedMessage = "At least for one object a view could not be added.";
  static constexpr std::string_view linkFailedMessage =
      "The linking could not be performed because the source view can not serve as source of a link.";

  // A pane a reference names, with the arrangement that holds it.
  struct NamedPane {
    std::shared_ptr<PaneArrangement> arrangement;
    PaneArrangement::Manager manager;
  };

  // A command that panes of some kinds answer: it gets the receiving pane's manager, the stored
  // object an argument names (nullptr when the argument is missing or names nothing) and the command
  // to fail; it answers the manager of the pane it showed, or nullptr (with the command failed).
  using ObjectArgument = std::function<ManagedObject*(std::string_view key)>;
  using PaneCommand = std::function<DisplayPane_DisplayManager*(DisplayPane_DisplayManager& receiver,
                                                                const ObjectArgument& argument, ScriptCommand& command)>;
  // Adds command for selector to every table addTo fills later; pane kinds add theirs at start.
  static void registerPaneCommand(std::string selector, PaneCommand command);

  // Every argument outlives this object; dataLibrary is what notices of new store copies come from.
  ScriptPaneCommands(ManagedObjectContext& context, ScriptStoredObjectCommands& references,
                     const DataLibrary* dataLibrary);

  void addTo(ScriptCommandTable& commands);

  // The reference of manager's pane in arrangement; null when the arrangement does not hold it or
  // its collection is gone.
  static Value paneSpecifier(const PaneArrangement& arrangement, const DisplayPane_DisplayManager& manager);
  // The pane reference names, or none.
  std::optional<NamedPane> namedPane(const Value& reference);

  Value addInObjects(const Value& receiver, const Value::Dictionary& arguments, ScriptCommand& command);
  Value addView(const Value& receiver, const Value::Dictionary& arguments, ScriptCommand& command);
  Value viewsForObject(const Value& receiver, const Value::Dictionary& arguments, ScriptCommand& command);
  Value elements(const Value& receiver, const Value::Dictionary& arguments, ScriptCommand& command);
  Value removeValueAtIndex(const Value& receiver, const Value::Dictionary& arguments, ScriptCommand& command);
  Value objectSpecifier(const Value& receiver, const Value::Dictionary& arguments, ScriptCommand& command);
  Value dataObject(const Value& receiver, const Value::Dictionary& arguments, ScriptCommand& command);
  Value hide(const Value& receiver, const Value::Dictionary& arguments, ScriptCommand& command);
  Value unhide(const Value& receiver, const Value::Dictionary& arguments, ScriptCommand& command);
  Value linkView(const Value& receiver, const Value::Dictionary& arguments, ScriptCommand& command);
  Value deletePane(const Value& receiver, const Value::Dictionary& arguments, ScriptCommand& command);

private:
  std::shared_ptr<PaneArrangement> arrangementOf(DataCollection& collection);
  // The collection the receiver names with its arrangement; fails the command when there is none.
  std::shared_ptr<PaneArrangement> receivingArrangement(const Value& receiver, ScriptCommand& command);
  std::optional<NamedPane> receivingPane(const Value& receiver, ScriptCommand& command);
  // Makes the store copy of an object of the library's object store, which then leaves the store.
  void leaveObjectStore(ManagedObject& object);
  static void removePane(const NamedPane& pane);

  ManagedObjectContext& context_;
  ScriptStoredObjectCommands& references_;
  const DataLibrary* dataLibrary_;
};

}  // namespace tessivane
