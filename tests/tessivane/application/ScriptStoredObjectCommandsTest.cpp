// The commands scripts send to stored containers and objects, as the dispatcher and the client
// carry them: the elements of each family by index and by name, their references used again as
// receivers, removals and records, the quantities of marker sets and fragments, the marker set's
// own membership commands, and the errors of bad receivers and arguments.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <sstream>
#include <thread>

#include "platform/core/ValueCodec.h"
#include "platform/ops/MainQueue.h"
#include "platform/store/FetchRequest.h"
#include "platform/store/ManagedObjectContext.h"
#include "stored/Chromatogram.h"
#include "stored/IonGroup.h"
#include "stored/MarkerFragmentGroup.h"
#include "stored/MarkerSet.h"
#include "stored/MolecularMarker.h"
#include "stored/MolecularMarkerGroup.h"
#include "stored/Protein.h"
#include "stored/ProteinGroup.h"
#include "stored/TessivaneModel.h"
#include "stored/ions/ChromatographicIon.h"
#include "support/TemporaryFolder.h"
#include "support/foundations/TestProcessDelegate.h"
#include "tessivane-script/ScriptClient.h"
#include "tessivane/application/RecordingDelayedTaskScheduler.h"
#include "tessivane/application/ScriptCommand.h"
#include "tessivane/application/ScriptCommandTable.h"
#include "tessivane/application/ScriptDataLibrary.h"
#include "tessivane/application/ScriptInterface.h"
#include "tessivane/application/ScriptMarkerSetCommands.h"
#include "tessivane/application/ScriptRequestDispatcher.h"
#include "tessivane/application/ScriptStoredObjectCommands.h"

namespace tessivane {
namespace {

using namespace std::chrono_literals;

// Only the URI tells one object from another here; the key and index are filler. The descriptor
// test relies on that, as it expects the true key and index back.
Value reference(const ManagedObject& object) {
  return Value::Dictionary{{"key", "any"}, {"index", 0}, {"uri", object.objectID().uriRepresentation()}};
}

// The reference returned points into the reply, or to the static null value when there is no
// result. It must be copied or used before a temporary reply ends, which is why callers either
// name the reply or copy the result in the same statement.
const Value& resultOf(const Value& reply) {
  static const Value none;
  const Value* result = reply.find("result");
  return result != nullptr ? *result : none;
}

// No value comes back both for a reply without an error and for an error whose number is no
// integer. Compared with an expected number, either one fails the check without a dereference of
// null.
std::optional<std::int64_t> errorNumberOf(const Value& reply) {
  const Value* error = reply.find("error");
  const Value* number = error != nullptr ? error->find("number") : nullptr;
  return number != nullptr ? number->integerValue() : std::nullopt;
}

// Each element gives one entry, with "-" where it has no textual name, so the size of the answer
// is also the number of elements. A value that is no list gives an empty vector.
std::vector<std::string> namesOf(const Value& elements) {
  std::vector<std::string> names;
  if (const Value::Array* list = elements.arrayValue())
    for (const Value& element : *list) {
      const Value* name = element.find("name");
      names.push_back(name != nullptr && name->stringValue() != nullptr ? *name->stringValue() : "-");
    }
  return names;
}

// The fixture builds one container of each family through the model and fills the marker group and
// the marker through addElement:, so every test already depends on that command. Requests go
// straight to the dispatcher; only the last test passes through a socket. The raw pointers stay
// usable because the delegate's context outlives each test body.
class ScriptStoredObjectCommandsTest : public ::testing::Test {
protected:
  void SetUp() override {
    delegate.openStore(tessivaneModel());
    library.emplace(context(), delegate.scriptOperationCounter(), delayedTasks);
    storedObjects.emplace(context(), *library);
    storedObjects->addTo(commands);
    dispatcher.emplace(*library, commands, delegate);

    proteinGroup = insert<ProteinGroup>("ProteinGroup");
    proteinGroup->setName("Group");
    // Two proteins share a name so that a lookup by "B" must find 2 of the 3. Three elements also
    // make index 3 the first one past the end.
    for (const char* name : {"B", "A", "B"}) {
      auto* protein = insert<Protein>("Protein");
      protein->setName(name);
      protein->setProteinGroup(proteinGroup);
    }
    ionGroup = insert<IonGroup>("IonGroup");
    ionGroup->setIonGroupName("Ions");
    // The ions are added out of m/z order and have no name, which makes them the family where a
    // lookup by name finds nothing.
    for (double mz : {600.0, 400.0, 500.0}) ionGroup->addIon(std::make_shared<ChromatographicIon>(mz, 2, 10.0));
    markerGroup = insert<MolecularMarkerGroup>("MolecularMarkerGroup");
    markerGroup->setName("Markers");
    ASSERT_TRUE(context().save().has_value());
    // The fields of a record decide what it becomes. M1 and M2 carry an m/z and become markers,
    // while S1 has a name alone and becomes a marker set, which is why both lists can be read
    // right after.
    ASSERT_TRUE(resultOf(send("addElement:", reference(*markerGroup),
                              records({Value::Dictionary{{"name", "M1"}, {"mzValue", 500.25}},
                                       Value::Dictionary{{"name", "M2"}, {"mzValue", 600.5}},
                                       Value::Dictionary{{"name", "S1"}}})))
                    .arrayValue());
    // The lists are ordered by object ID, so this may be M1 or M2. Tests must not assume the name
    // of `marker`, only that it is the first of its group.
    marker = markerGroup->sortedMolecularMarkers().front();
    set = markerGroup->sortedMarkerSets().front();
    // Sent to a marker, the same command makes fragments. The marker then has two, at indices 0
    // and 1, which the quantity and descriptor tests count on.
    ASSERT_EQ(send("addElement:", reference(*marker),
                   records({Value::Dictionary{{"mzValue", 150.5}}, Value::Dictionary{{"mzValue", 120.0}}}))
                  .find("error"),
              nullptr);
    // The run serves as the argument of quantity:, and also as a stored object that takes no
    // elements.
    run = insert<Chromatogram>("Chromatogram");
    run->setChromatogramName("Run 1");
    ASSERT_TRUE(context().save().has_value());
  }
  ManagedObjectContext& context() { return delegate.managedObjectContext(); }
  template <typename T>
  T* insert(std::string_view entity) {
    return *context().insertNewObject<T>(entity);
  }
  // Puts the records under the one argument name that addElement: reads them from.
  static Value::Dictionary records(Value::Array list) { return {{"resolvedKeyDictionaryArray", std::move(list)}}; }
  // Builds the whole request a client would send, so selector lookup, receiver resolution and
  // error replies are all exercised, without a socket or a thread.
  Value send(std::string_view selector, const Value& receiver, const Value::Dictionary& arguments) {
    return dispatcher->reply(Value::Dictionary{
        {"command", "call"}, {"selector", std::string(selector)}, {"to", receiver}, {"arguments", arguments}});
  }
  Value elements(const Value& receiver, Value::Dictionary arguments) { return send("elements", receiver, arguments); }
  // Counts by a fetch in the context and not through the elements command, so that a refused
  // command is checked from outside the code under test.
  std::size_t countOf(std::string_view entity) {
    Expected<ObjectList> all = context().executeFetchRequest(FetchRequest{.entityName = std::string(entity)});
    return all ? all->size() : 0;
  }

  // The delegate owns the context that the library and the commands work on. It is declared first
  // and so destroyed last.
  testing::TestProcessDelegate delegate;
  testing::RecordingDelayedTaskScheduler delayedTasks;
  ScriptCommandTable commands;
  std::optional<ScriptDataLibrary> library;
  std::optional<ScriptStoredObjectCommands> storedObjects;
  std::optional<ScriptRequestDispatcher> dispatcher;
  ProteinGroup* proteinGroup = nullptr;
  IonGroup* ionGroup = nullptr;
  MolecularMarkerGroup* markerGroup = nullptr;
  MolecularMarker* marker = nullptr;
  MarkerSet* set = nullptr;
  Chromatogram* run = nullptr;
};

TEST_F(ScriptStoredObjectCommandsTest,
       EachFamilyListsItsElementsFindsThemByIndexAndExactNameAndTheirReferencesComeBack) {
  struct Case {
    const ManagedObject* container;
    std::string key;
    std::vector<std::string> names;  // "-" for an element without name
    std::string lookedUp;
    std::size_t foundByName;
  };
  // The lookups cover the edges of name matching: "B" matches both proteins, "s1" does not match
  // "S1" because case counts, and neither "B" nor an empty name matches elements that have no
  // name.
  const Case cases[] = {
      {proteinGroup, "sortedProteins", {"B", "A", "B"}, "B", 2},
      {ionGroup, "sortedChromatographicIons", {"-", "-", "-"}, "B", 0},
      {markerGroup, "sortedMolecularMarkers", {"M1", "M2"}, "M2", 1},
      {markerGroup, "sortedMarkerSets", {"S1"}, "s1", 0},
      {marker, "sortedMarkerFragments", {"-", "-"}, "", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    const Value all = resultOf(elements(reference(*c.container), {{"key", c.key}}));
    // The order is the model's (by object ID, tested with each family); here the names are what counts.
    std::vector<std::string> names = namesOf(all), expected = c.names;
    // Only the copies of the names are sorted. `all` keeps the order it was answered in, because
    // the loop below compares it index by index.
    std::ranges::sort(names);
    std::ranges::sort(expected);
    EXPECT_EQ(names, expected);
    EXPECT_EQ(namesOf(resultOf(elements(reference(*c.container), {{"key", c.key}, {"name", c.lookedUp}}))).size(),
              c.foundByName);
    for (std::size_t index = 0; index < c.names.size(); ++index) {
      const Value one = resultOf(elements(reference(*c.container), {{"key", c.key}, {"index", std::int64_t(index)}}));
      // With an index the command answers the element itself and not a list of one, and it must
      // equal the entry at that place in the full list.
      EXPECT_EQ(one, (*all.arrayValue())[index]);
      const Value* specifier = one.find("specifier");
      ASSERT_NE(specifier, nullptr);
      EXPECT_EQ(specifier->find("key")->stringValue() != nullptr ? *specifier->find("key")->stringValue() : "", c.key);
      // The reference must carry the place the element was asked by. A fixed or filler index would
      // pass for index 0 and fail from index 1 on.
      EXPECT_EQ(specifier->find("index")->integerValue(), std::int64_t(index));
    }
  }
  // A marker's reference, as answered, names the marker again; a fragment's names the very fragment.
  const Value markerSpecifier =
      *resultOf(elements(reference(*markerGroup), {{"key", "sortedMolecularMarkers"}, {"index", 0}})).find("specifier");
  // The specifier goes back as receiver just as it was answered. Two fragments show that it led to
  // the marker filled in SetUp, as the other marker was given none.
  EXPECT_EQ(namesOf(resultOf(elements(markerSpecifier, {{"key", "sortedMarkerFragments"}}))).size(), 2u);
  const Value fragmentSpecifier =
      *resultOf(elements(reference(*marker), {{"key", "sortedMarkerFragments"}, {"index", 1}})).find("specifier");
  // Compares pointers, so a fragment with equal values would not pass. Index 1 is used because a
  // reference that lost its index and fell back to the first fragment would be noticed.
  EXPECT_EQ(storedObjects->referencedFragment(fragmentSpecifier), marker->sortedMarkerFragments()[1]);
}

// A key the container lacks is answered with the lists it has.
TEST_F(ScriptStoredObjectCommandsTest, BadReceiversKeysAndIndicesAreRefusedWithTheirErrorNumbers) {
  auto* deleted = insert<ProteinGroup>("ProteinGroup");
  // The reference is taken while the object still exists, as its URI cannot be asked for after the
  // deletion is saved.
  const Value deletedReference = reference(*deleted);
  ASSERT_TRUE(context().deleteObject(deleted).has_value());
  ASSERT_TRUE(context().save().has_value());
  struct Case {
    const char* why;
    std::string selector;
    Value receiver;
    Value::Dictionary arguments;
    std::int64_t number;
  };
  // The numbers follow a pattern. A receiver or key that leads to nothing is objectNotFound; an
  // argument that is absent, or a key that is no text, is argumentMissing; an argument that is
  // there but cannot be used, such as index 3 of 3 proteins or a number for a name, is
  // commandFailed.
  const Case cases[] = {
      {"a key the container lacks",
       "elements",
       reference(*proteinGroup),
       {{"key", "sortedPeptides"}},
       ScriptCommand::objectNotFound},
      {"no key", "elements", reference(*proteinGroup), {}, ScriptCommand::argumentMissing},
      {"a number for the key", "elements", reference(*proteinGroup), {{"key", 3}}, ScriptCommand::argumentMissing},
      {"an index past the end",
       "elements",
       reference(*proteinGroup),
       {{"key", "sortedProteins"}, {"index", 3}},
       ScriptCommand::commandFailed},
      {"a negative index",
       "elements",
       reference(*ionGroup),
       {{"key", "sortedChromatographicIons"}, {"index", -1}},
       ScriptCommand::commandFailed},
      {"a name that is no text",
       "elements",
       reference(*markerGroup),
       {{"key", "sortedMarkerSets"}, {"name", 1}},
       ScriptCommand::commandFailed},
      {"a deleted container", "elements", deletedReference, {{"key", "sortedProteins"}}, ScriptCommand::objectNotFound},
      {"a reference without URI",
       "elements",
       Value::Dictionary{{"key", "sortedProteinGroups"}, {"index", 0}},
       {{"key", "sortedProteins"}},
       ScriptCommand::objectNotFound},
      {"a number for a URI",
       "elements",
       Value::Dictionary{{"uri", 7}},
       {{"key", "sortedProteins"}},
       ScriptCommand::objectNotFound},
      {"a removal past the end",
       "removeValueAtIndex:fromPropertyWithKey:",
       reference(*markerGroup),
       {{"key", "sortedMolecularMarkers"}, {"index", 2}},
       ScriptCommand::commandFailed},
      {"a removal without index",
       "removeValueAtIndex:fromPropertyWithKey:",
       reference(*ionGroup),
       {{"key", "sortedChromatographicIons"}},
       ScriptCommand::argumentMissing},
      {"records of a wrong type", "addElement:", reference(*ionGroup),
       records({Value::Dictionary{{"mzValue", "five hundred"}}}), ScriptCommand::commandFailed},
      {"elements of a run", "addElement:", reference(*run), records({}), ScriptCommand::commandFailed},
  };
  // Taken before the refused commands, so that the counts after the loop show whether one of them
  // changed the store in spite of its error.
  const std::size_t proteins = countOf("Protein");
  const std::size_t markers = countOf("MolecularMarker");
  for (const Case& c : cases) {
    const Value reply = send(c.selector, c.receiver, c.arguments);
    // The whole reply is printed on a mismatch, since a wrong number alone does not tell which
    // check refused the request.
    EXPECT_EQ(errorNumberOf(reply), c.number) << c.why << ": " << encodeJsonText(reply);
  }
  EXPECT_EQ(countOf("Protein"), proteins);
  EXPECT_EQ(countOf("MolecularMarker"), markers);
  // The ion group had three ions and was sent a record of a wrong type, a removal without an index
  // and a negative index. None of them may add or take away an ion.
  EXPECT_EQ(ionGroup->sortedChromatographicIons().size(), 3u);
  // The key is a real list, but of another family. The message shows that keys are looked up per
  // container, and it names the container's class, the key asked for and the lists in a fixed
  // order, which this text pins.
  const Value unknown = send("elements", reference(*markerGroup), {{"key", "sortedProteins"}});
  EXPECT_EQ(*unknown.find("error")->find("message")->stringValue(),
            "A MolecularMarkerGroup has no element list \"sortedProteins\"; its lists are sortedMolecularMarkers, "
            "sortedMarkerSets.");
}

TEST_F(ScriptStoredObjectCommandsTest, RemovalsAndRecordsChangeEachFamilyAndAnswerTheNewElementsReferences) {
  struct Case {
    ManagedObject* container;
    std::string key;
    Value::Array records;
  };
  // One record per family. The marker's record has a charge but no m/z, which is still enough to
  // make it a marker and not a marker set.
  const Case cases[] = {
      {proteinGroup, "sortedProteins", {Value::Dictionary{{"name", "C"}}}},
      {ionGroup, "sortedChromatographicIons", {Value::Dictionary{{"mzValue", 450.0}, {"chargeState", 3}}}},
      {markerGroup, "sortedMolecularMarkers", {Value::Dictionary{{"name", "M3"}, {"charge", 2}}}},
      {marker, "sortedMarkerFragments", {Value::Dictionary{{"mzValue", 175.0}}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    // Counts through the elements command, as a script would see it. A failed request is reported
    // with EXPECT and counted as 0, because ASSERT can only be used in a function that returns
    // nothing.
    const auto count = [&]() -> std::size_t {
      const Value reply = elements(reference(*c.container), {{"key", c.key}});
      const Value::Array* list = resultOf(reply).arrayValue();
      EXPECT_NE(list, nullptr) << encodeJsonText(reply);
      return list != nullptr ? list->size() : 0;
    };
    const std::size_t before = count();
    const Value made = resultOf(send("addElement:", reference(*c.container), records(c.records)));
    ASSERT_NE(made.arrayValue(), nullptr);
    ASSERT_EQ(made.arrayValue()->size(), 1u);
    // addElement: answers bare references, with key and index at the top, where the elements
    // command puts them under "specifier" within each element.
    const Value* key = made.arrayValue()->front().find("key");
    ASSERT_NE(key, nullptr) << "the new element has a reference";
    EXPECT_EQ(*key->stringValue(), c.key);
    // The removal below is only meaningful once the element has been seen in the list; otherwise a
    // command that adds nothing and removes nothing would leave the count unchanged and pass.
    EXPECT_EQ(count(), before + 1);
    // The new element goes again by the index its reference names.
    const Value removed = send("removeValueAtIndex:fromPropertyWithKey:", reference(*c.container),
                               {{"key", c.key}, {"index", *made.arrayValue()->front().find("index")}});
    EXPECT_EQ(removed.find("error"), nullptr) << encodeJsonText(removed);
    // A deletion reaches the containers' lists when pending changes are processed, so this must
    // come before the recount.
    ASSERT_TRUE(context().processPendingChanges().has_value());
    EXPECT_EQ(count(), before);
    // An equal count does not show which element went. Where the record had a name, the name must
    // be gone too: "C" for the proteins and "M3" for the markers. Ions and fragments have no name
    // and are checked by count alone.
    if (const Value* name = c.records.front().find("name")) {
      const std::vector<std::string> left = namesOf(resultOf(elements(reference(*c.container), {{"key", c.key}})));
      EXPECT_EQ(std::ranges::count(left, *name->stringValue()), 0) << "the new element is the one removed";
    }
  }
}

TEST_F(ScriptStoredObjectCommandsTest, QuantitiesOfFragmentsAndMarkerSetsNeedARun) {
  const MarkerFragmentSet fragments = marker->sortedMarkerFragments();
  // Only the fragment at index 1 gets a volume in the run. The fragment at index 0 stays without
  // one and shows that a missing quantity reads as 0.0 and not as an error.
  ASSERT_TRUE(fragments[1]->setIonVolume(500.0, 1, *run).has_value());
  // Returns the specifier by value. It is copied out while the temporary reply still exists, so
  // callers may keep it.
  const auto fragmentReference = [&](std::int64_t index) {
    return *resultOf(elements(reference(*marker), {{"key", "sortedMarkerFragments"}, {"index", index}}))
                .find("specifier");
  };
  EXPECT_EQ(resultOf(send("quantity:", fragmentReference(1), {{"chromatogram", reference(*run)}})), Value(500.0));
  EXPECT_EQ(resultOf(send("quantity:", fragmentReference(0), {{"chromatogram", reference(*run)}})), Value(0.0))
      << "no quantity in the run";
  EXPECT_EQ(resultOf(send("quantity:", reference(*set), {{"chromatogram", reference(*run)}})), Value(0.0))
      << "a set without markers";
  // Both kinds of receiver are tried with no run and with a stored object that is no run. All four
  // requests give the same number and message, so a missing run counts here as commandFailed and
  // not as argumentMissing.
  for (const Value& receiver : {fragmentReference(1), reference(*set)}) {
    for (const Value::Dictionary& arguments :
         {Value::Dictionary{}, Value::Dictionary{{"chromatogram", reference(*proteinGroup)}}}) {
      const Value reply = send("quantity:", receiver, arguments);
      EXPECT_EQ(errorNumberOf(reply), ScriptCommand::commandFailed);
      EXPECT_EQ(*reply.find("error")->find("message")->stringValue(), ScriptMarkerSetCommands::noChromatogramMessage);
    }
  }
  // The receiver is found but its kind has no quantity, which is told apart from a receiver that
  // does not exist.
  EXPECT_EQ(errorNumberOf(send("quantity:", reference(*proteinGroup), {{"chromatogram", reference(*run)}})),
            ScriptCommand::commandNotUnderstood);
}

TEST_F(ScriptStoredObjectCommandsTest, AMarkerSetTakesInOnlyMarkersOfItsGroupAndMovesOutWhatItIsGiven) {
  // A marker of a second group is the one object the set must refuse, as it has the right kind but
  // the wrong group.
  auto* otherGroup = insert<MolecularMarkerGroup>("MolecularMarkerGroup");
  auto* stranger = insert<MolecularMarker>("MolecularMarker");
  stranger->setMolecularMarkerGroup(otherGroup);
  ASSERT_TRUE(context().save().has_value());
  // `marker` is the first of the same sorted list, so index 1 is sure to be the other marker.
  MolecularMarker* second = markerGroup->sortedMolecularMarkers()[1];

  // The stranger stands between two acceptable markers, so the test also shows that a refusal does
  // not stop the objects after it. A script must therefore not read the error as a sign that
  // nothing was added.
  const Value added = send("addInObjects:", reference(*set),
                           {{"objects", Value::Array{reference(*marker), reference(*stranger), reference(*second)}}});
  EXPECT_EQ(errorNumberOf(added), ScriptCommand::commandFailed);
  EXPECT_EQ(*added.find("error")->find("message")->stringValue(), ScriptMarkerSetCommands::notAddedMessage);
  EXPECT_EQ(set->numberOfMarkers(), 2) << "the markers of its group are added all the same";

  // This marker is a member since the request above. Naming it again is no error, and it is listed
  // in the answer like a new one.
  const Value one = send("addInObjects:", reference(*set), {{"objects", reference(*marker)}});
  EXPECT_EQ(one.find("error"), nullptr) << "one object is a list of one";
  EXPECT_EQ(resultOf(one).arrayValue()->size(), 1u);
  EXPECT_EQ(errorNumberOf(send("addInObjects:", reference(*set), {})), ScriptCommand::argumentMissing);

  const Value moved =
      send("moveOutObjects:", reference(*set), {{"objects", Value::Array{reference(*marker), reference(*run)}}});
  EXPECT_EQ(moved.find("error"), nullptr);
  // The run never was in the set, yet it is answered along with the marker. The length of the
  // answer tells how many objects were named and not how many left the set.
  EXPECT_EQ(resultOf(moved).arrayValue()->size(), 2u) << "objects of any kind are taken";
  EXPECT_EQ(set->molecularMarkers(), std::vector<MolecularMarker*>{second});
}

// An object's descriptor is the reference its family answers: a bare URI comes back with its place
// and containers, and a full reference as it went in.
TEST_F(ScriptStoredObjectCommandsTest, AnObjectsDescriptorIsItsReferenceThroughItsContainers) {
  // Fetches the reference as the elements command answers it, which is the form the descriptors
  // below are compared with.
  const auto listed = [&](const ManagedObject& container, std::string_view key, std::int64_t index) {
    return *resultOf(elements(reference(container), {{"key", std::string(key)}, {"index", index}})).find("specifier");
  };
  const auto descriptor = [&](const Value& receiver) {
    return resultOf(send("scriptingSpecifierDescriptor", receiver, {}));
  };
  // The last of three proteins is used so that its index, 2, has to be worked out. A descriptor
  // that always said 0 would fail.
  const Value protein = listed(*proteinGroup, "sortedProteins", 2);
  const Value markerSet = listed(*markerGroup, "sortedMarkerSets", 0);
  const Value fragment = listed(*marker, "sortedMarkerFragments", 1);
  EXPECT_EQ(descriptor(Value::Dictionary{{"uri", *protein.find("uri")}}), protein);
  // This reference goes in with the key "any" and no container and comes back with the true key
  // and its containers, so the descriptor is made from the object and not copied from the request.
  EXPECT_EQ(descriptor(reference(*set)), markerSet);
  EXPECT_EQ(descriptor(fragment), fragment);
  const Value ofGroup = descriptor(reference(*ionGroup));
  EXPECT_EQ(*ofGroup.find("key")->stringValue(), "sortedIonGroups");
  EXPECT_EQ(ofGroup.find("container"), nullptr) << "an element of the data library has no containers";
  // An object that exists but stands in no list gives a null result without an error. The unknown
  // URI below is an error, so a script can tell the two apart.
  EXPECT_EQ(descriptor(reference(*marker->markerFragmentGroup())), Value()) << "no list holds a fragment group";
  EXPECT_EQ(errorNumberOf(
                send("scriptingSpecifierDescriptor", Value::Dictionary{{"uri", "x-store://nowhere/Protein/p1"}}, {})),
            ScriptCommand::objectNotFound);
}

// The application's script interface enters the commands: a script reaches them through the client.
TEST_F(ScriptStoredObjectCommandsTest, TheClientReachesTheElementsThroughTheApplicationsInterface) {
  // The one folder serves both as the place of the socket and as the store the client names, and
  // it is deleted after the interface has gone, as it is declared first.
  testing::TemporaryFolder folder{"tessivane-script-elements"};
  // The interface brings its own commands; the dispatcher and table of the fixture take no part in
  // this test. Both work on the same delegate, so the client sees the objects made in SetUp.
  ScriptInterface interface(delegate, MainQueue::shared(), delayedTasks);
  ASSERT_TRUE(interface.startServing(folder.path(), folder.path()).has_value());
  ASSERT_TRUE(interface.isServing());
  const auto runClient = [&](std::vector<std::string> arguments, std::string& output) {
    std::ostringstream out, errors;
    int exitCode = -1;
    std::atomic<bool> finished = false;
    // The client waits for its reply, and the reply is made on the main queue, which this thread
    // has to run. Called here directly, the client would wait for work that nobody does.
    std::thread client([&] {
      // The views point into `arguments`, which lives in the calling function until the thread has
      // been joined.
      std::vector<std::string_view> views(arguments.begin(), arguments.end());
      exitCode = ScriptClient::run(views, {folder.path(), folder.path()}, out, errors);
      // Set last, after the exit code and the output are written, because it ends the loop that
      // runs the main queue.
      finished = true;
    });
    EXPECT_TRUE(MainQueue::shared().runUntil([&] { return finished.load(); }, 60s));
    // The exit code and the streams are plain variables of the other thread, so they are read only
    // after the join.
    client.join();
    output = out.str();
    return exitCode;
  };
  std::string output;
  const std::string group = encodeJsonText(reference(*proteinGroup));
  // The receiver travels as JSON text and the arguments as name=value pairs, so this covers the
  // path from the command line through the socket to the stored objects and back.
  EXPECT_EQ(runClient({"call", "elements", "--to", group, "key=sortedProteins", "name=A"}, output),
            ScriptClient::exitSucceeded);
  EXPECT_EQ(namesOf(resultOf(decodeJsonText(output).value())), std::vector<std::string>{"A"});
  EXPECT_EQ(
      runClient({"call", "removeValueAtIndex:fromPropertyWithKey:", "--to", group, "key=sortedProteins", "index=7"},
                output),
      ScriptClient::exitScriptError);
  // The index 7 is past the three proteins. The error reply is still printed to the output, and
  // the exit code tells a script of the failure without reading it.
  EXPECT_EQ(errorNumberOf(decodeJsonText(output).value()), ScriptCommand::commandFailed);
}

}  // namespace
}  // namespace tessivane
