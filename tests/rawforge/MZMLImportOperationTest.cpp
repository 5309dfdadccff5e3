// The import of an mzML file: spectra, fragment spectra and precursor selections as the file holds
// them, the same run from one slice and from many small slices and windows, every real sample file,
// and nothing left behind by a failed import.
#include "rawforge/MZMLImportOperation.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <tuple>
#include <fstream>
#include <functional>
#include <limits>
#include <optional>
#include <map>
#include <mutex>
#include <set>

#include "foundations/ImportMark.h"
#include "foundations/protocols/ImportManager.h"
#include "numerics/spectrum/SpectrumModel.h"
#include "platform/core/Base64.h"
#include "platform/io/Zlib.h"
#include "platform/ops/MainQueue.h"
#include "platform/ops/OperationQueue.h"
#include "platform/store/FetchRequest.h"
#include "platform/store/ManagedObjectContext.h"
#include "platform/store/PersistentStore.h"
#include "rawforge/RawforgeErrors.h"
#include "stored/Chromatogram.h"
#include "stored/FragmentSpectrum.h"
#include "stored/PrecursorSelection.h"
#include "stored/Spectrum.h"
#include "stored/deletion/AbandonedImportRemoval.h"
#include "stored/runs/ChromatogramMapData.h"
#include "support/TemporaryFolder.h"
#include "support/TestData.h"
#include "support/stored/SpectrumStoreFixture.h"
#include "operations/RunOperations.h"
#include "rawforge/FormatImportTestFixture.h"
#include "rawforge/MzMLTestRun.h"

namespace tessivane {
namespace {

using ::testing::HasSubstr;
using testing::ms1;
using testing::ms2;
using testing::MzMLTestPrecursor;
using testing::MzMLTestSpectrum;
using testing::RecordingImportManager;
using testing::reportsInfo;
using testing::StoredSpectrum;

class MZMLImportOperationTest : public testing::FormatImportTestFixture {
protected:
  std::shared_ptr<MZMLImportOperation> import(const std::filesystem::path& file, MZMLImportOperation::Sizes sizes = {},
                                              std::shared_ptr<MZMLImportOperation> operation = nullptr) {
    return importWith<MZMLImportOperation>(file, sizes, std::move(operation));
  }
};

// A run with every kind of spectrum the reader meets: MS1 in 64 bits and zlib, fragments in 32
// bits with one and two precursors, an MS3 spectrum, times in seconds.
std::vector<MzMLTestSpectrum> mixedRun() {
  std::vector<MzMLTestSpectrum> run;
  for (int cycle = 0; cycle < 6; ++cycle) {
    const double t = 60.0 * cycle;
    MzMLTestSpectrum survey = ms1(t);
    survey.zlib = cycle % 2 == 1;
    run.push_back(survey);
    run.push_back(ms2(t + 10, {MzMLTestPrecursor{.mz = 400.0 + cycle}}));
    if (cycle == 2) run.push_back(ms2(t + 20, {MzMLTestPrecursor{.mz = 600.0}, MzMLTestPrecursor{.mz = 700.0}}, true));
    MzMLTestSpectrum ms3 = ms2(t + 30, {MzMLTestPrecursor{.mz = 800.0}});
    ms3.level = 3;
    run.push_back(ms3);
  }
  for (MzMLTestSpectrum& s : run) s.timeUnit = "second";
  return run;
}

TEST_F(MZMLImportOperationTest, StoresSpectraFragmentsAndPrecursorsAsTheFileHoldsThem) {
  const std::vector<MzMLTestSpectrum> written = mixedRun();
  std::shared_ptr<MZMLImportOperation> operation = import(writeFile("mixed.mzML", testing::mzMLTestRun(written)));
  ASSERT_TRUE(importErrors(*operation).empty()) << firstDescription(importErrors(*operation));
  const std::vector<Error> leftOut = errorsOfCode(*operation, RawforgeErrors::spectraLeftOut);
  ASSERT_EQ(leftOut.size(), 1u);
  EXPECT_THAT(leftOut[0].description(), HasSubstr("6 spectra of MS level 3 or more were left out"));
  ASSERT_TRUE(operation->importedChroID().has_value());
  EXPECT_FALSE(operation->isCancelled());

  std::vector<StoredSpectrum> stored = storedSpectra();
  std::vector<const MzMLTestSpectrum*> expected;
  for (const MzMLTestSpectrum& s : written)
    if (s.level <= 2) expected.push_back(&s);
  ASSERT_EQ(stored.size(), expected.size()) << "MS3 spectra are read and dropped";
  EXPECT_EQ(count("PrecursorSelection"), 8u);
  EXPECT_EQ(parallelFragmentation(), true) << "a fragment spectrum with two precursors";
  for (std::size_t i = 0; i < stored.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(stored[i].fragment, expected[i]->level == 2);
    EXPECT_DOUBLE_EQ(stored[i].startX2, expected[i]->time / 60.0) << "seconds become minutes";
    EXPECT_EQ(stored[i].polarity, true);
    EXPECT_EQ(stored[i].centroided, false);
    EXPECT_THAT(stored[i].fileName, ::testing::StartsWith("Spectrum-0-"));
    expectPoints(stored[i], *expected[i]);
    std::vector<double> precursors;
    for (const MzMLTestPrecursor& p : expected[i]->precursors) precursors.push_back(p.mz);
    EXPECT_EQ(stored[i].precursorMZs, precursors);
  }
  // Each spectrum ends where the next stored one starts; the MS3 spectra in between count for nothing.
  EXPECT_DOUBLE_EQ(stored[0].endX2, 10.0 / 60.0);
  EXPECT_DOUBLE_EQ(stored[1].endX2, 60.0 / 60.0);
  // Where the time went, for the benchmark.
  for (ImportPhaseTimes::Phase phase : {ImportPhaseTimes::Phase::xmlParsing, ImportPhaseTimes::Phase::decoding,
                                        ImportPhaseTimes::Phase::files, ImportPhaseTimes::Phase::store,
                                        ImportPhaseTimes::Phase::serializing, ImportPhaseTimes::Phase::map})
    EXPECT_GT(operation->phaseTimes().total(phase).count(), 0.0) << ImportPhaseTimes::name(phase);
  EXPECT_TRUE(operation->phaseTimes().consolidatedRunSaved().has_value());
}

// A file in a Windows code page with bytes outside ASCII in its spectra: the slices read their
// windows without the declaration, in the code page it names.
TEST_F(MZMLImportOperationTest, AFileInAWindowsCodePageIsReadInIt) {
  std::string text = testing::mzMLTestRun(mixedRun());
  const std::string_view declared = "encoding=\"utf-8\"";
  ASSERT_NE(text.find(declared), std::string::npos);
  text.replace(text.find(declared), declared.size(), "encoding=\"windows-1252\"");
  std::size_t spectra = 0;
  for (std::size_t at = text.find("<spectrum "); at != std::string::npos; at = text.find("<spectrum ", at + 1), ++spectra)
    text.insert(at + std::string_view("<spectrum ").size(), "name=\"Prot\xe9ine \x80\" ");
  ASSERT_GT(spectra, 0u);
  std::shared_ptr<MZMLImportOperation> operation = import(writeFile("codepage.mzML", text), {.numberOfSlices = 2});
  ASSERT_TRUE(importErrors(*operation).empty()) << firstDescription(importErrors(*operation));
  EXPECT_TRUE(operation->importedChroID().has_value());
  EXPECT_EQ(storedSpectra().size(), spectra - 6) << "MS3 spectra are read and dropped";
}

// Centroided fragment spectra: a few dozen centroids tens of m/z apart. Their spacing is no m/z grid,
// so the run's fragment model must not be fitted to it: every centroid is stored within half a step
// of the standard 0.01 grid.
TEST_F(MZMLImportOperationTest, CentroidedFragmentSpectraKeepTheirMZValues) {
  std::vector<MzMLTestSpectrum> written;
  for (int cycle = 0; cycle < 20; ++cycle) {
    written.push_back(ms1(1.0 + cycle));
    MzMLTestSpectrum fragment = ms2(1.5 + cycle, {MzMLTestPrecursor{.mz = 500.0 + cycle}}, true);
    fragment.mz.clear();
    fragment.intensity.clear();
    for (int k = 0; k < 30; ++k) {
      fragment.mz.push_back(110.56945292 + 37.3127 * k + 0.0131 * cycle);
      fragment.intensity.push_back(100.0 + 91.0 * ((k * 7 + cycle) % 13));
    }
    written.push_back(fragment);
  }
  auto operation = std::make_shared<MZMLImportOperation>();
  operation->setIsMSMSCentroided(true);
  operation = import(writeFile("centroided.mzML", testing::mzMLTestRun(written)), {}, operation);
  ASSERT_TRUE(importErrors(*operation).empty()) << firstDescription(importErrors(*operation));

  std::vector<StoredSpectrum> stored = storedSpectra();
  std::vector<const MzMLTestSpectrum*> fragments;
  for (const MzMLTestSpectrum& s : written)
    if (s.level == 2) fragments.push_back(&s);
  std::erase_if(stored, [](const StoredSpectrum& s) { return !s.fragment; });
  ASSERT_EQ(stored.size(), fragments.size());
  for (std::size_t i = 0; i < stored.size(); ++i) {
    SCOPED_TRACE(i);
    ASSERT_EQ(stored[i].points.size(), fragments[i]->mz.size());
    for (std::size_t k = 0; k < stored[i].points.size(); ++k)
      EXPECT_NEAR(stored[i].points[k].x, fragments[i]->mz[k], 0.0051);
  }
}

// One slice with the standard window, and eight slices with windows of a few spectra, store the
// same run: the spectra differ only in their file names and in the end times of the spectra that
// end a slice, which come from the text after it in single precision.
TEST_F(MZMLImportOperationTest, ManySmallSlicesStoreTheSameRunAsOne) {
  std::vector<MzMLTestSpectrum> written = mixedRun();
  for (int extra = 0; extra < 12; ++extra) written.push_back(ms1(400.0 + extra * 7.3));
  for (MzMLTestSpectrum& s : written) s.timeUnit = "second";
  const std::filesystem::path file = writeFile("sliced.mzML", testing::mzMLTestRun(written));
  // Both sample the same chunks, so that both determine the same m/z axis model.
  ASSERT_TRUE(importErrors(*import(file, {.chunkBytes = 9000})).empty());
  const std::vector<StoredSpectrum> whole = storedSpectra();

  testing::SpectrumStoreFixture::TearDown();
  SetUp();
  std::shared_ptr<MZMLImportOperation> sliced =
      import(file, {.windowBytes = 3000, .blockBytes = 100, .chunkBytes = 9000, .numberOfSlices = 8});
  ASSERT_TRUE(importErrors(*sliced).empty()) << firstDescription(importErrors(*sliced));
  EXPECT_GT(expectSameRunFromSlices(whole, storedSpectra()), 4u) << "the spectra came from many slices";
}

// A file that cannot be read to its end leaves nothing: no chromatogram, no spectrum, no folder;
// the error says where.
TEST_F(MZMLImportOperationTest, AFailedImportLeavesNothing) {
  std::string text = testing::mzMLTestRun(mixedRun());
  const std::size_t cut = text.find("<binary>", text.size() / 2);
  text.replace(cut, 8, "<binary x=>");
  // The sampling stops before the fault, so that the slices meet it after they have stored spectra.
  std::shared_ptr<MZMLImportOperation> operation = import(
      writeFile("broken.mzML", text),
      {.windowBytes = 4000, .blockBytes = 500, .numberOfSpectraToRead = 2, .numberOfSlices = 3});
  EXPECT_TRUE(operation->isCancelled());
  EXPECT_FALSE(operation->importedChroID().has_value());
  ASSERT_FALSE(operation->errors().empty());
  const std::size_t line = 1 + std::count(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(cut), '\n');
  EXPECT_THAT(operation->errors().front().description(), HasSubstr(fmt::format("broken.mzML: could not be read at line {}", line)));
  expectNothingStored();
}

// A disk that fills up while the run is completed fails the import, and also the removal of what
// it stored: the run's folder keeps its mark, so that the next clean-up (the next import, or the
// application seeing the service end) leaves nothing of it.
TEST_F(MZMLImportOperationTest, AFullDiskLeavesNothingOnceTheStoreTakesWritesAgain) {
  PersistentStore& store = *delegate.persistentStore();
  const auto diskFull = [] { return unexpected(Error::io("database or disk is full")); };
  // The slices insert; the completion updates what they stored, and a removal deletes it.
  store.setSaveCheck([&](const PersistentStore::SaveRequest& request) -> Expected<void> {
    if (request.updates.empty() && request.deletes.empty()) return {};
    return diskFull();
  });
  store.setBatchDeleteCheck([&](std::span<const ManagedObjectID>) -> Expected<void> { return diskFull(); });
  std::shared_ptr<MZMLImportOperation> operation =
      import(writeFile("full.mzML", testing::mzMLTestRun(mixedRun())), {.windowBytes = 3000, .blockBytes = 500});
  EXPECT_TRUE(operation->isCancelled());
  EXPECT_FALSE(operation->errors().empty());
  EXPECT_GT(count(Spectrum::entityName), 0u) << "the disk stays full for the removal too";
  EXPECT_EQ(ImportMark::stateOf(ImportMark::inFolder(inLibrary(lastFolder_))), ImportMark::State::left);

  store.setSaveCheck({});
  store.setBatchDeleteCheck({});
  ManagedObjectContext worker(ManagedObjectContext::ConcurrencyType::privateQueue);
  worker.setPersistentStoreCoordinator(delegate.persistentStoreCoordinator());
  AbandonedImportRemoval::Outcome removed =
      AbandonedImportRemoval::removeLeftovers(worker, library(), AbandonedImportRemoval::UnnamedFolders::keep);
  EXPECT_TRUE(removed.errors.empty()) << removed.errors.front().description();
  EXPECT_EQ(removed.removedRuns, 1);
  expectNothingStored();
}

// A cancellation while the slices run and one while the chromatogram is completed: nothing stays.
TEST_F(MZMLImportOperationTest, ACancelledImportLeavesNothing) {
  const std::pair<std::string_view, std::function<bool(const Value::Dictionary&)>> moments[] = {
      {"a window stored", [](const Value::Dictionary& values) { return values.count("incrementBy") != 0; }},
      {"serialising", [](const Value::Dictionary& values) { return reportsInfo(values, "Serializing spectra"); }},
      {"characterising",
       [](const Value::Dictionary& values) { return reportsInfo(values, "Characterizing the chromatographic separation"); }},
  };
  for (const auto& [moment, cancelWhen] : moments) {
    SCOPED_TRACE(moment);
    testing::SpectrumStoreFixture::TearDown();
    SetUp();
    RecordingImportManager manager;
    auto operation = std::make_shared<MZMLImportOperation>();
    manager.operation = operation.get();
    manager.cancelWhen = cancelWhen;
    operation->setImportManager(&manager);
    const std::filesystem::path file = writeFile("cancelled.mzML", testing::mzMLTestRun(mixedRun()));
    std::shared_ptr<MZMLImportOperation> ran =
        import(file, {.windowBytes = 3000, .blockBytes = 500, .numberOfSlices = 2}, operation);
    EXPECT_TRUE(ran->isCancelled());
    EXPECT_FALSE(ran->importedChroID().has_value());
    EXPECT_EQ(count(Chromatogram::entityName), 0u);
    EXPECT_EQ(count(Spectrum::entityName), 0u) << "the windows saved before the cancellation are deleted too";
    EXPECT_EQ(count("PrecursorSelection"), 0u);
    EXPECT_FALSE(std::filesystem::exists(inLibrary(lastFolder_)));
  }
}

// A run of fragment spectra only gets two MS1 null spectra sharing one file; the second lies at
// the start of the last fragment spectrum, or at 10 minutes when that starts before 1 minute.
TEST_F(MZMLImportOperationTest, ARunOfFragmentSpectraOnlyGetsTwoNullSpectra) {
  const std::pair<std::vector<double>, double> runs[] = {{{0.1, 0.3, 0.5}, 10.0}, {{40.0, 41.0, 42.0}, 42.0}};
  for (const auto& [times, second] : runs) {
    SCOPED_TRACE(second);
    testing::SpectrumStoreFixture::TearDown();
    SetUp();
    std::vector<MzMLTestSpectrum> written;
    for (double time : times) written.push_back(ms2(time, {MzMLTestPrecursor{.mz = 400.0 + time}}));
    std::shared_ptr<MZMLImportOperation> operation = import(writeFile("fragments.mzML", testing::mzMLTestRun(written)));
    ASSERT_TRUE(importErrors(*operation).empty()) << firstDescription(importErrors(*operation));
    ASSERT_TRUE(operation->importedChroID().has_value());
    (void)context().performAndWait([&] {
      context().reset();
      auto* run = dynamic_cast<Chromatogram*>(context().existingObjectWithID(*operation->importedChroID()).value_or(nullptr));
      ASSERT_NE(run, nullptr);
      std::vector<Spectrum*> nulls;
      for (SpectrumSingle* spectrum : run->spectrum()) nulls.push_back(dynamic_cast<Spectrum*>(spectrum));
      ASSERT_EQ(nulls.size(), 2u);
      std::sort(nulls.begin(), nulls.end(), [](Spectrum* a, Spectrum* b) { return a->startX2() < b->startX2(); });
      EXPECT_EQ(nulls[0]->startX2(), 0.0);
      EXPECT_EQ(nulls[0]->endX2(), 0.01);
      EXPECT_EQ(nulls[1]->startX2(), second);
      EXPECT_EQ(nulls[1]->endX2(), second + 0.01);
      EXPECT_EQ(nulls[1]->formerSpectrum(), nulls[0]);
      for (Spectrum* spectrum : nulls) {
        EXPECT_TRUE(spectrum->isPermanent());
        EXPECT_EQ(spectrum->polarity(), true);
        EXPECT_EQ(spectrum->yMax(), 0.0);
        EXPECT_EQ(spectrum->ySum(), 0.0);
        EXPECT_EQ(spectrum->dataArray().size(), 4u);
        EXPECT_EQ(spectrum->dataFileRelativePath(), nulls[0]->dataFileRelativePath()) << "one shared file";
      }
      EXPECT_EQ(std::filesystem::path(nulls[0]->dataFileRelativePath().value_or("")).filename(), "nullSpectrum");
      EXPECT_TRUE(std::filesystem::is_regular_file(inLibrary(nulls[0]->dataFileRelativePath().value_or(""))));
      EXPECT_DOUBLE_EQ(run->duration().value_or(0), second + 0.01);
      EXPECT_DOUBLE_EQ(run->deltaTimeMin().value_or(0), second);
      EXPECT_EQ(run->numberOfSpectra(), 2);
      EXPECT_EQ(run->numberOfFragmentSpectra(), 3);
    });
  }
}

// One MS1 spectrum: imported; only the characterisation of the separation (error 27) and the first
// map (error 30) are given up.
TEST_F(MZMLImportOperationTest, ARunOfOneMS1SpectrumIsImported) {
  std::shared_ptr<MZMLImportOperation> operation = import(writeFile(
      "one.mzML", testing::mzMLTestRun({ms1(1.0), ms2(1.5, {MzMLTestPrecursor{}}), ms2(1.7, {MzMLTestPrecursor{}})})));
  std::vector<std::int64_t> codes;
  for (const Error& error : operation->errors()) codes.push_back(error.code());
  EXPECT_THAT(codes, ::testing::ElementsAre(testing::separationNotCharacterizedCode, testing::firstMapNotMadeCode));
  EXPECT_FALSE(operation->isCancelled());
  ASSERT_TRUE(operation->importedChroID().has_value());
  EXPECT_EQ(count(Chromatogram::entityName), 1u);
  EXPECT_EQ(count(FragmentSpectrum::entityName), 2u);
  EXPECT_EQ(count(Spectrum::entityName), 3u);
}

// Another run in the store, whose spectrum has no end time and whose precursor selection has the
// charge -1: the import of a run touches neither.
struct OtherRun {
  ManagedObjectID spectrum;
  ManagedObjectID selection;
};

// The precursor selections of parallel fragmentation are consolidated: selections of one isolation
// window (m/z and both offsets equal) become the first of them with all their fragment spectra;
// other offsets and other runs stay apart; a selection whose charge is -1 stays.
TEST_F(MZMLImportOperationTest, ConsolidatesThePrecursorsOfParallelFragmentation) {
  std::optional<OtherRun> other;
  (void)context().performAndWait([&] {
    auto* run = *context().insertNewObject<Chromatogram>(Chromatogram::entityName);
    auto* spectrum = *context().insertNewObject<Spectrum>(Spectrum::entityName);
    spectrum->setChromatogramNative(run);
    spectrum->setStartX2(3.0);
    auto* selection = *context().insertNewObject<PrecursorSelection>("PrecursorSelection");
    selection->setChromatogram(run);
    selection->setMz(500.0);
    selection->setSelectionLowerOffset(5.0);
    selection->setSelectionUpperOffset(5.0);
    selection->setCharge(-1);
    ASSERT_TRUE(context().save().has_value());
    other = OtherRun{spectrum->objectID(), selection->objectID()};
  });
  ASSERT_TRUE(other.has_value());

  const MzMLTestPrecursor window{.mz = 500.0, .lowerOffset = 5.0, .upperOffset = 5.0};
  std::vector<MzMLTestSpectrum> written = {
      ms1(60.0),
      ms2(66.0, {MzMLTestPrecursor{.mz = 0.0, .lowerOffset = 0.0, .upperOffset = 0.0}, window}),
      ms2(72.0, {window}),
      ms2(78.0, {window, MzMLTestPrecursor{.mz = 500.0, .lowerOffset = 5.0, .upperOffset = 7.0}}),
      ms1(120.0),
      ms2(126.0, {MzMLTestPrecursor{.mz = 600.0, .charge = -1, .lowerOffset = 5.0, .upperOffset = 5.0}}),
      ms1(180.0),
  };
  for (MzMLTestSpectrum& spectrum : written) spectrum.timeUnit = "second";
  RecordingImportManager manager;
  auto operation = std::make_shared<MZMLImportOperation>();
  operation->setImportManager(&manager);
  import(writeFile("parallel.mzML", testing::mzMLTestRun(written)), {}, operation);
  ASSERT_TRUE(importErrors(*operation).empty()) << firstDescription(importErrors(*operation));
  ASSERT_TRUE(operation->importedChroID().has_value());

  // Each selection of the run as (m/z, upper offset, charge, start times of its fragment spectra).
  using Selection = std::tuple<std::string, double, int, std::vector<double>>;
  std::vector<Selection> selections;
  (void)context().performAndWait([&] {
    context().reset();
    auto* run = dynamic_cast<Chromatogram*>(context().existingObjectWithID(*operation->importedChroID()).value_or(nullptr));
    ASSERT_NE(run, nullptr);
    for (PrecursorSelection* selection : run->precursorSelections()) {
      std::vector<double> times;
      for (FragmentSpectrum* spectrum : selection->fragmentSpectra()) times.push_back(spectrum->startX2().value_or(0) * 60);
      std::sort(times.begin(), times.end());
      selections.emplace_back(fmt::format("{}", selection->mz().value_or(-1.0)),
                              selection->selectionUpperOffset().value_or(0), selection->charge().value_or(0), times);
    }
    auto* otherSpectrum = dynamic_cast<Spectrum*>(context().existingObjectWithID(other->spectrum).value_or(nullptr));
    ASSERT_NE(otherSpectrum, nullptr);
    EXPECT_EQ(otherSpectrum->endX2(), std::nullopt) << "the end times of another run stay";
    EXPECT_TRUE(context().existingObjectWithID(other->selection).has_value()) << "another run's selection stays";
    EXPECT_TRUE(run->mapData().has_value()) << "the first map is made";
  });
  std::sort(selections.begin(), selections.end());
  const std::vector<Selection> expected = {
      {"0", 0.0, 2, {66.0}},
      {"500", 5.0, 2, {66.0, 72.0, 78.0}},
      {"500", 7.0, 2, {78.0}},
      {"600", 5.0, -1, {126.0}},
  };
  EXPECT_EQ(selections, expected);
  EXPECT_EQ(count("PrecursorSelection"), expected.size() + 1);

  // The completion's steps in their order, the consolidation counting what it walks.
  const std::vector<std::string> infos = manager.infos();
  std::vector<std::string> steps;
  for (const std::string& info : infos)
    if (info != "Importing spectra" && (steps.empty() || steps.back() != info)) steps.push_back(info);
  EXPECT_THAT(steps, ::testing::IsSupersetOf({"Serializing spectra", "Serializing fragment spectra",
                                               "Consolidating precursors",
                                               "Characterizing the chromatographic separation"}));
  const auto position = [&](std::string_view text) { return std::find(infos.begin(), infos.end(), text) - infos.begin(); };
  EXPECT_LT(position("Serializing spectra"), position("Serializing fragment spectra"));
  EXPECT_LT(position("Serializing fragment spectra"), position("Consolidating precursors"));
  EXPECT_LT(position("Consolidating precursors"), position("Characterizing the chromatographic separation"));
  bool counted = false;
  for (std::size_t i = 0; i + 1 < manager.reports.size(); ++i)
    if (reportsInfo(manager.reports[i], "Consolidating precursors"))
      counted = manager.reports[i + 1].count("maximumIndicatorValue") != 0 &&
                manager.reports[i + 1].at("maximumIndicatorValue").doubleValue() == 6.0;
  EXPECT_TRUE(counted) << "the consolidation's maximum is the number of selections before it";
}

// A generated twelve-minute run with chromatographic peaks: its separation is characterised into the
// run's spectrum model (a table of peak widths over time) and its first map is made, with no error.
TEST_F(MZMLImportOperationTest, CharacterisesTheSeparationAndMakesTheFirstMap) {
  std::shared_ptr<MZMLImportOperation> operation =
      import(testing::testDataPath("massdata/generated-12min.mzML"), {.numberOfSlices = 4});
  ASSERT_TRUE(operation->errors().empty()) << operation->errors().front().description();
  ASSERT_TRUE(operation->importedChroID().has_value());
  (void)context().performAndWait([&] {
    context().reset();
    auto* run = dynamic_cast<Chromatogram*>(context().existingObjectWithID(*operation->importedChroID()).value_or(nullptr));
    ASSERT_NE(run, nullptr);
    EXPECT_EQ(run->numberOfSpectra(), 405);
    EXPECT_EQ(run->numberOfFragmentSpectra(), 315);
    ASSERT_NE(run->spectrumModel(), nullptr);
    const SplineData& widths = run->spectrumModel()->chromatographicPeakWidthParameters();
    EXPECT_GE(widths.xValues.size(), 2u) << "peak widths over the run's time";
    for (double width : widths.yValues) EXPECT_GT(width, 0.0);
    EXPECT_TRUE(run->mapData().has_value());
  });
}

// A small run whose m/z values lie a million apart imports as any run: its first map spans its
// time and its whole m/z range and holds its intensities.
TEST_F(MZMLImportOperationTest, ARunOfMzValuesAMillionApartGetsItsFirstMap) {
  std::vector<MzMLTestSpectrum> written;
  for (int k = 0; k < 20; ++k) {
    MzMLTestSpectrum spectrum;
    spectrum.time = 1.0 + 0.1 * k;
    for (int i = 0; i < 30; ++i) {
      spectrum.mz.push_back(100.0 + 1e6 * i);
      spectrum.intensity.push_back(100.0 + i + k);
    }
    written.push_back(spectrum);
  }
  std::shared_ptr<MZMLImportOperation> operation = import(writeFile("wide.mzML", testing::mzMLTestRun(written)));
  ASSERT_TRUE(operation->importedChroID().has_value()) << firstDescription(operation->errors());
  EXPECT_THAT(errorsOfCode(*operation, testing::firstMapNotMadeCode), ::testing::IsEmpty());
  (void)context().performAndWait([&] {
    context().reset();
    auto* run = dynamic_cast<Chromatogram*>(context().existingObjectWithID(*operation->importedChroID()).value_or(nullptr));
    ASSERT_NE(run, nullptr);
    ASSERT_TRUE(run->mapData().has_value());
    const ChromatogramMapData map = ChromatogramMapData::fromDictionary(*run->mapData());
    EXPECT_LE(map.xyRange.x, 100.0);
    EXPECT_GE(map.xyRange.x + map.xyRange.width, 100.0 + 29e6);
    EXPECT_LE(map.xyRange.y, 1.0);
    EXPECT_GE(map.xyRange.y + map.xyRange.height, 2.9);
    const float largest = *std::max_element(map.cells.begin(), map.cells.end());
    EXPECT_GE(largest, 100.0f);
    EXPECT_LE(largest, 148.0f);
  });
}

TEST_F(MZMLImportOperationTest, OtherCompressionsAreRefusedNamingTheSpectrum) {
  std::string text = testing::mzMLTestRun({ms1(1.0), ms1(2.0)});
  const std::size_t second = text.find("id=\"scan=2\"");
  const std::size_t compression = text.find("name=\"no compression\"", second);
  text.replace(compression, 21, "name=\"MS-Numpress linear prediction compression\"");
  std::shared_ptr<MZMLImportOperation> operation = import(writeFile("numpress.mzML", text));
  ASSERT_FALSE(operation->errors().empty());
  EXPECT_THAT(operation->errors().front().description(), HasSubstr("MS-Numpress linear prediction compression"));
  EXPECT_FALSE(operation->importedChroID().has_value());
  EXPECT_EQ(count(Spectrum::entityName), 0u);
}

// Arrays that cannot be decoded, do not match or inflate beyond what the spectrum declares, and
// times or m/z values that are not finite or negative, would store a spectrum of substitute points
// or a run at time 0: each refuses the file, naming the spectrum, and nothing of it is stored.
TEST_F(MZMLImportOperationTest, DamagedArraysAndValuesAreRefusedNamingTheSpectrum) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double infinity = std::numeric_limits<double>::infinity();
  // The second spectrum's binary text replaced, or the spectrum changed before it is written.
  const struct {
    const char* what;
    std::optional<std::string> binary;
    std::function<void(MzMLTestSpectrum&)> change;
    const char* said;
  } cases[] = {
      {"base64 that does not decode", "Q===", {}, "base64"},
      {"bytes that do not make whole values", encodeBase64(Data(12, 0x40)), {}, "12 bytes do not make whole values"},
      {"more m/z values than intensities", {}, [](MzMLTestSpectrum& s) { s.mz.push_back(900.0); },
       "67 m/z values but 66 intensities"},
      {"a NaN time", {}, [&](MzMLTestSpectrum& s) { s.time = nan; }, "start time is nan"},
      {"a time of \"inf\", no number", {}, [&](MzMLTestSpectrum& s) { s.time = infinity; }, "start time is nan"},
      {"a negative time", {}, [](MzMLTestSpectrum& s) { s.time = -1.0; }, "start time is -1"},
      {"a negative m/z", {}, [](MzMLTestSpectrum& s) { s.mz[3] = -5.0; }, "m/z value -5 of point 4"},
      {"an infinite m/z", {}, [&](MzMLTestSpectrum& s) { s.mz[0] = infinity; }, "m/z value inf of point 1"},
      {"a NaN intensity", {}, [&](MzMLTestSpectrum& s) { s.intensity[2] = nan; }, "intensity nan of point 3"},
      {"a zlib stream far beyond the 66 values declared", encodeBase64(*deflateZlib(Data(std::size_t{1} << 20, 0))),
       [](MzMLTestSpectrum& s) { s.zlib = true; }, "inflates to more than 4096 bytes"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    testing::SpectrumStoreFixture::TearDown();
    SetUp();
    std::vector<MzMLTestSpectrum> spectra{ms1(1.0), ms1(2.0), ms1(3.0)};
    if (c.change) c.change(spectra[1]);
    std::string text = testing::mzMLTestRun(spectra);
    if (c.binary) {
      const std::size_t start = text.find("<binary>", text.find("id=\"scan=2\"")) + 8;
      text.replace(start, text.find("</binary>", start) - start, *c.binary);
    }
    std::shared_ptr<MZMLImportOperation> operation = import(writeFile("damaged.mzML", text));
    EXPECT_FALSE(operation->importedChroID().has_value());
    ASSERT_FALSE(operation->errors().empty());
    EXPECT_THAT(operation->errors().front().description(),
                ::testing::AllOf(HasSubstr("spectrum \"scan=2\""), HasSubstr(c.said)));
    expectNothingStored();
  }
}

TEST_F(MZMLImportOperationTest, APathThatIsNoRegularFileIsAnError) {
  std::shared_ptr<MZMLImportOperation> operation = import(folder_.path());
  ASSERT_EQ(operation->errors().size(), 1u);
  EXPECT_EQ(operation->errors()[0].code(), RawforgeErrors::fileNotImported);
  EXPECT_FALSE(operation->importedChroID().has_value());
}

// The real sample files: each imports with as many spectra as it holds of MS levels 1 and 2, each
// spectrum with the intensities of its own arrays (summed), or fails with an error that says why
// (a compression that is not read, no spectrum at all).
struct IndependentSpectrum {
  int level = 0;
  double ySum = 0;
};

std::vector<IndependentSpectrum> spectraOfFile(std::string_view text) {
  std::vector<IndependentSpectrum> spectra;
  for (std::size_t at = text.find("<spectrum "); at != std::string_view::npos; at = text.find("<spectrum ", at + 1)) {
    const std::size_t end = text.find("</spectrum>", at);
    const std::string_view element = text.substr(at, end - at);
    IndependentSpectrum spectrum;
    // The value of the parameter element named "ms level", its attributes in any order.
    const std::size_t level = element.find("name=\"ms level\"");
    if (level == std::string_view::npos) continue;
    const std::size_t tagStart = element.rfind('<', level);
    const std::string_view tag = element.substr(tagStart, element.find('>', level) - tagStart);
    const std::size_t value = tag.find(" value=\"");
    spectrum.level = tag[value + 8] - '0';
    // The intensity array: the binaryDataArray that names it.
    for (std::size_t array = element.find("<binaryDataArray"); array != std::string_view::npos;
         array = element.find("<binaryDataArray", array + 1)) {
      const std::string_view body = element.substr(array, element.find("</binaryDataArray>", array) - array);
      if (body.find("\"intensity array\"") == std::string_view::npos) continue;
      const std::size_t open = body.find('>', body.find("<binary")) + 1;
      const std::string_view base64 = body.substr(open, body.find("</binary>") - open);
      Data bytes = decodeBase64(base64, Base64Decoding::ignoreUnknownCharacters).value_or(Data());
      if (body.find("\"zlib compression\"") != std::string_view::npos && !bytes.empty())
        bytes = inflateZlib(bytes, 1 << 28).value_or(Data());
      const bool is64 = body.find("\"64-bit float\"") != std::string_view::npos;
      for (std::size_t i = 0; i + (is64 ? 8 : 4) <= bytes.size(); i += is64 ? 8 : 4) {
        if (is64) {
          double v;
          std::memcpy(&v, bytes.data() + i, 8);
          spectrum.ySum += v;
        } else {
          float v;
          std::memcpy(&v, bytes.data() + i, 4);
          spectrum.ySum += v;
        }
      }
    }
    spectra.push_back(spectrum);
  }
  return spectra;
}

// How a sample file ends: imported with its spectra; imported with two null spectra besides its
// fragment spectra, as a run without MS1 spectra; imported with its one MS1 spectrum, without the
// characterisation of its separation; refused, with the reason, for arrays that cannot be read or
// for want of a spectrum to store (nothing left).
enum class SampleOutcome { imported, nullSpectra, oneMS1Spectrum, refused };
struct ExpectedOutcome {
  SampleOutcome outcome;
  const char* reason = "";
};

TEST_F(MZMLImportOperationTest, EachSampleFileEndsAsItsSpectraMakeItEnd) {
  const std::filesystem::path folder = testing::fixturePath("mzml");
  if (!std::filesystem::is_directory(folder)) GTEST_SKIP() << "no shared sample files here";
  const std::map<std::string, ExpectedOutcome> outcomes = {
      {"FAIMS_test_data.mzML", {SampleOutcome::oneMS1Spectrum}},
      {"IndexedmzMLFile_2_broken.mzML", {SampleOutcome::refused, "the file holds no spectrum"}},
      {"LQSRPAAPPAPGPGQLTLR.mzML", {SampleOutcome::nullSpectra}},
      {"MzMLFile_1.mzML", {SampleOutcome::imported}},
      {"MzMLFile_2_minimal.mzML", {SampleOutcome::refused, "the file holds no spectrum"}},
      {"MzMLFile_4_indexed.mzML", {SampleOutcome::imported}},
      {"MzMLFile_6_compressed.mzML", {SampleOutcome::imported}},
      {"MzMLFile_6_uncompressed.mzML", {SampleOutcome::imported}},
      {"PeakPickerHiRes_orbitrap.mzML", {SampleOutcome::imported}},
      {"Single_MS2_profileMode.mzML", {SampleOutcome::nullSpectra}},
      {"dta_example.mzML", {SampleOutcome::nullSpectra}},
      {"empty.mzML", {SampleOutcome::refused, "empty.mzML"}},
      {"empty_spec.mzML", {SampleOutcome::refused, "none of its spectra holds a data point"}},
      {"example.mzML", {SampleOutcome::imported}},
      {"mini.chrom.mzML", {SampleOutcome::refused, "chromatograms only"}},
      {"mini_numpress.chrom.mzML", {SampleOutcome::refused, "chromatograms only"}},
      {"one_scan.mzML", {SampleOutcome::oneMS1Spectrum}},
      {"peakpicker_tutorial_2.mzML", {SampleOutcome::oneMS1Spectrum}},
      {"test.mzML", {SampleOutcome::imported}},
      {"three_test_scans.mzML", {SampleOutcome::oneMS1Spectrum}},
      {"tiny.pwiz.1.1.mzML", {SampleOutcome::imported}},
  };
  std::vector<std::filesystem::path> files;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) files.push_back(entry.path());
  std::sort(files.begin(), files.end());
  for (const std::filesystem::path& file : files) {
    SCOPED_TRACE(file.filename().string());
    const auto outcome = outcomes.find(file.filename().string());
    ASSERT_NE(outcome, outcomes.end()) << "a sample file the table does not list";
    testing::SpectrumStoreFixture::TearDown();
    SetUp();
    std::ifstream in(file, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<IndependentSpectrum> expected = spectraOfFile(text);
    std::erase_if(expected, [](const IndependentSpectrum& s) { return s.level != 1 && s.level != 2; });
    std::shared_ptr<MZMLImportOperation> operation = import(file, {.windowBytes = 20000, .blockBytes = 4000, .numberOfSlices = 3});
    // Some small runs make no first map (one spectrum, or a fill that finds nothing): the reply
    // says so, and the run is imported.
    std::vector<Error> errors = importErrors(*operation);
    std::erase_if(errors, [](const Error& error) { return error.code() == testing::firstMapNotMadeCode; });
    if (outcome->second.outcome == SampleOutcome::refused) {
      ASSERT_FALSE(errors.empty());
      EXPECT_THAT(errors.front().description(), HasSubstr(outcome->second.reason));
      EXPECT_FALSE(operation->importedChroID().has_value());
      EXPECT_EQ(count(Chromatogram::entityName), 0u);
      EXPECT_EQ(count(Spectrum::entityName), 0u);
      EXPECT_EQ(count("PrecursorSelection"), 0u);
      // A file refused before its run was made leaves no file in the folder of the request (which
      // the import request removes).
      if (std::filesystem::exists(inLibrary(lastFolder_))) {
        for (const auto& entry : std::filesystem::recursive_directory_iterator(inLibrary(lastFolder_))) {
          EXPECT_FALSE(entry.is_regular_file()) << entry.path();
        }
      }
      continue;
    }
    ASSERT_TRUE(errors.empty()) << firstDescription(errors);
    ASSERT_TRUE(operation->importedChroID().has_value());
    const std::size_t fragments = static_cast<std::size_t>(
        std::count_if(expected.begin(), expected.end(), [](const IndependentSpectrum& s) { return s.level == 2; }));
    EXPECT_EQ(count(FragmentSpectrum::entityName), fragments);
    if (outcome->second.outcome == SampleOutcome::nullSpectra) {
      ASSERT_EQ(expected.size(), fragments) << "only a run without MS1 spectra gets null spectra";
      EXPECT_EQ(count(Spectrum::entityName), fragments + 2);
      continue;
    }
    ASSERT_GE(expected.size(), fragments + (outcome->second.outcome == SampleOutcome::oneMS1Spectrum ? 1 : 2));
    EXPECT_EQ(count(Spectrum::entityName), expected.size());
    std::vector<double> storedSums;
    (void)context().performAndWait([&] {
      Expected<ObjectList> found = context().executeFetchRequest(FetchRequest{.entityName = std::string(Spectrum::entityName)});
      for (ManagedObject* object : found.value_or(ObjectList())) {
        double sum = 0;
        for (const XYPoint& point : static_cast<Spectrum*>(object)->dataArray()) sum += point.y;
        storedSums.push_back(sum);
      }
    });
    // Spectra without intensities are stored with null points; the others are compared.
    std::vector<double> fileSums;
    for (const IndependentSpectrum& s : expected)
      if (s.ySum != 0) fileSums.push_back(s.ySum);
    std::sort(storedSums.begin(), storedSums.end());
    std::sort(fileSums.begin(), fileSums.end());
    ASSERT_GE(storedSums.size(), fileSums.size());
    storedSums.erase(storedSums.begin(), storedSums.end() - static_cast<std::ptrdiff_t>(fileSums.size()));
    for (std::size_t i = 0; i < fileSums.size(); ++i)
      EXPECT_NEAR(storedSums[i], fileSums[i], 1e-4 * std::max(1.0, std::abs(fileSums[i]))) << i;
  }
}

}  // namespace
}  // namespace tessivane
