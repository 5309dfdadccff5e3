// A run's spectra as scripts reach them: the four lists in time order, references within the run,
// name references, and scripted deletion (derived spectra go, with their data file once the
// deletion is saved; acquired spectra are refused with their texts).
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

#include "platform/core/ValueCodec.h"
#include "platform/store/ManagedObjectContext.h"
#include "stored/Chromatogram.h"
#include "stored/Spectrum.h"
#include "stored/TessivaneModel.h"
#include "support/foundations/TestProcessDelegate.h"
#include "tessivane/application/ScriptReplyTesting.h"
#include "support/stored/SyntheticRun.h"
#include "tessivane/application/RecordingDelayedTaskScheduler.h"
#include "tessivane/application/ScriptChromatogramElements.h"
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

// The tests send script requests to a synthetic run as dictionaries and read the result or the
// error from the reply. SetUp() builds and saves a run with three acquired spectra, their fragment
// spectra and one derived copy, then connects the library, the command table and the dispatcher
// that answers. Requests reach a spectrum through the run's lists, by index or name, or directly
// by its URI. The deletion tests depend on the save in SetUp(): they check that a refusal leaves
// the context without changes and that a data file goes only with the next save.
class ScriptChromatogramElementsTest : public ::testing::Test {
protected:
  void SetUp() override {
    delegate.openStore(tessivaneModel());
    testing::SyntheticRunSpec spec;
    // The times are deliberately out of order, so a list that is merely in order of creation fails
    // the test for time order.
    spec.startTimes = {0.3, 0.1, 0.2};
    spec.ions = {testing::peptideIon(1200.0, 2, 0.2, 0.1, 5000.0)};
    spec.fragmentSpectra = true;
    Expected<testing::SyntheticRun> made = testing::buildSyntheticRun(context(), *delegate.dataLibrary(), spec);
    ASSERT_TRUE(made.has_value()) << made.error().description();
    run = *made;
    Expected<SpectrumSingle*> copy = run.spectra[1]->objectStoreCopy();
    ASSERT_TRUE(copy.has_value()) << copy.error().description();
    derived = *copy;
    // Saving here leaves the context without pending changes, so hasChanges() later tells of the
    // requests alone.
    ASSERT_TRUE(context().save().has_value());
    // From here on the order matters: the library needs the open store's context, the stored
    // object commands need the library, and the dispatcher gets the table once the commands have
    // been added.
    library.emplace(context(), delegate.scriptOperationCounter(), delayedTasks);
    storedObjects.emplace(context(), *library);
    storedObjects->addTo(commands);
    dispatcher.emplace(*library, commands, delegate);
    // The run's own reference is kept because the tests use it both as the receiver of calls and
    // as the container in references to its spectra.
    runReference = library->objectSpecifierForObject(*run.run)->toValue();
  }

  ManagedObjectContext& context() { return delegate.managedObjectContext(); }
  // Sends one method call to the object that the reference names, and returns the whole reply, so
  // a test can look at either the result or the error.
  Value call(std::string_view selector, const Value& to, Value::Dictionary arguments = {}) {
    return dispatcher->reply(Value::Dictionary{
        {"command", "call"}, {"selector", selector}, {"to", to}, {"arguments", std::move(arguments)}});
  }

  testing::TestProcessDelegate delegate;
  testing::RecordingDelayedTaskScheduler delayedTasks;
  ScriptCommandTable commands;
  testing::SyntheticRun run;
  // The context owns the copy; this pointer just gives the tests access to it, also after its
  // deletion.
  SpectrumSingle* derived = nullptr;
  Value runReference;
  // These are optional because they can be built only once the store is open. They stand after the
  // delegate, the scheduler and the table they were given, and so are destroyed before them.
  std::optional<ScriptDataLibrary> library;
  std::optional<ScriptStoredObjectCommands> storedObjects;
  std::optional<ScriptRequestDispatcher> dispatcher;
};

TEST_F(ScriptChromatogramElementsTest, TheListsAreInTimeOrderAndTheirElementsReferencedWithinTheRun) {
  // The sizes follow the order of elementKeys(): three acquired spectra, the fragment spectra, an
  // empty list and the one derived copy.
  const std::size_t sizes[] = {3, run.fragmentSpectra.size(), 0, 1};
  for (std::size_t list = 0; list < 4; ++list) {
    const std::string_view key = ScriptChromatogramElements::elementKeys()[list];
    const Value elements = call("elements", runReference, {{"key", key}});
    // A reply without a result gives a null pointer here, and the assertion below then prints the
    // reply, which holds the error.
    const Value::Array* answered = elements.find("result") != nullptr ? elements.find("result")->arrayValue() : nullptr;
    ASSERT_NE(answered, nullptr) << key << " -> " << encodeJsonText(elements);
    EXPECT_EQ(answered->size(), sizes[list]) << key;
  }
  const ObjectList spectra = *ScriptChromatogramElements::sortedElements(*run.run, "sortedSpectra");
  ASSERT_EQ(spectra.size(), 3u);
  // The start times 0.3, 0.1 and 0.2 were given, so the sorted list has to begin with 0.1 and end
  // with 0.3.
  EXPECT_EQ(static_cast<Spectrum*>(spectra[0])->startX2(), 0.1);
  EXPECT_EQ(static_cast<Spectrum*>(spectra[2])->startX2(), 0.3);

  // The copy's reference names its list, its place there and the run it belongs to.
  const Value described =
      call("scriptingSpecifierDescriptor", Value::Dictionary{{"uri", derived->objectID().uriRepresentation()}});
  EXPECT_EQ(*described.find("result")->find("key")->stringValue(), "sortedDerivedSpectra");
  EXPECT_EQ(described.find("result")->find("index")->integerValue(), 0);
  // The container is an array even when it holds a single reference.
  EXPECT_EQ(*described.find("result")->find("container"), Value(Value::Array{runReference}));
}

// A spectrum's name reference within its run finds it; one that names nothing, or a list the run
// has not, is an error.
TEST_F(ScriptChromatogramElementsTest, NameReferencesFindTheSpectrumOfThatName) {
  const std::string name = derived->descriptiveName();
  const Value named = Value::Dictionary{
      {"key", "sortedDerivedSpectra"}, {"name", name}, {"container", Value::Array{runReference}}};
  const Value found = call("scriptingSpecifierDescriptor", named);
  ASSERT_NE(found.find("result"), nullptr) << encodeJsonText(found);
  EXPECT_EQ(*found.find("result")->find("uri")->stringValue(), derived->objectID().uriRepresentation());
  // The same lookup is called directly, without the dispatcher; it answers with positions in the
  // list, and the sole derived spectrum is at 0.
  EXPECT_EQ(ScriptChromatogramElements::indicesOfObjectsByEvaluatingNameSpecifier(*run.run, "sortedDerivedSpectra", name),
            std::vector<std::int64_t>{0});

  const Value nothing = Value::Dictionary{
      {"key", "sortedDerivedSpectra"}, {"name", "no such name"}, {"container", Value::Array{runReference}}};
  EXPECT_EQ(errorNumber(call("scriptingSpecifierDescriptor", nothing)), ScriptCommand::objectNotFound);
  // The name is a valid one here, so it is the unknown list that makes the reference fail.
  const Value otherList =
      Value::Dictionary{{"key", "sortedPeptides"}, {"name", name}, {"container", Value::Array{runReference}}};
  EXPECT_EQ(errorNumber(call("scriptingSpecifierDescriptor", otherList)), ScriptCommand::objectNotFound);
}

// Acquired spectra are refused with their texts, an index past the end or a list the run deletes
// nothing from is an error, and a derived spectrum goes, its data file once the deletion is saved.
TEST_F(ScriptChromatogramElementsTest, ScriptedDeletionRefusesAcquiredSpectraAndRemovesDerivedOnes) {
  struct Case {
    std::string_view key;
    std::int64_t index;
    std::string_view message;
  };
  // The first two rows are refused for what the lists hold. In the third the list has one element,
  // so index 1 is the first one past its end. The last names a list that is not among those a
  // script may delete from.
  const Case refusals[] = {
      {"sortedSpectra", 0, ScriptChromatogramElements::acquiredSpectraMessage},
      {"sortedFragmentSpectra", 0, ScriptChromatogramElements::acquiredFragmentSpectraMessage},
      {"sortedDerivedSpectra", 1, "The list sortedDerivedSpectra has no element 1: it has 1."},
      {"sortedPeptides", 0,
       "A run has no list \"sortedPeptides\" whose elements a script deletes; it deletes those of "
       "sortedChromatogramSpectra and sortedDerivedSpectra."},
  };
  for (const Case& c : refusals) {
    const Value refused = call("removeValueAtIndex:fromPropertyWithKey:", runReference, {{"key", c.key}, {"index", c.index}});
    EXPECT_EQ(errorNumber(refused), ScriptCommand::commandFailed) << c.key;
    EXPECT_EQ(errorMessage(refused), c.message);
  }
  // A refused request must not leave a half-made deletion behind that the next save would carry
  // out.
  EXPECT_FALSE(context().hasChanges());

  // The path is fetched while the spectrum still exists, as the file is looked for again after the
  // deletion has been saved.
  const std::optional<std::filesystem::path> file = derived->dataFileURL();
  ASSERT_TRUE(file.has_value());
  ASSERT_TRUE(std::filesystem::exists(*file));
  const Value removed =
      call("removeValueAtIndex:fromPropertyWithKey:", runReference, {{"key", "sortedDerivedSpectra"}, {"index", 0}});
  EXPECT_EQ(errorNumber(removed), std::nullopt) << encodeJsonText(removed);
  EXPECT_TRUE(derived->isDeleted());
  EXPECT_TRUE(std::filesystem::exists(*file)) << "the file stays until the deletion is saved";
  ASSERT_TRUE(context().save().has_value());
  EXPECT_FALSE(std::filesystem::exists(*file));
  // The three acquired spectra are still there and the derived one is no longer counted among the
  // run's spectra.
  EXPECT_EQ(run.run->spectrum().size(), 3u);
}

// Here the request names the spectrum itself by URI instead of a place in the run's list. The same
// rule has to hold on this path, with the same text for an acquired spectrum.
TEST_F(ScriptChromatogramElementsTest, DeleteSentToADerivedSpectrumRemovesItButNotAnAcquiredOne) {
  const Value acquired = dispatcher->reply(Value::Dictionary{
      {"command", "delete"}, {"to", Value::Dictionary{{"uri", run.spectra[0]->objectID().uriRepresentation()}}}});
  EXPECT_EQ(errorMessage(acquired), ScriptChromatogramElements::acquiredSpectraMessage);
  EXPECT_FALSE(run.spectra[0]->isDeleted());
  const Value removed = dispatcher->reply(Value::Dictionary{
      {"command", "delete"}, {"to", Value::Dictionary{{"uri", derived->objectID().uriRepresentation()}}}});
  EXPECT_EQ(errorNumber(removed), std::nullopt) << encodeJsonText(removed);
  EXPECT_TRUE(derived->isDeleted());
}

}  // namespace
}  // namespace tessivane
