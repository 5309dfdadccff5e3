// The commands scripts send to data collections and their panes, through the dispatcher with test
// kinds of display: adding objects and panes, the panes' references, hiding and showing them again
// with and without a window, removal by index and by reference, and linking two panes as a drag of
// the linker would; every refusal changes nothing.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <QtCore/QMimeData>
#include <QtWidgets/QApplication>
#include <algorithm>
#include <memory>
#include <optional>
#include <string>

#include "platform/core/ValueCodec.h"
#include "platform/store/ManagedObjectContext.h"
#include "stored/DataCollection.h"
#include "stored/IonGroup.h"
#include "stored/TessivaneModel.h"
#include "stored/collections/DataCollectionPanes.h"
#include "support/foundations/TestProcessDelegate.h"
#include "tessivane/displays/framework/WindowServices.h"
#include "support/gui/ScopedPaneKinds.h"
#include "support/gui/TestPaneEnvironment.h"
#include "support/panes/PaneGridTestWindow.h"
#include "tessivane/application/RecordingDelayedTaskScheduler.h"
#include "tessivane/application/ScriptCommand.h"
#include "tessivane/application/ScriptCommandTable.h"
#include "tessivane/application/ScriptDataLibrary.h"
#include "tessivane/application/ScriptElementSupport.h"
#include "tessivane/application/ScriptReferenceEvaluation.h"
#include "tessivane/application/ScriptReplyTesting.h"
#include "tessivane/application/ScriptRequestDispatcher.h"
#include "tessivane/application/ScriptStoredObjectCommands.h"
#include "tessivane/displays/framework/ArrangedCollectionPanes.h"
#include "tessivane/displays/framework/CollectionPaneKinds.h"
#include "tessivane/displays/framework/DisplayPane.h"
#include "tessivane/displays/framework/ScriptPaneCommands.h"
#include "tessivane/ui/DragInfo.h"
#include "tessivane/windows/collection/DataCollectionGraphicsViewController.h"

namespace tessivane::testing {
namespace {

// A pane that takes every drop and keeps what was dropped.
class DropTargetPane : public DisplayPane {
public:
  // Accepts without calling the base class. The format names are copied out of the mime data, so a
  // test can read them after the drop has ended; a drop without mime data is kept with an empty
  // list.
  bool performDragOperation(const DragInfo& info) override {
    dropsTaken.push_back({info.sourceManager.data(), info.mimeData != nullptr ? info.mimeData->formats() : QStringList()});
    return true;
  }
  // The source is kept as a bare pointer to compare identities with, so it keeps nothing alive.
  struct Drop {
    QObject* source;
    QStringList formats;
  };
  std::vector<Drop> dropsTaken;
};

// The test kind of ion groups: a member pane that takes drops; for the groups named "mute" its
// manager offers no linkage.
class DropTarget_DisplayManager : public MemberPane_DisplayManager {
public:
  // The first name is the tag under which SetUp registers this kind.
  DropTarget_DisplayManager() : MemberPane_DisplayManager("IonGroup_DisplayManager", "IonGroupView") {}
  // Reads the group's name on each call, so renaming a group changes the answer. Just the name
  // "mute" gives an empty type; a manager without an ion group still offers the usual linkage.
  std::string_view linkageType() const override {
    auto* group = representedObject().storedObject.as<IonGroup>();
    return group != nullptr && group->ionGroupName() == "mute" ? std::string_view() : linkageTypeName;
  }
  // Null when the view is not a DropTargetPane, so the tests count on makeView() having supplied
  // it.
  DropTargetPane* dropTarget() { return dynamic_cast<DropTargetPane*>(view()); }

protected:
  DisplayPane* makeView() override { return new DropTargetPane(); }
};

// Builds a fresh store, one test pane kind and the whole chain from script request to arrangement
// for each test. SetUp leaves two collections without panes and two ion groups; a test sends
// requests through call() and then checks the arrangement or the grid directly, so a wrong reply
// and a wrong effect are both noticed.
class ScriptPaneCommandsTest : public ::testing::Test {
protected:
  void SetUp() override {
    // The kind is registered before anything can ask for a pane. Its factory ignores the context
    // and accepts whatever object it is given; makeEmpty makes a manager that has no object yet.
    paneKinds_.registry().add(PaneKind{
        .tag = "IonGroup_DisplayManager",
        .version = 1,
        .makeEmpty =
            [](const PaneEnvironment& environment) { return makeManager<DropTarget_DisplayManager>(environment); },
        .factory = [](const PaneEnvironment& environment, const RepresentedObject& object,
                      const Value::Dictionary&) -> PaneKind::Manager {
          // The object is set before the manager is handed out, because linkageType() reads the
          // group's name from it.
          auto manager = makeManager<DropTarget_DisplayManager>(environment);
          manager->setRepresentedObject(object);
          return manager;
        }});
    // The store has to be open before context() is used, and nearly everything below takes that
    // context.
    delegate.openStore(tessivaneModel());
    paneEnvironment = testPaneEnvironment(&context());
    // Set before the environment goes to ArrangedCollectionPanes, so that the panes made there can
    // find the window services.
    paneEnvironment.windowServices = &windowServices;
    // The registration is what arrangement() later looks up through the context. It is held by the
    // token until TearDown cancels it.
    panesToken_ =
        DataCollectionPanes::registerForContext(context(), std::make_shared<ArrangedCollectionPanes>(paneEnvironment));
    collection = *context().insertNewObject<DataCollection>(DataCollection::entityName);
    other = *context().insertNewObject<DataCollection>(DataCollection::entityName);
    first = group("first");
    second = group("second");
    // Each of these is built from earlier ones: the stored object commands need the library, the
    // pane commands need the stored object commands, and the dispatcher needs the library and the
    // table. Both command sets fill the table before the dispatcher is made.
    library.emplace(context(), delegate.scriptOperationCounter(), delayedTasks);
    storedObjects.emplace(context(), *library);
    paneCommands.emplace(context(), *storedObjects, delegate.dataLibrary());
    storedObjects->addTo(commands);
    paneCommands->addTo(commands);
    dispatcher.emplace(*library, commands, delegate);
  }
  // The window goes first because it shows an arrangement of the registered panes. Events are
  // processed last, while the delegate still holds the store, so that work queued by closing panes
  // does not run after the context is gone.
  void TearDown() override {
    window.reset();
    panesToken_.cancel();
    QApplication::processEvents();
  }

  ManagedObjectContext& context() { return delegate.managedObjectContext(); }
  // The group joins the context but no collection, so the library lists it although no pane shows
  // it.
  IonGroup* group(std::string name) {
    auto* made = *context().insertNewObject<IonGroup>("IonGroup");
    made->setIonGroupName(std::move(name));
    return made;
  }
  // The form in which a script names a stored object: a dictionary with its URI alone.
  static Value reference(const ManagedObject* object) {
    return Value::Dictionary{{"uri", object->objectID().uriRepresentation()}};
  }
  // Position is column first, then row. Column -1 names hidden panes: pane(collection, -1, 0) is
  // the first hidden one, while pane(collection, 1, 0) is the second visible pane of the top row.
  Value pane(const DataCollection* in, std::int64_t column, std::int64_t row) {
    return Value::Dictionary{{"collection", in->objectID().uriRepresentation()},
                             {"position", Value::Array{column, row}}};
  }
  // Sends one request the way a script would and returns the whole reply, which carries either a
  // "result" or an error that errorNumber() and errorMessage() read.
  Value call(std::string_view selector, const Value& to, Value::Dictionary arguments = {}) {
    return dispatcher->reply(
        Value::Dictionary{{"command", "call"}, {"selector", selector}, {"to", to}, {"arguments", std::move(arguments)}});
  }
  // Without an argument this is the arrangement of `collection`. It is looked up on each call, so
  // the tests see the same arrangement that the commands change.
  std::shared_ptr<PaneArrangement> arrangement(DataCollection* of = nullptr) {
    return ArrangedCollectionPanes::of(context())->arrangementOf(of != nullptr ? *of : *collection);
  }

  // Declared first and therefore destroyed last: the members below work on the context it owns.
  TestProcessDelegate delegate;
  RecordingDelayedTaskScheduler delayedTasks;
  ScriptCommandTable commands;
  DataCollection* collection = nullptr;
  DataCollection* other = nullptr;
  IonGroup* first = nullptr;
  IonGroup* second = nullptr;
  // Optional because their constructors need the open store, which exists only once SetUp has run.
  std::optional<ScriptDataLibrary> library;
  std::optional<ScriptStoredObjectCommands> storedObjects;
  std::optional<ScriptPaneCommands> paneCommands;
  std::optional<ScriptRequestDispatcher> dispatcher;
  // Stays null except in the test of the grid, so the other tests exercise the commands without a
  // window.
  std::unique_ptr<PaneGridTestWindow> window;
  // What the test's panes get.
  PaneGridTestWindowServices windowServices;
  PaneEnvironment paneEnvironment;

private:
  ScopedPaneKinds paneKinds_;
  Subscription panesToken_;
};

// Objects join the collection with a pane each (one of the library's object store leaves a copy
// there); a pane is named by its place and shows its object; an object no kind shows fails the
// command with its text after the others were added.
TEST_F(ScriptPaneCommandsTest, ObjectsAndPanesAreAddedAndNamedByTheirPlace) {
  // Marks the group as one of the object store's, the case in which adding it must leave a copy
  // behind.
  first->setObjectStoreMember(true);
  const Value added = call("addInObjects:", reference(collection), {{"objects", Value::Array{reference(first)}}});
  ASSERT_EQ(errorNumber(added), std::nullopt) << encodeJsonText(added);
  // The reply names the original group, not the copy that was left in the store.
  EXPECT_EQ(*added.find("result")->arrayValue()->at(0).find("uri"), *reference(first).find("uri"));
  EXPECT_TRUE(collection->isMemberOfDataCollection(first));
  EXPECT_FALSE(first->objectStoreMember());
  const ObjectList groups = library->elements("sortedIonGroups");
  // The mark has moved from the original to the copy: first, second and the copy make three
  // groups, and exactly one of them is still a store member.
  ASSERT_EQ(groups.size(), 3u) << "the two groups and the copy left in the store";
  EXPECT_EQ(std::ranges::count_if(groups, [](ManagedObject* group) { return static_cast<IonGroup*>(group)->objectStoreMember(); }), 1);

  // No registered kind shows this object. It comes after `second` in the list, so the failure
  // arrives when the pane for `second` is already there: one pane from addInObjects: and one from
  // here make two.
  ManagedObject* run = *context().insertNewObjectForEntityForName("Chromatogram");
  const Value views = call("addView:", reference(collection), {{"of", Value::Array{reference(second), reference(run)}}});
  EXPECT_EQ(errorNumber(views), ScriptCommand::commandFailed);
  EXPECT_EQ(errorMessage(views), ScriptPaneCommands::addViewFailedMessage);
  ASSERT_EQ(arrangement()->numberOfVisibleViews(), 2u);

  // The pane of `first` was added earlier and holds column 0, so `second` is found in column 1.
  const Value shown = call("viewsForObject:", reference(collection), {{"object", reference(second)}});
  EXPECT_EQ(*shown.find("result"), Value(Value::Array{pane(collection, 1, 0)}));
  EXPECT_EQ(*call("dataObject", pane(collection, 1, 0)).find("result"),
            library->objectSpecifierForObject(*second)->toValue());
  // Asking a pane for its own reference gives back the position it was addressed by.
  EXPECT_EQ(*call("scriptingSpecifierDescriptor", pane(collection, 0, 0)).find("result"), pane(collection, 0, 0));
  const Value listed = call("elements", reference(collection), {{"key", "sortedVisibleViews"}});
  EXPECT_EQ(listed.find("result")->arrayValue()->size(), 2u);

  // Panes that are not there, and lists a collection has not.
  for (const Value& missing : {pane(collection, 2, 0), pane(collection, 0, 1), pane(collection, -1, 0), pane(other, 0, 0),
                               json(R"({"collection": "nothing", "position": [0, 0]})")})
    EXPECT_EQ(errorNumber(call("hide:", missing)), ScriptCommand::objectNotFound) << encodeJsonText(missing);
  // An unknown list key is answered with the same error as a missing pane.
  EXPECT_EQ(errorNumber(call("elements", reference(collection), {{"key", "sortedPanes"}})), ScriptCommand::objectNotFound);
}

// Without a window the arrangement hides and shows the pane; removal by index refuses an index past
// the end, and a pane's reference removes it.
TEST_F(ScriptPaneCommandsTest, PanesAreHiddenShownAndRemovedWithoutAWindow) {
  call("addView:", reference(collection), {{"of", Value::Array{reference(first), reference(second)}}});
  ASSERT_EQ(arrangement()->numberOfVisibleViews(), 2u);

  EXPECT_EQ(errorNumber(call("hide:", pane(collection, 0, 0))), std::nullopt);
  EXPECT_EQ(arrangement()->numberOfHiddenViews(), 1u);
  // Once hidden, the pane is no longer addressed by its old place but as the first one in column
  // -1.
  EXPECT_EQ(*call("dataObject", pane(collection, -1, 0)).find("result"), library->objectSpecifierForObject(*first)->toValue());
  EXPECT_EQ(errorNumber(call("hide:", pane(collection, -1, 0))), std::nullopt) << "a hidden pane stays hidden";
  EXPECT_EQ(errorNumber(call("unhide:", pane(collection, -1, 0))), std::nullopt);
  EXPECT_EQ(arrangement()->numberOfHiddenViews(), 0u);
  EXPECT_EQ(arrangement()->numberOfVisibleViews(), 2u);

  struct Case {
    std::string_view key;
    std::int64_t index;
  };
  // With two visible panes the valid indexes are 0 and 1, so 2 is just past the end. The hidden
  // list is empty again after unhide:, so even 0 is refused there. The last case is a negative
  // index.
  for (const Case& c : {Case{"sortedVisibleViews", 2}, Case{"sortedHiddenViews", 0}, Case{"sortedVisibleViews", -1}}) {
    const Value refused = call("removeValueAtIndex:fromPropertyWithKey:", reference(collection), {{"key", c.key}, {"index", c.index}});
    EXPECT_EQ(errorNumber(refused), ScriptCommand::commandFailed) << c.key << " " << c.index;
    // Checked after each refusal, since a pane removed by one case would change what the next
    // index means.
    EXPECT_EQ(arrangement()->numberOfVisibleViews(), 2u);
  }
  // Removing index 1 leaves a single pane at column 0, which the delete below addresses.
  EXPECT_EQ(errorNumber(call("removeValueAtIndex:fromPropertyWithKey:", reference(collection),
                             {{"key", "sortedVisibleViews"}, {"index", 1}})),
            std::nullopt);
  EXPECT_EQ(arrangement()->numberOfVisibleViews(), 1u);
  // "delete" is a command of its own beside "call", so this request is built by hand instead of
  // through call().
  EXPECT_EQ(errorNumber(dispatcher->reply(Value::Dictionary{{"command", "delete"}, {"to", pane(collection, 0, 0)}})),
            std::nullopt);
  EXPECT_EQ(arrangement()->numberOfVisibleViews(), 0u);
}

// With a window the grid hides the pane (so Undo shows it again) and shows it again.
TEST_F(ScriptPaneCommandsTest, AWindowsGridHidesAndShowsThePane) {
  call("addView:", reference(collection), {{"of", Value::Array{reference(first), reference(second)}}});
  // The window is laid over the arrangement the script has already filled, so both panes are in
  // the grid from the start.
  window = std::make_unique<PaneGridTestWindow>(arrangement());
  window->resize(600, 400);
  window->show();
  EXPECT_EQ(errorNumber(call("hide:", pane(collection, 1, 0))), std::nullopt);
  // Read from the grid, not from the arrangement, to show that the window's own lists follow the
  // command.
  EXPECT_EQ(window->grid()->hiddenViewControllers().size(), 1u);
  EXPECT_EQ(window->grid()->visibleViewControllersArray().size(), 1u);
  EXPECT_EQ(errorNumber(call("unhide:", pane(collection, -1, 0))), std::nullopt);
  EXPECT_EQ(window->grid()->hiddenViewControllers().size(), 0u);
  EXPECT_EQ(window->grid()->visibleViewControllersArray().size(), 2u);
  window.reset();
}

// A link is the drop of the source's linker data on the target; a source that offers no link, a
// target in another collection or none fail and drop nothing.
TEST_F(ScriptPaneCommandsTest, LinkViewDropsTheLinkerDataOnTheOtherPane) {
  IonGroup* mute = group("mute");
  // The order of the list fixes the columns used below: first is 0, second is 1 and mute is 2.
  call("addView:", reference(collection), {{"of", Value::Array{reference(first), reference(second), reference(mute)}}});
  // Gives the other collection a real pane at its first place, so the refusal below is due to the
  // collection and not to a missing target.
  call("addView:", reference(other), {{"of", Value::Array{reference(first)}}});
  // The cast succeeds only if the pane came from the test kind; without it there would be no
  // record of drops to read.
  auto target = std::dynamic_pointer_cast<DropTarget_DisplayManager>(arrangement()->viewControllerAtLocation(Point{1, 0}));
  ASSERT_NE(target, nullptr);

  const Value linked = call("linkView:", pane(collection, 0, 0), {{"linkTo", pane(collection, 1, 0)}});
  EXPECT_EQ(linked, Value(Value::Dictionary{{"result", true}})) << encodeJsonText(linked);
  ASSERT_EQ(target->dropTarget()->dropsTaken.size(), 1u);
  // The drag's source is the manager of the source pane, not the pane widget itself.
  EXPECT_EQ(target->dropTarget()->dropsTaken[0].source, arrangement()->viewControllerAtLocation(Point{0, 0}).get());
  EXPECT_FALSE(target->dropTarget()->dropsTaken[0].formats.isEmpty());

  const Value silent = call("linkView:", pane(collection, 2, 0), {{"linkTo", pane(collection, 1, 0)}});
  EXPECT_EQ(errorNumber(silent), ScriptCommand::commandFailed);
  EXPECT_EQ(errorMessage(silent), ScriptPaneCommands::linkFailedMessage);
  // A target that exists but lies in another collection fails the command, whereas leaving out the
  // target altogether is reported as an object not found.
  EXPECT_EQ(errorNumber(call("linkView:", pane(collection, 0, 0), {{"linkTo", pane(other, 0, 0)}})),
            ScriptCommand::commandFailed);
  EXPECT_EQ(errorNumber(call("linkView:", pane(collection, 0, 0), {})), ScriptCommand::objectNotFound);
  // Still the one drop of the successful link, so none of the three refusals reached the target.
  EXPECT_EQ(target->dropTarget()->dropsTaken.size(), 1u);
}

// A command a pane kind adds gets the receiving pane's manager and the objects its arguments name;
// it answers the pane it showed by its place, or fails.
TEST_F(ScriptPaneCommandsTest, CommandsOfPaneKindsGetTheirPaneAndTheNamedObjects) {
  call("addView:", reference(collection), {{"of", Value::Array{reference(first), reference(second)}}});
  struct Seen {
    DisplayPane_DisplayManager* receiver = nullptr;
    ManagedObject* named = nullptr;
  };
  // Shared with the handler by value, because the registration is not tied to this test's scope
  // and may outlast its local variables.
  auto seen = std::make_shared<Seen>();
  ScriptPaneCommands::registerPaneCommand(
      "showNamed:", [seen](DisplayPane_DisplayManager& receiver, const ScriptPaneCommands::ObjectArgument& argument,
                           ScriptCommand& command) -> DisplayPane_DisplayManager* {
        seen->receiver = &receiver;
        seen->named = argument("object");
        // Returning a manager means that pane was shown, and the reply names it by its place.
        // Returning null goes together with a failure set on the command.
        if (seen->named != nullptr) return &receiver;
        failScriptCommand(command, ScriptCommand::commandFailed, "Nothing is named.");
        return nullptr;
      });
  // A table filled after the kind added its command.
  ScriptCommandTable table;
  // The fixture's table was filled in SetUp, before "showNamed:" was registered, so a new command
  // set and a new table are needed to pick it up.
  ScriptPaneCommands later(context(), *storedObjects, delegate.dataLibrary());
  later.addTo(table);
  const ScriptCommandTable::Handler* handler = table.handler("showNamed:", ScriptReferenceEvaluation::paneClass);
  ASSERT_NE(handler, nullptr);
  // Hides the fixture's call() and runs the handler directly, without the dispatcher. Each run
  // gets a new command, so a failure does not carry over, and failed() is asked only after the
  // handler has returned.
  const auto call = [&](const Value& to, Value::Dictionary arguments) {
    ScriptCommand command("showNamed:", delegate);
    const Value answer = (*handler)(to, arguments, command);
    return command.failed() ? Value(Value::Dictionary{{"errorNumber", command.scriptErrorNumber()}})
                            : Value(Value::Dictionary{{"result", answer}});
  };

  const Value shown = call(pane(collection, 1, 0), {{"object", reference(first)}});
  EXPECT_EQ(seen->receiver, arrangement()->viewControllerAtLocation(Point{1, 0}).get());
  EXPECT_EQ(seen->named, first);
  ASSERT_NE(shown.find("result"), nullptr) << encodeJsonText(shown);
  EXPECT_EQ(*shown.find("result"), pane(collection, 1, 0));

  // An answer without an error number gives nullopt, which equals neither expected code, so an
  // unexpected success fails the check.
  const auto failure = [](const Value& answer) { return answer.find("errorNumber") != nullptr ? answer.find("errorNumber")->integerValue() : std::nullopt; };
  // The receiving pane exists, so the handler does run; it finds no object under this URI, clears
  // `named` and sets the failure itself.
  EXPECT_EQ(failure(call(pane(collection, 0, 0), {{"object", Value::Dictionary{{"uri", "x-tessivane://none/IonGroup/p99"}}}})),
            ScriptCommand::commandFailed);
  EXPECT_EQ(seen->named, nullptr) << "a reference to nothing names no object";
  // Here the receiver is what is missing, and the error is the one for an unknown object, not the
  // handler's own commandFailed.
  EXPECT_EQ(failure(call(pane(collection, 5, 5), {{"object", reference(first)}})), ScriptCommand::objectNotFound);
}

}  // namespace
}  // namespace tessivane::testing
