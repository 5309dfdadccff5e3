// The conversion of a search's identified peptides into a marker group over saved synthetic runs
// whose fragment spectra hold chosen fragment ions of the peptides: markers, sets and fragment
// groups, the choice of spectrum, conversion types and the precursor's surroundings, search
// groups, slicing and progress, cancelling, bad input, and the precursor charge and blanking rules.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <regex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "numerics/chemistry/FragmentIon.h"
#include "numerics/chemistry/ResidueLibrary.h"
#include "platform/core/RecordingReportSink.h"
#include "platform/ops/MainQueue.h"
#include "platform/ops/OperationQueue.h"
#include "platform/progress/RecordingProgressManager.h"
#include "platform/settings/UserDefaults.h"
#include "stored/Chromatogram.h"
#include "stored/ChromatogramGroup.h"
#include "stored/DatabaseSearchJoin.h"
#include "stored/DatabaseSearchResult.h"
#include "stored/FragmentSpectrum.h"
#include "stored/MarkerFragmentGroup.h"
#include "stored/MarkerSet.h"
#include "stored/MolecularMarker.h"
#include "stored/MolecularMarkerGroup.h"
#include "stored/PeptideID.h"
#include "stored/PeptideIDJoined.h"
#include "stored/PrecursorSelection.h"
#include "stored/ProteinID.h"
#include "stored/ProteinIDJoined.h"
#include "stored/runs/RunOperationRegistry.h"
#include "support/TemporaryFolder.h"
#include "support/store/FailingStoreReads.h"
#include "support/store/UnstoredObjectID.h"
#include "support/operations/CancelAtFirstStepProgress.h"
#include "support/stored/SyntheticRunStoreTest.h"
#include "operations/OperationContext.h"
#include "support/operations/RegisteredRunOperations.h"
#include "operations/markers/SequenceToMarkerOperation.h"

namespace tessivane {
namespace {

using namespace std::chrono_literals;

// Runs the peptide conversion against a real store and checks what ends up in the marker group. A
// test first calls buildRun(), which sets run_ and fragments_, then links results, proteins,
// peptides and precursor selections to them. conversion() or groupConversion() saves these objects
// and wraps their settings and the group's ID in an operation, and run() queues it and serves the
// main queue until it has finished. The checks then read the group, the operation's errors and the
// recorded progress. The last test needs no run: it checks registration, default settings and the
// static rules directly.
constexpr double identificationProton = MarkerFragmentConfirmation::protonMass;

// Holds the conversion once the indicator reaches a protein until handedOn answers true (or a
// long while has passed), so that the operation hands its context on while a slice still works.
class HoldUntilHandedOnProgress final : public ProgressManager {
public:
  // heldAt is the indicator value, counted in proteins, at which to wait; handedOn is asked about
  // once a millisecond during the wait and once more after it.
  HoldUntilHandedOnProgress(double heldAt, std::function<bool()> handedOn)
      : heldAt_(heldAt), handedOn_(std::move(handedOn)) {}
  std::atomic<bool> sawHandOn = false;

protected:
  // Only this callback receives the indicator's value and only presented() does the waiting, so
  // the value passes from one to the other through reached_.
  void present(const ProgressUpdate& update, const ProgressState& state) override {
    if (update.kind == ProgressUpdate::Kind::incrementIndicator) reached_ = state.indicatorValue;
  }
  void presented(const ProgressUpdate* update) override {
    if (update == nullptr || update->kind != ProgressUpdate::Kind::incrementIndicator || reached_ != heldAt_) return;
    // The limit turns a hand-on that does not come into a failed expectation instead of a hang. It
    // is well below the 300 seconds that run() allows the operation.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!handedOn_() && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // Asked anew, because the loop also ends when the time is up; in that case the answer is
    // normally still false and the test reports it.
    sawHandOn = handedOn_();
  }

private:
  const double heldAt_;
  const std::function<bool()> handedOn_;
  // Atomic because the callbacks may come from more than one slice's thread.
  std::atomic<double> reached_ = 0.0;
};

// A peptide of the run: its sequence, the time at which its fragment spectrum is most intense
// and which of its y ions (by position in the ascending list) that spectrum holds.
struct RunPeptide {
  std::string sequence;
  double apexTime;
  // Position p is the ion y(p+1), since the list begins with y1: {3, 4, 5} puts y4, y5 and y6 into
  // the spectrum.
  std::vector<std::size_t> yIonsInSpectrum;
};

// Builds the stored objects for a conversion and runs it. The pointers its helpers return belong
// to the store context, not to the test. buildRun() has to come first, because newResult() links
// to run_ and select() passes run_ on to the new selection.
class SequenceToMarkerOperationTest : public testing::SyntheticRunStoreTest {
protected:
  void SetUp() override {
    SyntheticRunStoreTest::SetUp();
    // Residues and both kinds of termini are filled in before the delegate gets the library, so
    // whatever reads it through the delegate finds it complete. yIonsOf() works from this same
    // library, which lets the tests compare its m/z values exactly with those of the operation.
    residues_.setResidues(ResidueLibrary::standardAminoAcids());
    const StandardTermini termini = ResidueLibrary::listOfStandardTermini();
    residues_.setNTerminalResidues(termini.nTerminus);
    residues_.setCTerminalResidues(termini.cTerminus);
    delegate_.setResidueLibrary(&residues_);
    // An upper limit on slices: 80 proteins use all eight, while 25 make just three.
    delegate_.setMaximumNumberOfThreads(8);
  }

  // The ascending singly charged y ions of a sequence, as the fragment ion calculator gives them.
  std::vector<double> yIonsOf(const std::string& sequence) {
    // The calculator wants a shared pointer, but residues_ is a member of the fixture. A shared
    // pointer built on an empty one points to it without owning it, so nothing is deleted when the
    // calculator goes.
    FragmentIon calculator(UserDefaults::standard(),
                           std::shared_ptr<const ResidueLibrary>(std::shared_ptr<const ResidueLibrary>(), &residues_));
    calculator.setFragmentIonKeys({"y"});
    const ParsedSequence parsed = residues_.residuesFromSequence(sequence);
    calculator.setSequenceOfResidues(parsed.residues);
    std::vector<double> ions;
    // Starts at 1 because y1 holds one residue, and includes the full length: PEPTIDEK gives eight
    // values, y1 to y8.
    for (std::size_t i = 1; i <= parsed.residues.size(); ++i) {
      calculator.setNumberOfResidues(static_cast<std::int64_t>(i));
      ions.push_back(calculator.fragmentIonMassesForChargeState(1).value().at("y"));
    }
    // RunPeptide's positions rely on this order.
    std::ranges::sort(ions);
    return ions;
  }

  // A saved run with one fragment spectrum per second from 0 on, count of them; each peptide's
  // chosen y ions lie in the spectrum at its apex time.
  void buildRun(const std::vector<RunPeptide>& peptides, std::size_t count, bool withFragmentModel = true) {
    // Replaces run_ and fragments_, so a test that needs two runs must keep the first pointer
    // before it calls this again. With withFragmentModel false, the model is taken off after the
    // run was saved, and that change reaches the store with the save in conversion(),
    // groupConversion() or run().
    testing::SyntheticRunSpec spec;
    spec.startTimes = testing::evenStartTimes(count, 0.0, 1.0);
    spec.grid = {400.0, 0.01, 20};
    spec.mzSigma = 0.02;
    spec.fragmentSpectra = true;
    spec.fragmentGrid = {100.0, 0.02, 45000};
    for (const RunPeptide& peptide : peptides) {
      // The ions differ in apex time and fragments alone. The precursor m/z that a test works with
      // comes from identify() and select(), not from the 500.0 here.
      testing::SyntheticIon ion = testing::peptideIon(500.0, 2, peptide.apexTime, 0.1, 1000.0);
      const std::vector<double> yIons = yIonsOf(peptide.sequence);
      // at() throws for a position beyond the sequence's ions, so a mistyped position fails at
      // once.
      for (std::size_t position : peptide.yIonsInSpectrum) ion.fragments.push_back({yIons.at(position), 1.0});
      spec.ions.push_back(std::move(ion));
    }
    testing::SyntheticRun built = savedRun(spec);
    run_ = built.run;
    fragments_ = built.fragmentSpectra;
    if (!withFragmentModel) run_->setFragmentSpectrumModel(nullptr);
  }

  // The result is tied to the run that run_ points to at the time of the call. Its name is what
  // the marker group is called after a conversion.
  DatabaseSearchResult* newResult(std::string name = "Search A") {
    auto* result = *context().insertNewObject<DatabaseSearchResult>("DatabaseSearchResult");
    result->setDatabaseSearchResultName(std::move(name));
    result->setChromatogram(run_);
    return result;
  }

  ProteinID* newProtein(DatabaseSearchResult* result, std::string description, std::string accession) {
    auto* protein = *context().insertNewObject<ProteinID>("ProteinID");
    protein->setDatabaseSearchResult(result);
    protein->setProteinDescription(std::move(description));
    protein->setProteinAccession(std::move(accession));
    return protein;
  }

  // A doubly charged identification whose precursor m/z follows from its sequence, linked to the
  // given fragment spectra; the first of them gets one precursor selection at that m/z.
  PeptideID* identify(PeptideID* peptide, const std::string& sequence, const std::vector<FragmentSpectrum*>& spectra) {
    // The m/z is half the mass plus one proton: a mass of 927.45 gives 463.73 + 1.01, about
    // 464.73. With an empty list of spectra the peptide gets sequence, charge and m/z but no
    // spectrum and no selection.
    peptide->setSequence(sequence);
    peptide->setCharge(2);
    const double mz = peptide->monoIsotopicMassFromSequence() / 2 + identificationProton;
    peptide->setMzValue(mz);
    for (FragmentSpectrum* spectrum : spectra) EXPECT_TRUE(peptide->mutableFragmentSpectrum().insert(spectrum).has_value());
    // Further spectra get no selection here; a test that wants one calls select() itself. Calling
    // identify() for several peptides with the same first spectrum would pile up selections on it,
    // and a peptide whose spectrum has two is skipped by the conversion.
    if (!spectra.empty()) select(spectra.front(), mz);
    return peptide;
  }

  PeptideID* newPeptide(DatabaseSearchResult* result, ProteinID* protein, const std::string& sequence,
                        const std::vector<FragmentSpectrum*>& spectra) {
    // The peptide is put among the protein's peptides before its sequence and spectra are set; the
    // conversion finds it through that protein.
    auto* peptide = *context().insertNewObject<PeptideID>("PeptideID");
    peptide->setDatabaseSearchResult(result);
    EXPECT_TRUE(protein->mutablePeptideID().insert(peptide).has_value());
    return identify(peptide, sequence, spectra);
  }

  // The selection is made for run_, so the spectrum should belong to the run built last.
  PrecursorSelection* select(FragmentSpectrum* spectrum, double mz) {
    PrecursorSelection* selection = newSelection(run_, mz);
    EXPECT_TRUE(spectrum->mutablePrecursorSelections().insert(selection).has_value());
    return selection;
  }

  // A search group "Joined searches" of result whose chromatogram group holds runs, with one
  // joined protein and its peptide PEPTIDEK, identified in the first fragment spectrum of run_.
  DatabaseSearchJoin* newJoinedSearch(DatabaseSearchResult* result, const std::vector<Chromatogram*>& runs) {
    // runs may be empty; the join then still has a chromatogram group, just one without runs. The
    // peptide uses fragments_[0], so the run built last must have at least one fragment spectrum.
    auto* join = *context().insertNewObject<DatabaseSearchJoin>("DatabaseSearchJoin");
    join->setName("Joined searches");
    EXPECT_TRUE(join->mutableDatabaseSearchResults().insert(result).has_value());
    auto* chromatograms = *context().insertNewObject<ChromatogramGroup>("ChromatogramGroup");
    chromatograms->addChromatograms(runs);
    join->setChromatogramGroup(chromatograms);
    auto* protein = *context().insertNewObject<ProteinIDJoined>("ProteinIDJoined");
    protein->setDatabaseSearchJoin(join);
    protein->setProteinDescription("Joined protein");
    protein->setProteinAccession("J0001");
    auto* peptide = *context().insertNewObject<PeptideIDJoined>("PeptideIDJoined");
    peptide->setDatabaseSearchJoin(join);
    peptide->setProteinIDJoined(protein);
    identify(peptide, "PEPTIDEK", {fragments_[0]});
    return join;
  }

  std::shared_ptr<SequenceToMarkerOperation> groupConversion(const DatabaseSearchJoin* join,
                                                             const MolecularMarkerGroup* group) {
    // The operation is given settings and an object ID rather than objects of this context, so the
    // new objects are saved before either is taken from them.
    save();
    auto operation = std::make_shared<SequenceToMarkerOperation>(
        delegate_.services(), SequenceToMarkerConversionRequest{.settings = SequenceToMarkerSettings::of(*join),
                                                                .markerGroupID = group->objectID(),
                                                                .progressManager = nullptr});
    // A short poll period keeps the time small that a finished slice waits to be noticed.
    operation->setPollPeriod(20ms);
    return operation;
  }

  MolecularMarkerGroup* newMarkerGroup() {
    auto* group = *context().insertNewObject<MolecularMarkerGroup>("MolecularMarkerGroup");
    // This name shows whether a conversion reached the group: one that gets as far as its proteins
    // renames it after the search, one that stops for want of a fragment spectrum model leaves it.
    group->setName("New group");
    return group;
  }

  std::shared_ptr<SequenceToMarkerOperation> conversion(const DatabaseSearchResult* result,
                                                        const MolecularMarkerGroup* group,
                                                        std::shared_ptr<ProgressManager> progress = nullptr,
                                                        std::int64_t typeOfConversion = 1) {
    // Saves for the same reason as groupConversion(). The settings come from the result and only
    // the type is replaced; its default 1 stands for y ions above the precursor m/z. Without a
    // progress manager from the caller a recording one is supplied, so the null case is left to
    // groupConversion().
    save();
    SequenceToMarkerSettings settings = SequenceToMarkerSettings::of(*result);
    settings.typeOfConversion = typeOfConversion;
    auto operation = std::make_shared<SequenceToMarkerOperation>(
        delegate_.services(),
        SequenceToMarkerConversionRequest{
            .settings = std::move(settings),
            .markerGroupID = group->objectID(),
            .progressManager = progress ? std::move(progress) : std::make_shared<RecordingProgressManager>()});
    operation->setPollPeriod(20ms);
    return operation;
  }

  void run(const std::shared_ptr<Operation>& operation) {
    // Saves again to include changes made after the operation was built. The assertions below end
    // this helper but not the calling test, which goes on to its own checks.
    save();
    ASSERT_TRUE(delegate_.defaultOperationQueue().addOperation(operation).has_value());
    // The test's thread has to serve the main queue while it waits; sleeping here instead would
    // leave work queued there undone.
    ASSERT_TRUE(MainQueue::shared().runUntil([&] { return operation->isFinished(); }, 300s));
  }

  static std::vector<std::string> infoTexts(const RecordingProgressManager& progress) {
    std::vector<std::string> texts;
    for (const ProgressUpdate& update : progress.updates())
      if (update.kind == ProgressUpdate::Kind::infoText) texts.push_back(update.text);
    return texts;
  }

  static bool closedLast(const RecordingProgressManager& progress) {
    // The check for emptiness comes first because back() must not be called on an empty list.
    // Without updates the answer is false.
    return !progress.updates().empty() && progress.updates().back().kind == ProgressUpdate::Kind::close;
  }

  static std::vector<std::int64_t> errorCodes(const Operation& operation) {
    // The codes keep the order of the errors, so comparing the whole vector also shows that there
    // was no further error.
    std::vector<std::int64_t> codes;
    for (const Error& error : operation.errors()) codes.push_back(error.code());
    return codes;
  }

  // The order of these members matters: the defaults file lies in folder_, and residues_ takes the
  // folder, defaults_ and alerts_, so those three must be built first and destroyed after it.
  testing::TemporaryFolder folder_;
  UserDefaults defaults_{folder_.path() / "defaults.json"};
  RecordingReportSink alerts_;
  ResidueLibrary residues_{folder_.path(), defaults_, alerts_};
  // Null until buildRun() has run; the store context owns the object.
  Chromatogram* run_ = nullptr;
  std::vector<FragmentSpectrum*> fragments_;
};

// Follows one conversion through to the stored objects. Of three peptides one qualifies: the
// second has no spectrum and SAMPLER has two values where three are needed. Beta protein, left
// without a marker, gets no set either.
TEST_F(SequenceToMarkerOperationTest, MakesAMarkerPerConfirmedPeptideInASetPerProtein) {
  // PEPTIDEK at 2+: y4 to y8 lie above the precursor. Its spectrum at 0 holds y4, y5 and y6;
  // SAMPLER's at 1 only two of its ions above the precursor.
  buildRun({{"PEPTIDEK", 0.0, {1, 3, 4, 5}}, {"SAMPLER", 1.0, {4, 5}}}, 4);
  DatabaseSearchResult* result = newResult();
  ProteinID* alpha = newProtein(result, "Alpha protein", "P0001");
  ProteinID* beta = newProtein(result, "Beta protein", "P0002");
  // The empty spectrum at 3 comes first but has the smaller ySum.
  PeptideID* confirmed = newPeptide(result, alpha, "PEPTIDEK", {fragments_[0], fragments_[3]});
  // identify() gave a selection to the first spectrum alone. With this one both spectra have
  // exactly one, so the choice between them rests on their ion intensities.
  select(fragments_[3], confirmed->mzValue().value());
  newPeptide(result, alpha, "PEPTIDEK", {});     // no fragment spectrum
  newPeptide(result, beta, "SAMPLER", {fragments_[1]});  // two values are not enough
  // Moves the time away from 0, so the marker's retention time of 0.25 can only have come from the
  // spectrum and not from an unset value or the apex time.
  fragments_[0]->setTime(0.25);
  MolecularMarkerGroup* group = newMarkerGroup();
  auto progress = std::make_shared<RecordingProgressManager>();
  auto operation = conversion(result, group, progress);
  // Both names are known from the settings before the operation runs.
  EXPECT_EQ(operation->markerGroupName(), "Search A");
  EXPECT_EQ(operation->databaseSearchName(), "Search A");
  run(operation);

  EXPECT_TRUE(operation->errors().empty()) << operation->errors().front().description();
  EXPECT_EQ(group->name(), "Search A");
  EXPECT_EQ(group->numberOfMarkers(), 1);
  EXPECT_EQ(group->numberOfMarkerSets(), 1);
  EXPECT_EQ(group->numberOfMarkerFragments(), 3);
  // Asserted, not just expected, because front() follows.
  ASSERT_EQ(group->markerSets().size(), 1u);
  MarkerSet* set = group->markerSets().front();
  EXPECT_EQ(set->name(), "Alpha protein");
  EXPECT_EQ(set->info(), "P0001");
  ASSERT_EQ(set->molecularMarkers().size(), 1u);
  MolecularMarker* marker = set->molecularMarkers().front();
  EXPECT_EQ(marker->molecularMarkerGroup(), group);
  EXPECT_EQ(marker->mzValue(), confirmed->mzValue());
  EXPECT_EQ(marker->charge(), 2);
  EXPECT_EQ(marker->retentionTime(), 0.25);
  EXPECT_EQ(marker->name(), "PEPTIDEK");
  EXPECT_EQ(marker->sequence(), "PEPTIDEK");
  EXPECT_EQ(marker->info(), "Alpha protein");
  EXPECT_EQ(marker->fragmentSpectrum(), fragments_[0]);

  // The theoretical values of y4, y5 and y6, each a fragment with an id of its own.
  const std::vector<double> yIons = yIonsOf("PEPTIDEK");
  MarkerFragmentGroup* fragments = marker->markerFragmentGroup();
  ASSERT_NE(fragments, nullptr);
  // The group holds calculated values, which is why exact comparison works. y2 is in the spectrum
  // too, at position 1, but lies below the precursor and is left out under type 1.
  EXPECT_EQ(fragments->markerFragmentsMZValues(), (std::vector<double>{yIons[3], yIons[4], yIons[5]}));
  // Three fragments with different ids leave three entries in the set; a repeated id would leave
  // fewer.
  std::set<std::string> ids;
  for (const std::shared_ptr<MarkerFragment>& fragment : fragments->fragmentList()) {
    ids.insert(fragment->id().string());
    EXPECT_EQ(fragment->markerFragmentGroupID(), fragments->objectID());
  }
  EXPECT_EQ(ids.size(), 3u);

  // The indicator counts proteins, not markers: Beta protein is counted although nothing came of
  // it. With two proteins no slice reaches a fifth one, so the opening text is the only one.
  EXPECT_EQ(progress->maximumIndicatorValue(), 2);
  EXPECT_EQ(progress->indicatorValue(), 2);
  EXPECT_EQ(infoTexts(*progress), std::vector<std::string>{"Processing proteins"});
  EXPECT_TRUE(closedLast(*progress));
}

TEST_F(SequenceToMarkerOperationTest, TheConversionTypeAndThePrecursorsSurroundingsDecideWhatIsConfirmed) {
  // The spectrum holds y2 and y3, below the precursor, and y4 above it.
  buildRun({{"PEPTIDEK", 0.0, {1, 2, 3}}}, 2);
  DatabaseSearchResult* result = newResult();
  ProteinID* protein = newProtein(result, "Alpha protein", "P0001");
  PeptideID* peptide = newPeptide(result, protein, "PEPTIDEK", {fragments_[0]});
  // This is the one selection that identify() made. The cases move its m/z, while the peptide's
  // own m/z stays as it was.
  PrecursorSelection* selection = fragments_[0]->precursorSelections().front();
  const std::vector<double> yIons = yIonsOf("PEPTIDEK");
  // markers is the expected number of markers and of sets alike, 0 or 1, as there is one protein
  // with one peptide.
  struct TypeCase {
    std::int64_t type;
    double precursorMZ;
    std::size_t markers;
  };
  const double usual = peptide->mzValue().value();
  // A marker needs three confirmed values, so with y2, y3 and y4 in the spectrum the loss of one
  // decides the case. For P = y3 - 0.4 the blanked range is y3 - 0.9 to y3 + 1.1, and for y3 - 1.4
  // it is y3 - 1.9 to y3 + 0.1; both contain y3. For y3 + 0.6 it starts 0.1 above y3, and for y3 -
  // 1.6 it ends 0.1 below, so y3 stays.
  const std::vector<TypeCase> cases{
      {1, usual, 0},                  // only y4 counts
      {3, usual, 0},                  // y3 and y4
      {0, usual, 1},                  // all three
      {0, yIons[2] - 0.4, 0},         // y3 lies within P - 0.5 ... P + 1.5 and is blanked
      {0, yIons[2] - 1.4, 0},
      {0, yIons[2] + 0.6, 1},         // y3 is the nearest point below P - 0.5, and stays
      {0, yIons[2] - 1.6, 1},         // y3 is the nearest point above P + 1.5
  };
  for (const TypeCase& test : cases) {
    // Set before conversion(), whose save carries the new m/z to the store. Each case has its own
    // group, so markers of earlier cases are not counted again.
    selection->setMz(test.precursorMZ);
    MolecularMarkerGroup* group = newMarkerGroup();
    auto operation = conversion(result, group, nullptr, test.type);
    run(operation);
    EXPECT_TRUE(operation->errors().empty());
    EXPECT_EQ(group->molecularMarkers().size(), test.markers) << "type " << test.type << " at " << test.precursorMZ;
    EXPECT_EQ(group->markerSets().size(), test.markers);
  }
}

TEST_F(SequenceToMarkerOperationTest, ASearchGroupWithoutRunsTakesTheModelOfItsResultsRuns) {
  buildRun({{"PEPTIDEK", 0.0, {3, 4, 5}}}, 2);
  DatabaseSearchResult* result = newResult();
  // The join's chromatogram group is empty, so the model can come only from the run of result.
  DatabaseSearchJoin* join = newJoinedSearch(result, {});
  MolecularMarkerGroup* group = newMarkerGroup();
  auto operation = groupConversion(join, group);
  EXPECT_EQ(operation->markerGroupName(), "Joined searches");
  run(operation);

  EXPECT_TRUE(operation->errors().empty());
  EXPECT_EQ(group->name(), "Joined searches");
  ASSERT_EQ(group->markerSets().size(), 1u);
  EXPECT_EQ(group->markerSets().front()->info(), "J0001");
  ASSERT_EQ(group->molecularMarkers().size(), 1u);
  EXPECT_EQ(group->molecularMarkers().front()->info(), "Joined protein");
  EXPECT_EQ(group->numberOfMarkerFragments(), 3);
}

TEST_F(SequenceToMarkerOperationTest, ASearchGroupTakesTheModelOfTheFirstOfItsRunsThatHasOne) {
  buildRun({}, 1, false);
  // The next buildRun() overwrites run_, so the first run is kept here.
  Chromatogram* withoutModel = run_;
  buildRun({{"PEPTIDEK", 0.0, {3, 4, 5}}}, 2);
  Chromatogram* withModel = run_;
  // run_ now points to the second run, so the new result is tied to the run with a model. That
  // matters below: once withModel is taken out of the join's runs, the result's run still has a
  // model, and the conversion reports an error all the same.
  DatabaseSearchJoin* join = newJoinedSearch(newResult(), {withoutModel, withModel});
  MolecularMarkerGroup* group = newMarkerGroup();
  auto operation = groupConversion(join, group);
  run(operation);
  EXPECT_TRUE(operation->errors().empty());
  EXPECT_EQ(group->molecularMarkers().size(), 1u);

  // Runs without a model: the search results' runs are not asked.
  join->chromatogramGroup()->removeChromatogramsObject(withModel);
  MolecularMarkerGroup* untouched = newMarkerGroup();
  auto withoutAnyModel = groupConversion(join, untouched);
  run(withoutAnyModel);
  EXPECT_EQ(errorCodes(*withoutAnyModel),
            std::vector<std::int64_t>{SequenceToMarkerOperation::noFragmentSpectrumModelErrorCode});
  EXPECT_TRUE(untouched->molecularMarkers().empty());
}

TEST_F(SequenceToMarkerOperationTest, SlicesOfAtLeastTenProteinsReportEveryFifthProtein) {
  buildRun({}, 1);
  DatabaseSearchResult* result = newResult();
  // Proteins without peptides are enough here: they are counted as processed but lead to no marker
  // and no set.
  for (int i = 0; i < 25; ++i) newProtein(result, "Protein", "P");
  MolecularMarkerGroup* group = newMarkerGroup();
  auto progress = std::make_shared<RecordingProgressManager>();
  auto operation = conversion(result, group, progress);
  run(operation);

  EXPECT_TRUE(operation->errors().empty());
  // 25 proteins are spread over three slices, 9 being a third of 25 rounded up and 7 the rest,
  // although eight threads are allowed.
  EXPECT_EQ(operation->sliceSizes(), (std::vector<std::size_t>{9, 9, 7}));
  EXPECT_EQ(progress->indicatorValue(), 25);
  const std::vector<std::string> texts = infoTexts(*progress);
  // One opening text and one from each slice. A slice counts its own proteins, and 9, 9 and 7 each
  // pass five once; counted together, 25 proteins would give five reports.
  ASSERT_EQ(texts.size(), 4u);
  EXPECT_EQ(texts.front(), "Processing proteins");
  // The number in a text depends on how far the other slices are, so the pattern leaves it open.
  for (std::size_t i = 1; i < texts.size(); ++i)
    EXPECT_TRUE(std::regex_match(texts[i], std::regex("[0-9]+ proteins of 25 processed"))) << texts[i];
  EXPECT_TRUE(group->markerSets().empty());
  EXPECT_EQ(group->numberOfMarkerSets(), 0);
  // The group is renamed even when no marker was made.
  EXPECT_EQ(group->name(), "Search A");
}

TEST_F(SequenceToMarkerOperationTest, TheMarkersOfEightSlicesAreAllStoredAndCounted) {
  // Eight slices of one batch each reach the operation's context in any order.
  buildRun({{"PEPTIDEK", 0.0, {3, 4, 5}}}, 1);
  DatabaseSearchResult* result = newResult();
  // The spectrum is shared by all 80 peptides and must have a single selection. It is therefore
  // made here once, and newPeptide() gets an empty list so that identify() adds none; the loop
  // then links the spectrum by hand.
  select(fragments_[0], 464.0);
  for (int p = 0; p < 80; ++p) {
    ProteinID* protein = newProtein(result, "Protein " + std::to_string(p), "P");
    PeptideID* peptide = newPeptide(result, protein, "PEPTIDEK", {});
    ASSERT_TRUE(peptide->mutableFragmentSpectrum().insert(fragments_[0]).has_value());
  }
  MolecularMarkerGroup* group = newMarkerGroup();
  auto operation = conversion(result, group);
  // Polling this often lets the operation notice finished slices while others still work.
  operation->setPollPeriod(1ms);
  run(operation);
  EXPECT_TRUE(operation->errors().empty());
  EXPECT_EQ(operation->sliceSizes(), std::vector<std::size_t>(8, 10));
  // 80 proteins with one peptide each give 80 markers in 80 sets, and three y ions apiece make 240
  // fragments. A batch lost or counted twice would change these sums.
  EXPECT_EQ(group->numberOfMarkers(), 80);
  EXPECT_EQ(group->numberOfMarkerSets(), 80);
  EXPECT_EQ(group->numberOfMarkerFragments(), 240);
  EXPECT_EQ(group->molecularMarkers().size(), 80u);
  FetchRequest linked = MolecularMarker::fetchRequest();
  // Counts by the marker's link to its group, whereas the figures above are the group's own
  // counters and its list of markers. A failed count becomes 0 and fails the expectation.
  linked.predicate = Predicate::withFormat("molecularMarkerGroup == %@", {group}).value();
  EXPECT_EQ(context().countForFetchRequest(linked).value_or(0), 80u);
}

TEST_F(SequenceToMarkerOperationTest, BatchesSavedWhileTheMarkersSoFarAreHandedOnAreStoredOnce) {
  // Two slices of 13 batches; more than a thousand objects after 19 batches in all, so that the
  // operation hands its first context on while a slice goes on with batches into the second.
  delegate_.setMaximumNumberOfThreads(2);
  buildRun({{"PEPTIDEK", 0.0, {3, 4, 5}}}, 1);
  DatabaseSearchResult* result = newResult();
  // One selection for the shared spectrum, made once as in the test of eight slices.
  select(fragments_[0], 464.0);
  constexpr int proteins = 500;
  for (int p = 0; p < proteins; ++p) {
    ProteinID* protein = newProtein(result, "Protein " + std::to_string(p), "P");
    PeptideID* peptide = newPeptide(result, protein, "PEPTIDEK", {});
    ASSERT_TRUE(peptide->mutableFragmentSpectrum().insert(fragments_[0]).has_value());
  }
  MolecularMarkerGroup* group = newMarkerGroup();
  // A context apart from the test's own, so that rows can be counted while the conversion is still
  // running.
  const std::unique_ptr<ManagedObjectContext> reader = newStoreOperationContext(context());
  auto storedCount = [&](FetchRequest request) {
    std::size_t count = 0;
    // The count runs inside performAndWait because storedCount is called both from the progress
    // manager during the run and from the test after it.
    EXPECT_TRUE(reader->performAndWait([&] { count = reader->countForFetchRequest(request).value_or(0); }).has_value());
    return count;
  };
  // At 390 of 500 proteins enough objects exist for a hand-on and 110 proteins are still to come.
  // The progress manager waits there until a first marker can be read from the store, which proves
  // that the hand-on happened during the work.
  auto progress = std::make_shared<HoldUntilHandedOnProgress>(
      390.0, [&] { return storedCount(MolecularMarker::fetchRequest()) > 0; });
  auto operation = conversion(result, group, progress);
  run(operation);

  // If this fails, the overlap did not take place and the counts below say nothing about it.
  EXPECT_TRUE(progress->sawHandOn);
  EXPECT_TRUE(operation->errors().empty());
  EXPECT_EQ(group->numberOfMarkers(), proteins);
  EXPECT_EQ(group->numberOfMarkerSets(), proteins);
  EXPECT_EQ(group->numberOfMarkerFragments(), 3 * proteins);
  EXPECT_EQ(group->molecularMarkers().size(), static_cast<std::size_t>(proteins));
  // Counted over the whole store: a batch saved into both contexts would give more than 500 rows,
  // a batch lost between them fewer.
  EXPECT_EQ(storedCount(MolecularMarker::fetchRequest()), static_cast<std::size_t>(proteins));
  EXPECT_EQ(storedCount(MarkerSet::fetchRequest()), static_cast<std::size_t>(proteins));
  EXPECT_EQ(storedCount(MarkerFragmentGroup::fetchRequest()), static_cast<std::size_t>(proteins));
  FetchRequest setsOfGroup = MarkerSet::fetchRequest();
  // The predicate also asks for exactly one marker in the set, so a set stored without its marker,
  // or with two, would lower the count.
  setsOfGroup.predicate = Predicate::withFormat("molecularMarkerGroup == %@ AND molecularMarkers.@count == 1", {group}).value();
  EXPECT_EQ(storedCount(setsOfGroup), static_cast<std::size_t>(proteins));
}

TEST_F(SequenceToMarkerOperationTest, ACancelClosesTheWindowButTheConversionGoesOn) {
  buildRun({{"PEPTIDEK", 0.0, {3, 4, 5}}}, 2);
  DatabaseSearchResult* result = newResult();
  ProteinID* protein = newProtein(result, "Alpha protein", "P0001");
  newPeptide(result, protein, "PEPTIDEK", {fragments_[0]});
  // A second protein leaves work to do after the first step, at which the cancel comes.
  newProtein(result, "Beta protein", "P0002");
  MolecularMarkerGroup* group = newMarkerGroup();
  auto progress = std::make_shared<testing::CancelAtFirstStepProgress>();
  auto operation = conversion(result, group, progress);
  // Set afterwards because the operation is built with the progress manager and so cannot exist
  // before it.
  progress->operation = operation;
  run(operation);

  EXPECT_TRUE(progress->cancelled);
  EXPECT_TRUE(operation->isCancelled());
  // The marker is stored and the group renamed although isCancelled() is true: the cancel does not
  // stop the conversion.
  EXPECT_EQ(group->molecularMarkers().size(), 1u);
  EXPECT_EQ(group->name(), "Search A");
  EXPECT_FALSE(progress->isCancellable());  // the cancel took the window down
}

TEST_F(SequenceToMarkerOperationTest, SkipsPeptidesItCannotConvertAndStopsWithoutAFragmentModel) {
  buildRun({{"PEPTIDEK", 0.0, {3, 4, 5}}, {"PEPTIDEK", 1.0, {3, 4, 5}}}, 2);
  DatabaseSearchResult* result = newResult();
  ProteinID* protein = newProtein(result, "Alpha protein", "P0001");
  newPeptide(result, protein, "PEPTZIDEK", {fragments_[0]});  // Z names no residue
  newPeptide(result, protein, "PEPTIDEK", {fragments_[1]});
  // newPeptide() has already given this spectrum one selection. With two, the peptide is passed
  // over, although its three y ions would be enough.
  select(fragments_[1], 480.0);  // a second precursor selection
  MolecularMarkerGroup* group = newMarkerGroup();
  auto operation = conversion(result, group);
  run(operation);
  // A single code: the unknown residue is reported, while the peptide with two selections is
  // skipped without an error.
  EXPECT_EQ(errorCodes(*operation), std::vector<std::int64_t>{SequenceToMarkerOperation::unknownResidueErrorCode});
  EXPECT_EQ(operation->errors().front().domain(), "Tessivane_Error");
  EXPECT_TRUE(operation->errors().front().message().starts_with(SequenceToMarkerOperation::unknownResidueErrorText));
  EXPECT_TRUE(group->markerSets().empty());

  // Changed in the test's context; the save in conversion() writes it before the operation starts.
  run_->setFragmentSpectrumModel(nullptr);
  MolecularMarkerGroup* untouched = newMarkerGroup();
  auto progress = std::make_shared<RecordingProgressManager>();
  auto withoutModel = conversion(result, untouched, progress);
  run(withoutModel);
  EXPECT_EQ(errorCodes(*withoutModel),
            std::vector<std::int64_t>{SequenceToMarkerOperation::noFragmentSpectrumModelErrorCode});
  EXPECT_EQ(withoutModel->errors().front().message(), SequenceToMarkerOperation::noFragmentSpectrumModelErrorText);
  // The old name shows that the run ended before it touched the group. The progress window is
  // closed in this case too.
  EXPECT_EQ(untouched->name(), "New group");
  EXPECT_TRUE(untouched->markerSets().empty());
  EXPECT_TRUE(closedLast(*progress));
}

TEST_F(SequenceToMarkerOperationTest, AProteinFetchThatFailsIsReportedAndNothingIsMade) {
  buildRun({{"PEPTIDEK", 0.0, {3, 4, 5}}}, 2);
  DatabaseSearchResult* result = newResult();
  ProteinID* protein = newProtein(result, "Alpha protein", "P0001");
  newPeptide(result, protein, "PEPTIDEK", {fragments_[0]});
  MolecularMarkerGroup* group = newMarkerGroup();
  // The reads fail one at a time, in order: those before the fetch of the proteins leave the
  // search without its fragment spectrum model (which ends the run before the group is touched).
  std::shared_ptr<RecordingProgressManager> progress;
  std::shared_ptr<SequenceToMarkerOperation> operation;
  // Asked before the first round as well, when there is no operation yet; the null check lets the
  // loop start.
  const auto fetchFailed = [&] {
    if (operation == nullptr) return false;
    const std::vector<std::int64_t> codes = errorCodes(*operation);
    return std::ranges::find(codes, SequenceToMarkerOperation::proteinFetchErrorCode) != codes.end();
  };
  // Which read fetches the proteins is not fixed here, so the loop tries one after another. Should
  // none of the first ten be the one, the expectation on the error codes fails.
  for (std::size_t read = 0; read < 10 && !fetchFailed(); ++read) {
    progress = std::make_shared<RecordingProgressManager>();
    operation = conversion(result, group, progress);
    // Made after conversion(), so its save is not affected, and gone at the end of the round, so
    // the next one starts with working reads.
    testing::FailingStoreReads failing(*delegate_.persistentStore(), testing::FailingStoreReads::onlyRead(read));
    run(operation);
  }
  // The proteins cannot be fetched: none is processed, and the run ends as usual.
  EXPECT_EQ(errorCodes(*operation), std::vector<std::int64_t>{SequenceToMarkerOperation::proteinFetchErrorCode});
  EXPECT_TRUE(operation->errors().front().message().starts_with(SequenceToMarkerOperation::proteinFetchErrorText));
  // Unlike a missing model, a failed protein fetch still lets the run rename the group.
  EXPECT_EQ(group->name(), "Search A");
  EXPECT_TRUE(group->molecularMarkers().empty());
  EXPECT_TRUE(closedLast(*progress));
}

// Checks what can be tested without a stored run. A marker group ID that belongs to no store is
// enough, because the operations are created but not run.
TEST(SequenceToMarkerOperationRulesTest, RegistrationSettingsPrecursorChargeAndBlanking) {
  testing::TestProcessDelegate delegate;
  const testing::RegisteredRunOperations operations(delegate.services());
  const SequenceToMarkerConversionRequest request{
      .settings = {}, .markerGroupID = testing::unstoredObjectID(), .progressManager = nullptr};
  // The lookup answers null on failure, and the cast below then gives null as well, so one
  // expectation covers both a missing registration and a wrong type.
  const std::shared_ptr<SequenceToMarkerConversion> registered =
      delegate.services().registry<RunOperationRegistry>().sequenceToMarkerConversion(request).value_or(nullptr);
  EXPECT_NE(dynamic_cast<SequenceToMarkerOperation*>(registered.get()), nullptr);

  const SequenceToMarkerOperation operation(delegate.services(), request);
  EXPECT_EQ(operation.typeOfConversion(), 1);
  EXPECT_EQ(operation.relativeIntensityThreshold(), 0.0);
  EXPECT_TRUE(operation.errors().empty());
  // The position in this list is the type number: 0 to 3 use y ions, 4 to 7 add b ions, with the
  // same four limits in the same order. Reordering the list would change what a number stands for.
  EXPECT_EQ(SequenceToMarkerOperation::typesOfConversion(),
            (std::vector<std::string>{"y-ions", "y-ions above the precursor m/z", "y-ions above the precursor m/z + 1",
                                      "y-ions above the precursor m/z - 1", "y- and b-ions",
                                      "y- and b-ions above the precursor m/z",
                                      "y- and b-ions above the precursor m/z + 1",
                                      "y- and b-ions above the precursor m/z - 1"}));

  // The results match 2000 / (m/z - 1), rounded: 2000 / 1000 is 2 and 2000 / 667 is 2.999, so 3.
  // At m/z 1.0 the divisor is 0 and there is no charge; just above it the quotient is huge and the
  // result stays at 100.
  EXPECT_EQ(SequenceToMarkerOperation::precursorChargeOf(2000.0, 1001.0), 2);
  EXPECT_EQ(SequenceToMarkerOperation::precursorChargeOf(2000.0, 668.0), 3);
  EXPECT_EQ(SequenceToMarkerOperation::precursorChargeOf(2000.0, 1.0), std::nullopt);
  EXPECT_EQ(SequenceToMarkerOperation::precursorChargeOf(2000.0, 1.0 + 1e-9), 100);

  struct BlankCase {
    double precursorMZ;
    std::vector<double> intensities;
  };
  // Both ends of the range count. For P = 100.0 it runs from 99.5 to 101.5 and takes in the points
  // exactly there, but not 101.6. For 99.8 it is 99.3 to 101.3 and holds two points, for 99.4 it
  // is 98.9 to 100.9 and holds the first three. 97.0 and 200.0 lie so far out that no point is
  // hit.
  const std::vector<XYPoint> points{{99.0, 1.0}, {99.5, 1.0}, {100.0, 1.0}, {101.5, 1.0}, {101.6, 1.0}};
  // Only points from P - 0.5 to P + 1.5 are set to 0, never the neighbours the bisection meets.
  const std::vector<BlankCase> cases{
      {100.0, {1.0, 0.0, 0.0, 0.0, 1.0}}, {99.8, {1.0, 0.0, 0.0, 1.0, 1.0}}, {99.4, {0.0, 0.0, 0.0, 1.0, 1.0}},
      {97.0, {1.0, 1.0, 1.0, 1.0, 1.0}},  {200.0, {1.0, 1.0, 1.0, 1.0, 1.0}},
  };
  for (const BlankCase& test : cases) {
    // The points are changed in place, so each case works on its own copy.
    std::vector<XYPoint> blanked = points;
    SequenceToMarkerOperation::blankPrecursorSurroundings(blanked, test.precursorMZ);
    std::vector<double> intensities;
    for (const XYPoint& point : blanked) intensities.push_back(point.y);
    EXPECT_EQ(intensities, test.intensities) << test.precursorMZ;
  }
}

}  // namespace
}  // namespace tessivane
