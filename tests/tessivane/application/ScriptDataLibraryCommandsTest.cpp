// The data library's own commands as scripts send them: make (the classes of the lists, attributes
// only, the store flag, the announcements, the refusals that make nothing) and delete of the four
// kinds of group (the collections let go first, the deletion announced; other lists and an index
// outside the list refused), by index and by reference.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/core/ValueCodec.h"
#include "platform/observe/NotificationCenter.h"
#include "platform/store/FetchRequest.h"
#include "platform/store/ManagedObject.h"
#include "platform/store/ManagedObjectContext.h"
#include "stored/DataCollection.h"
#include "stored/IonGroup.h"
#include "stored/TessivaneModel.h"
#include "support/foundations/TestProcessDelegate.h"
#include "tessivane/application/ScriptReplyTesting.h"
#include "tessivane/application/RecordingDelayedTaskScheduler.h"
#include "tessivane/application/ScriptCommand.h"
#include "tessivane/application/ScriptCommandTable.h"
#include "tessivane/application/ScriptDataLibrary.h"
#include "tessivane/application/ScriptDataLibraryCommands.h"
#include "tessivane/application/ScriptRequestDispatcher.h"
#include "tessivane/application/ScriptStoredObjectCommands.h"

namespace tessivane {
namespace {

using testing::errorMessage;
using testing::errorNumber;
using testing::json;

// Sends JSON requests for make and delete through a dispatcher, then checks both the reply and
// what the store holds afterwards. Two command sets fill one table, and the dispatcher is built
// from that table, the library and the delegate. The requests, the hand-made inserts and the
// direct list reads share one object context, so a group inserted by a test can be named in the
// next request. SetUp follows the order of dependence: store, library, command sets, table,
// dispatcher.
class ScriptDataLibraryCommandsTest : public ::testing::Test {
protected:
  void SetUp() override {
    // The store opens with its model first, because the next line already hands its context to the
    // library.
    delegate.openStore(tessivaneModel());
    library.emplace(context(), delegate.scriptOperationCounter(), delayedTasks);
    storedObjects.emplace(context(), *library);
    // Takes the stored object commands as well as the library, so both optionals must be filled
    // before this line.
    libraryCommands.emplace(delegate, *library, *storedObjects);
    storedObjects->addTo(commands);
    libraryCommands->addTo(commands);
    dispatcher.emplace(*library, commands, delegate);
  }

  ManagedObjectContext& context() { return delegate.managedObjectContext(); }
  Value reply(std::string_view request) { return dispatcher->reply(json(request)); }
  // Counts with a fetch on the context instead of a library list, so it also covers entities that
  // have no list, such as Protein. A fetch that fails counts as 0.
  std::size_t count(std::string_view entity) {
    Expected<ObjectList> objects = context().executeFetchRequest(FetchRequest{.entityName = std::string(entity)});
    return objects ? objects->size() : 0;
  }
  // The name attribute differs by entity (ionGroupName, chromatogramGroupName, chromatogramName),
  // so the caller passes its key along with the value.
  ManagedObject* insert(std::string_view entity, std::string_view nameKey, std::string name) {
    ManagedObject* object = *context().insertNewObjectForEntityForName(entity);
    EXPECT_TRUE(object->setValueForKey(nameKey, PropertyValue(std::move(name))).has_value());
    return object;
  }

  // Members are destroyed in reverse order of declaration: the dispatcher goes first, then the
  // command sets and the library it was built on, and the delegate that hands out the context goes
  // last.
  testing::TestProcessDelegate delegate;
  testing::RecordingDelayedTaskScheduler delayedTasks;
  ScriptCommandTable commands;
  std::optional<ScriptDataLibrary> library;
  std::optional<ScriptStoredObjectCommands> storedObjects;
  std::optional<ScriptDataLibraryCommands> libraryCommands;
  std::optional<ScriptRequestDispatcher> dispatcher;
};

// The new object carries the attributes given and the store flag (but an ion group), and is
// answered by its reference in its list.
TEST_F(ScriptDataLibraryCommandsTest, MakeSetsTheAttributesAndTheStoreFlagAndAnswersTheReference) {
  // The key is the list expected in the answered reference, and storeMember is the value expected
  // in objectStoreMember. The entity only labels a failure.
  struct Case {
    std::string_view request;
    std::string_view entity;
    std::string_view key;
    std::string_view nameKey;
    std::string_view name;
    bool storeMember;
  };
  const Case cases[] = {
      {R"({"command": "make", "class": "IonGroup", "properties": {"ionGroupName": "Ions A"}})", "IonGroup",
       "sortedIonGroups", "ionGroupName", "Ions A", false},
      {R"({"command": "make", "class": "ProteinGroup", "properties": {"name": "Proteins B"}})", "ProteinGroup",
       "sortedProteinGroups", "name", "Proteins B", true},
  };
  // Each row makes the first object of its own list, which is why index 0 and at(0) must both mean
  // the new object. A second row for the same list would break this, as its place would then
  // depend on the object IDs.
  for (const Case& c : cases) {
    const Value made = reply(c.request);
    const Value* result = made.find("result");
    // Stops the test here with the whole reply as text, since the lines below dereference the
    // result.
    ASSERT_NE(result, nullptr) << encodeJsonText(made);
    EXPECT_EQ(*result->find("key")->stringValue(), c.key);
    EXPECT_EQ(result->find("index")->integerValue(), 0);
    ManagedObject* object = library->elements(c.key).at(0);
    EXPECT_EQ(*result->find("uri")->stringValue(), object->objectID().uriRepresentation());
    EXPECT_EQ(std::get<std::string>(*object->valueForKey(c.nameKey)), c.name);
    // std::get needs the attribute to hold a bool, so the false expected for the ion group has to
    // be a real value and not merely one of another type.
    EXPECT_EQ(std::get<bool>(*object->valueForKey("objectStoreMember")), c.storeMember) << c.entity;
  }
}

TEST_F(ScriptDataLibraryCommandsTest, AMadeCollectionGoesToTheAnnouncerOfCollections) {
  std::vector<DataCollection*> announced;
  // Set before the request, as the announcement is expected by the time the reply is back. The
  // lambda keeps only the address, which is enough to read the name below.
  libraryCommands->setCollectionAnnouncer([&](DataCollection& collection) { announced.push_back(&collection); });
  const Value made = reply(R"({"command": "make", "class": "DataCollection", "properties": {"name": "Serum"}})");
  ASSERT_NE(made.find("result"), nullptr) << encodeJsonText(made);
  ASSERT_EQ(announced.size(), 1u);
  EXPECT_EQ(announced[0]->name(), "Serum");
  EXPECT_EQ(*made.find("result")->find("key")->stringValue(), "sortedDataCollections");
}

// Refused makes create nothing: unknown classes and keys, relationships, values of the wrong type,
// places in the library, values that are not single, and classes outside the data library's lists,
// whose objects have no reference (-10000 with the exact text).
TEST_F(ScriptDataLibraryCommandsTest, RefusedMakesCreateNothing) {
  // The entity is the one counted after the refusal. NoSuchClass has no entity to count, so its
  // row counts IonGroup instead.
  struct Case {
    std::string_view request;
    std::string_view entity;
  };
  // The third row puts a valid ionGroupName beside a refused relationship: the count must still be
  // 0, so one bad property refuses the whole make and the good one leaves no half-made object.
  const Case cases[] = {
      {R"({"command": "make", "class": "NoSuchClass"})", "IonGroup"},
      {R"({"command": "make", "class": "IonGroup", "properties": {"colour": "red"}})", "IonGroup"},
      {R"({"command": "make", "class": "IonGroup", "properties": {"ionGroupName": "A", "chromatogramGroup": "x"}})",
       "IonGroup"},
      {R"({"command": "make", "class": "IonGroup", "properties": {"ionGroupName": [1, 2]}})", "IonGroup"},
      {R"({"command": "make", "class": "IonGroup", "properties": {"ionGroupName": 7}})", "IonGroup"},
      {R"({"command": "make", "class": "Protein"})", "Protein"},
      {R"({"command": "make", "class": "ManagedCachedData", "properties": {"content": "x"}})", "ManagedCachedData"},
      {R"({"command": "make", "class": "PrecursorListGroup"})", "PrecursorListGroup"},
      {R"({"command": "make", "class": "Chromatogram", "properties": {"dataFolderRelativePath": "/../../../etc"}})",
       "Chromatogram"},
      {R"({"command": "make", "class": "SpectrumSingle", "properties": {"dataFileRelativePath": "/x.specData"}})",
       "SpectrumSingle"},
      {R"({"command": "make", "class": "Chromatogram", "properties": {"dataFolderURL": "file:///etc"}})",
       "Chromatogram"},
      {R"({"command": "make", "class": "Chromatogram", "properties": {"spectrumModelData": "AAAA"}})", "Chromatogram"},
  };
  // All rows use the same store, which starts empty, so the count has to stay 0 from row to row.
  // An object left by one row would also fail the later rows of its entity.
  for (const Case& c : cases) {
    const Value refused = reply(c.request);
    EXPECT_EQ(errorNumber(refused), ScriptCommand::commandFailed) << c.request << " -> " << encodeJsonText(refused);
    EXPECT_EQ(count(c.entity), 0u) << c.request;
  }
  EXPECT_EQ(*reply(R"({"command": "make", "class": "Protein"})").find("error")->find("message")->stringValue(),
            "Could not create the object of class \"Protein\". The object does not implement an AppleScript object "
            "specifier.");
  // Shows that the Chromatogram rows above fail because of their properties and not because of the
  // class. It has to come after the loop, since it leaves a run in the store.
  const Value made = reply(R"({"command": "make", "class": "Chromatogram", "properties": {"chromatogramName": "R"}})");
  EXPECT_EQ(errorNumber(made), std::nullopt) << "a run with a name is made: " << encodeJsonText(made);
}

TEST_F(ScriptDataLibraryCommandsTest, DeleteRemovesAGroupAndAnnouncesItsID) {
  insert("IonGroup", "ionGroupName", "First");
  ManagedObject* second = insert("IonGroup", "ionGroupName", "Second");
  auto* collection = *context().insertNewObject<DataCollection>(DataCollection::entityName);
  // Puts the group into a collection, so that the delete has a membership to undo. The last line
  // of the test checks that it is gone.
  ASSERT_TRUE(collection->addObjectToDataCollection(second));
  // Read while the group still exists; the announcement is compared with it after the delete.
  const std::string uri = second->objectID().uriRepresentation();
  std::vector<Value> posted;
  // Declared after the vector its lambda writes to, and therefore destroyed before it.
  Subscription observing = NotificationCenter::defaultCenter().addObserver(
      "dataLibraryChanged", nullptr, [&](const Notification& notification) { posted.push_back(notification.userInfo); });

  // The list is in object ID order, which need not be the order of insertion, so the index is
  // looked up: 0 if the second group comes first, otherwise 1.
  const std::int64_t index = library->elements("sortedIonGroups").at(0) == second ? 0 : 1;
  // Doubled braces are fmt's escape for a single one; with index 1 the text ends in "index": 1}.
  const Value deleted = reply(fmt::format(R"({{"command": "delete", "key": "sortedIonGroups", "index": {}}})", index));
  EXPECT_EQ(errorNumber(deleted), std::nullopt) << encodeJsonText(deleted);
  // The deletion shows on the object and in the list before any save made by the test.
  EXPECT_TRUE(second->isDeleted());
  EXPECT_EQ(library->elements("sortedIonGroups").size(), 1u);
  ASSERT_EQ(posted.size(), 1u);
  EXPECT_EQ(posted[0], Value(Value::Dictionary{{"deletedObjectIDs", Value::Array{uri}}}));
  // The membership is read only after this save, which must succeed with the group gone from the
  // collection.
  ASSERT_TRUE(context().save().has_value()) << "the command leaves the save to the library";
  EXPECT_TRUE(collection->ionGroups().empty());
}

// By reference as by index; a list that is not of groups, a bad index or a bad key is an error and
// deletes nothing.
TEST_F(ScriptDataLibraryCommandsTest, DeleteByReferenceAndItsRefusals) {
  // One group and one run, so both counts must still be 1 after each refusal below.
  ManagedObject* group = insert("ChromatogramGroup", "chromatogramGroupName", "Group");
  ManagedObject* run = insert("Chromatogram", "chromatogramName", "Run");
  struct Case {
    std::string request;
    std::optional<std::int64_t> number;
  };
  // The error number depends on what is wrong. A list that is not of groups, or an index past the
  // end, is commandFailed: index 1 is the first outside a list of one, and 9223372036854775807 is
  // the largest 64-bit value, where adding one would overflow. A negative index is
  // requestMalformed. An unknown list is objectNotFound, and so is a "to" that gives key and index
  // without a uri, although that position is occupied.
  const Case cases[] = {
      {R"({"command": "delete", "key": "sortedChromatograms", "index": 0})", ScriptCommand::commandFailed},
      {fmt::format(R"({{"command": "delete", "to": {{"uri": "{}"}}}})", run->objectID().uriRepresentation()),
       ScriptCommand::commandFailed},
      {R"({"command": "delete", "key": "sortedChromatogramGroups", "index": 1})", ScriptCommand::commandFailed},
      {R"({"command": "delete", "key": "sortedChromatogramGroups", "index": 9223372036854775807})",
       ScriptCommand::commandFailed},
      {R"({"command": "delete", "key": "sortedChromatogramGroups", "index": -1})", ScriptCommand::requestMalformed},
      {R"({"command": "delete", "key": "sortedPeptides", "index": 0})", ScriptCommand::objectNotFound},
      {R"({"command": "delete", "to": {"key": "sortedChromatogramGroups", "index": 0}})", ScriptCommand::objectNotFound},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(errorNumber(reply(c.request)), c.number) << c.request;
    EXPECT_EQ(count("ChromatogramGroup"), 1u) << c.request;
    EXPECT_EQ(count("Chromatogram"), 1u) << c.request;
  }
  // The text names all nine lists in a fixed order, so adding, renaming or reordering a list
  // changes this expectation.
  EXPECT_EQ(errorMessage(reply(R"({"command": "delete", "key": "sortedPeptides", "index": 0})")),
            "The data library has no element list \"sortedPeptides\"; its lists are sortedChromatograms, "
            "sortedIonSpectra, sortedDataCollections, sortedIonGroups, sortedProteinGroups, sortedMarkerGroups, "
            "sortedChromatogramGroups, sortedDatabaseSearchResults, sortedDatabaseSearchGroups.");
  EXPECT_FALSE(run->isDeleted());
  // Kept in a string because the same reference is sent twice, the second time after the group is
  // deleted.
  const std::string uri = group->objectID().uriRepresentation();
  EXPECT_EQ(errorNumber(reply(fmt::format(R"({{"command": "delete", "to": {{"uri": "{}"}}}})", uri))), std::nullopt);
  EXPECT_TRUE(group->isDeleted());
  // The reference of a deleted group no longer finds anything, even though the test has not saved
  // in between.
  EXPECT_EQ(errorNumber(reply(fmt::format(R"({{"command": "delete", "to": {{"uri": "{}"}}}})", uri))),
            ScriptCommand::objectNotFound);
}

}  // namespace
}  // namespace tessivane
