// Whole runs leave as one streamed ruvXML file and come back, read element by element, with every
// spectrum, fragment spectrum and precursor selection and their points: runs imported from mzML and
// awkward runs built in the store (no spectra, MS1 or fragment spectra only, a name outside ASCII, a
// spectrum without points, a selection shared by two fragment spectra). Also the file's layout, the
// export order of the IDs, the names of the points files read back, a cancel, a file that cannot be
// made and a write that fails.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <atomic>
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <mutex>
#include <set>
#include <tuple>

#include <fmt/format.h>

#include "SpectrumExchangeTestSupport.h"
#include "foundations/ImportObjectContext.h"
#include "foundations/ProgressWindowOnMainThread.h"
#include "platform/ops/BlockOperation.h"
#include "platform/ops/OperationQueue.h"
#include "platform/ops/MainQueue.h"
#include "platform/ops/Operation.h"
#include "platform/store/ManagedObjectModel.h"
#include "platform/progress/RecordingProgressManager.h"
#include "rawforge/MZMLImportOperation.h"
#include "stored/Chromatogram.h"
#include "stored/FragmentSpectrum.h"
#include "stored/PrecursorSelection.h"
#include "support/TestData.h"
#include "exchange/AcquiredSpectrumFileName.h"
#include "exchange/ChromatogramExportOperation.h"
#include "exchange/ChromatogramRuvXMLExport.h"
#include "exchange/ExchangeRegistry.h"
#include "exchange/ImportedSpectrumCounter.h"
#include "exchange/XMLExportOperation.h"

namespace tessivane {
namespace {

// The operation of a run file's import as the spectrum readers see it: it counts.
class CountingRunImport final : public Operation, public ImportedSpectrumCounter {
public:
  void countImportedSpectrum() override { ++spectra; }
  void countImportedFragmentSpectrum() override { ++fragmentSpectra; }
  // Atomic, so that they may be raised on another thread than the one that reads them.
  std::atomic<std::int64_t> spectra{0};
  std::atomic<std::int64_t> fragmentSpectra{0};

protected:
  // The object is handed to XMLImporter and not put in a queue, so there is no work to do here.
  void main() override {}
};

// A progress window whose user presses Cancel as soon as it is shown.
class CancellingProgressWindow final : public ProgressManager {
protected:
  void present(const ProgressUpdate&, const ProgressState&) override {}
  // The update may be null, so that is tested first. Cancelling from the show update itself spares
  // the test any timing.
  void presented(const ProgressUpdate* update) override {
    if (update != nullptr && update->kind == ProgressUpdate::Kind::show) cancel();
  }
};

// The defaulted comparison orders by m/z first and then field by field, an absent charge before a
// charge of 0. Selections of a spectrum come in no fixed order, so spectraOf sorts them with it,
// and equality compares all fields exactly.
struct ReadPrecursor {
  double mz = 0;
  std::optional<std::int32_t> charge;
  double intensity = 0;
  double lower = 0;
  double upper = 0;
  friend auto operator<=>(const ReadPrecursor&, const ReadPrecursor&) = default;
};

// Plain values copied out of a stored spectrum, so spectra of two contexts can be compared. There
// is no equality operator: intensities need a tolerance, and fileName is left out of the
// comparison since reading names the points files anew, so expectSameSpectra goes through the
// fields.
struct ReadSpectrum {
  bool fragment = false;
  double startX2 = 0;
  std::optional<std::string> name;
  std::vector<XYPoint> points;
  std::vector<ReadPrecursor> precursors;
  std::string fileName;
};

struct ExportResult {
  // Stays false when the export never started or its completion has not run; the outcome holds its
  // defaults then.
  bool finished = false;
  ChromatogramRuvXMLExportOutcome outcome;
};

// Fixture for the way out and back: runs are built or imported in the main context, exportRun
// writes them, readRunFile reads the file into a second store, and spectraOf brings both sides
// into a form that expectSameSpectra can compare. Progress windows are recorded, so tests can look
// at them after the export is done.
class ChromatogramRuvXMLExportTest : public testing::SpectrumExchangeTestFixture {
protected:
  void SetUp() override {
    testing::SpectrumExchangeTestFixture::SetUp();
    // Every window this factory makes is handed out and kept in windows_ too, so its updates can
    // be read after the export has let go of it. The lock is there because windows may be made off
    // the test's thread.
    setProgressWindowFactory(delegate.services(), [this] {
      auto window = std::make_shared<RecordingProgressManager>();
      std::lock_guard lock(windowsMutex_);
      windows_.push_back(window);
      return window;
    });
  }
  void TearDown() override {
    // Puts the usual reading of a run back for the next test, should a test have ended with the
    // one from readRunFile in place.
    registerChromatogramExchange(delegate.services().registry<ExchangeRegistry>());
    testing::SpectrumExchangeTestFixture::TearDown();
  }

  Chromatogram* importedRun(std::string_view fixture) {
    std::shared_ptr<MZMLImportOperation> operation =
        importWith<MZMLImportOperation>(testing::fixturePath(std::string("mzml/") + std::string(fixture)));
    EXPECT_TRUE(importErrors(*operation).empty()) << firstDescription(importErrors(*operation));
    std::optional<ManagedObjectID> id = operation->importedChroID();
    if (!id) return nullptr;
    Expected<ManagedObject*> found = context().existingObjectWithID(*id);
    return found ? dynamic_cast<Chromatogram*>(*found) : nullptr;
  }

  // A run of the main context with a data folder, its spectra on a grid of 0.001.
  Chromatogram* newRun(std::optional<std::string> name) {
    auto* run = *context().insertNewObject<Chromatogram>("Chromatogram");
    run->setChromatogramName(std::move(name));
    run->setDataFolderRelativePath(library().createDataFolderForChromatogramWithBaseName("built").value_or(""));
    run->setSpectrumModel(linearGrid(0.0, 0.001));
    run->setFragmentSpectrumModel(linearGrid(0.0, 0.001));
    return run;
  }

  // Points may be empty: the spectrum then has a time and a polarity but no points file.
  Spectrum* newSpectrum(Chromatogram* run, double start, const std::vector<XYPoint>& points) {
    auto* spectrum = *context().insertNewObject<Spectrum>("Spectrum");
    spectrum->setChromatogramNative(run);
    setTimeAndPoints(spectrum, run, start, points);
    return spectrum;
  }

  // The points depend on the start time, with an m/z of 151.5 and an intensity of 21.5 at 1.5, so
  // fragment spectra mixed up on the way back would differ. A selection may be passed to more than
  // one fragment spectrum; it is then shared, not copied.
  FragmentSpectrum* newFragment(Chromatogram* run, double start, const std::vector<PrecursorSelection*>& selections) {
    auto* fragment = *context().insertNewObject<FragmentSpectrum>("FragmentSpectrum");
    fragment->setPrecursorChromatogram(run);
    for (PrecursorSelection* selection : selections) EXPECT_TRUE(fragment->mutablePrecursorSelections().insert(selection).has_value());
    setTimeAndPoints(fragment, run, start, {{150.0 + start, 10.0}, {250.5, 20.0 + start}});
    return fragment;
  }

  PrecursorSelection* newSelection(Chromatogram* run, double mz, std::optional<std::int32_t> charge) {
    auto* selection = *context().insertNewObject<PrecursorSelection>("PrecursorSelection");
    selection->setChromatogram(run);
    selection->setMz(mz);
    selection->setCharge(charge);
    // Derived from the m/z, 4505 for 450.5, so a value that ends up at another selection is
    // noticed. The two offsets below differ, so swapped bounds would show as well.
    selection->setIntensity(mz * 10);
    selection->setSelectionLowerOffset(0.5);
    selection->setSelectionUpperOffset(0.75);
    return selection;
  }

  void setTimeAndPoints(Spectrum* spectrum, Chromatogram* run, double start, const std::vector<XYPoint>& points) {
    spectrum->setStartX2(start);
    spectrum->setEndX2(start);
    spectrum->setPolarity(true);
    if (points.empty()) return;
    const std::string folder = library().relativePathForSpectrumFolderOfChromatogram(*run, true).value_or("");
    ASSERT_TRUE(spectrum->importDataPointsDataToRelativeFilePath(points, folder + "/s" + std::to_string(++files_)).has_value());
  }

  // Exports on the main thread and serves the main queue until the completion has run.
  ExportResult exportRun(Chromatogram& run, const std::filesystem::path& file, std::int64_t threads = 3) {
    // Held by the completion as well as by this call: should the wait below run out, a completion
    // that arrives later still has somewhere to write.
    auto result = std::make_shared<ExportResult>();
    Expected<void> started = exportAsRuvXML(run, file, {.threads = threads, .finished = [result](const auto& outcome) {
                                                         result->outcome = outcome;
                                                         result->finished = true;
                                                       }});
    EXPECT_TRUE(started.has_value()) << (started ? "" : started.error().description());
    if (!started) return *result;
    // The completion arrives through the main queue, which this thread has to serve; a blocking
    // wait would never see it.
    EXPECT_TRUE(MainQueue::shared().runUntil([&] { return result->finished; }, std::chrono::minutes(5)));
    return *result;
  }

  // Reads the file into the second store, element by element: standing in for the run element's
  // reading of a range, the spectrum elements inside it become the run's spectra.
  // Answers the run read, null when the file could not be read.
  Chromatogram* readRunFile(const std::filesystem::path& file, CountingRunImport* counter = nullptr) {
    // The second store keeps the runs of earlier calls, so the run just read is found as the one
    // that was not there before.
    const std::vector<Chromatogram*> before = secondRuns();
    // Replaces the registered reading of a run for this parse. Spectrum elements link through
    // chromatogramNative and fragment spectra through precursorChromatogram, the same relations
    // spectraOf later filters by.
    delegate.services().registry<ExchangeRegistry>().registerEntity(
        "Chromatogram",
        ExchangeEntity{.ruvXMLReading = RuvXMLEntityReading{
                           .childElements = {{"Spectrum", "Spectrum", linkChildToOne("chromatogramNative")},
                                             {"FragmentSpectrum", "FragmentSpectrum", linkChildToOne("precursorChromatogram")}}}});
    ManagedObjectContext fileContext(ManagedObjectContext::ConcurrencyType::privateQueue);
    fileContext.setParentContext(&secondContext());
    XMLImporter importer(file, fileContext);
    importer.setImportOperation(counter);
    Expected<void> parsed = importer.parse();
    // Put back before the outcome is looked at, so that a failed parse, too, leaves the registry
    // as the next export or import needs it.
    registerChromatogramExchange(delegate.services().registry<ExchangeRegistry>());
    EXPECT_TRUE(parsed.has_value()) << (parsed ? "" : parsed.error().description());
    if (!parsed) return nullptr;
    for (Chromatogram* run : secondRuns())
      if (std::find(before.begin(), before.end(), run) == before.end()) return run;
    return nullptr;
  }

  static std::vector<ReadSpectrum> spectraOf(ManagedObjectContext& context, Chromatogram& run) {
    std::vector<ReadSpectrum> spectra;
    for (const auto& [entity, key] : {std::pair{Spectrum::entityName, "chromatogramNative"},
                                      std::pair{FragmentSpectrum::entityName, "precursorChromatogram"}}) {
      // Without subentities, so the fetch of Spectrum does not bring fragment spectra along; these
      // have a fetch of their own with their own link to the run.
      FetchRequest request{.entityName = std::string(entity), .includesSubentities = false};
      request.predicate = Predicate::withFormat(std::string(key) + " == %@", {run.objectID()}).value();
      for (ManagedObject* object : context.executeFetchRequest(request).value_or(ObjectList{})) {
        auto* spectrum = static_cast<Spectrum*>(object);
        // A start time of -1 stands for none. Of the points file the bare name is kept, since the
        // folder belongs to the run.
        ReadSpectrum read{entity == FragmentSpectrum::entityName, spectrum->startX2().value_or(-1), spectrum->spectrumName(),
                          spectrum->dataArray(), {},
                          std::filesystem::path(spectrum->dataFileRelativePath().value_or("")).filename().string()};
        if (auto* fragment = dynamic_cast<FragmentSpectrum*>(spectrum)) {
          for (PrecursorSelection* selection : fragment->precursorSelections()) {
            EXPECT_EQ(selection->chromatogram(), &run);
            read.precursors.push_back({selection->mz().value_or(0), selection->charge(), selection->intensity().value_or(0),
                                       selection->selectionLowerOffset().value_or(0),
                                       selection->selectionUpperOffset().value_or(0)});
          }
          std::sort(read.precursors.begin(), read.precursors.end());
        }
        spectra.push_back(std::move(read));
      }
    }
    std::sort(spectra.begin(), spectra.end(), [](const ReadSpectrum& a, const ReadSpectrum& b) {
      // Start time first, MS1 before fragment at an equal time, as false sorts before true. Two
      // spectra of one kind with the same time would come in no fixed order, so the built runs
      // give each kind distinct times.
      return std::tie(a.startX2, a.fragment) < std::tie(b.startX2, b.fragment);
    });
    return spectra;
  }

  // The runs read into the second store.
  std::vector<Chromatogram*> secondRuns() {
    std::vector<Chromatogram*> runs;
    for (ManagedObject* object : secondContext().executeFetchRequest({.entityName = "Chromatogram"}).value_or(ObjectList{}))
      runs.push_back(static_cast<Chromatogram*>(object));
    return runs;
  }

  // Points as the data points file keeps them: the same m/z, the intensity within single precision.
  static void expectSameSpectra(const std::vector<ReadSpectrum>& read, const std::vector<ReadSpectrum>& written) {
    ASSERT_EQ(read.size(), written.size());
    for (std::size_t i = 0; i < written.size(); ++i) {
      SCOPED_TRACE(i);
      EXPECT_EQ(read[i].fragment, written[i].fragment);
      EXPECT_EQ(read[i].startX2, written[i].startX2);
      EXPECT_EQ(read[i].name, written[i].name);
      EXPECT_EQ(read[i].precursors, written[i].precursors);
      ASSERT_EQ(read[i].points.size(), written[i].points.size());
      for (std::size_t p = 0; p < written[i].points.size(); ++p) {
        // The m/z has to come back exactly, while the intensity may differ in proportion to its
        // size: 70.5 by about 0.000025, and 0 not at all.
        EXPECT_EQ(read[i].points[p].x, written[i].points[p].x);
        EXPECT_NEAR(read[i].points[p].y, written[i].points[p].y, std::fabs(written[i].points[p].y) * 3.6e-7);
      }
    }
  }

  static std::string xmllintComplaints(const std::filesystem::path& file) {
    // Without a schema xmllint checks that the file is well formed, nothing more. The quotes carry
    // names with a blank, such as "MS1 only.ruvXML", through the shell. A missing xmllint also
    // gives a status other than 0 and reads as a rejection.
    const std::string command = "xmllint --noout '" + file.string() + "' 2>/dev/null";
    return std::system(command.c_str()) == 0 ? std::string() : "xmllint rejects " + file.string();
  }

  std::vector<std::shared_ptr<RecordingProgressManager>> windows() {
    std::lock_guard lock(windowsMutex_);
    return windows_;
  }

  std::vector<Report> reports() { return delegate.recordingSink().reports(); }

  int files_ = 0;
  std::mutex windowsMutex_;
  std::vector<std::shared_ptr<RecordingProgressManager>> windows_;
};

TEST_F(ChromatogramRuvXMLExportTest, RunsImportedFromMzMLComeBackWhole) {
  for (std::string_view fixture : {"tiny.pwiz.1.1.mzML", "MzMLFile_1.mzML", "dta_example.mzML"}) {
    SCOPED_TRACE(fixture);
    Chromatogram* run = importedRun(fixture);
    ASSERT_NE(run, nullptr);
    ASSERT_TRUE(context().save().has_value());
    // Values are copied before the export, so the comparison is with the run as it went in.
    const std::vector<ReadSpectrum> written = spectraOf(context(), *run);
    ASSERT_FALSE(written.empty());

    const std::filesystem::path file = path(std::string(fixture) + ".ruvXML");
    const ExportResult result = exportRun(*run, file, 2);
    ASSERT_TRUE(result.finished);
    EXPECT_TRUE(result.outcome.written);
    // The call to front is evaluated when the check fails, and a failed check means the list is
    // not empty.
    EXPECT_TRUE(result.outcome.errors.empty()) << result.outcome.errors.front().description();
    const auto fragments = std::count_if(written.begin(), written.end(), [](const ReadSpectrum& s) { return s.fragment; });
    EXPECT_EQ(result.outcome.fragmentSpectra, fragments);
    EXPECT_EQ(result.outcome.spectra, static_cast<std::int64_t>(written.size()) - fragments);
    EXPECT_EQ(xmllintComplaints(file), "");

    auto counter = std::make_shared<CountingRunImport>();
    Chromatogram* readRun = readRunFile(file, counter.get());
    ASSERT_NE(readRun, nullptr);
    EXPECT_EQ(readRun->chromatogramName(), run->chromatogramName());
    // A run that is read gets a data folder of its own; the folder of the exported run belongs to
    // the first library.
    EXPECT_NE(readRun->dataFolderRelativePath(), run->dataFolderRelativePath());
    const std::vector<ReadSpectrum> readBack = spectraOf(secondContext(), *readRun);
    expectSameSpectra(readBack, written);
    for (const ReadSpectrum& spectrum : readBack) EXPECT_EQ(spectrum.fileName.rfind("spectrum-", 0), 0u) << spectrum.fileName;
    EXPECT_EQ(counter->spectra.load(), result.outcome.spectra);
    EXPECT_EQ(counter->fragmentSpectra.load(), result.outcome.fragmentSpectra);
  }
}

TEST_F(ChromatogramRuvXMLExportTest, TheFileIsTheHeadTheElementsAndTheExactTail) {
  Chromatogram* run = newRun("Läufer α/β");
  newSpectrum(run, 0.5, {{100.0, 5.0}, {200.25, 70.5}});
  newFragment(run, 0.75, {newSelection(run, 450.5, 2)});
  ASSERT_TRUE(context().save().has_value());

  const std::filesystem::path file = path("layout.ruvXML");
  const ExportResult result = exportRun(*run, file);
  ASSERT_TRUE(result.outcome.written);
  const std::string text = fileText(file);
  EXPECT_EQ(text.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<ruvXML documentType=\"Tessivane XML\">\n"
                       "    <Chromatogram",
                       0),
            0u)
      << text.substr(0, 200);
  EXPECT_NE(text.find("<chromatogramName>Läufer α/β</chromatogramName>"), std::string::npos);
  EXPECT_NE(text.find("<dataFolderRelativePath></dataFolderRelativePath>\n"), std::string::npos);
  // Either kind may come last, since the two spectra are exported in slices by several threads.
  // What follows the last element is fixed to the character, with no line break at the end.
  EXPECT_TRUE(text.ends_with("</Spectrum>    </Chromatogram>\n</ruvXML>") ||
              text.ends_with("</FragmentSpectrum>    </Chromatogram>\n</ruvXML>"))
      << text.substr(text.size() - 100);
  // A kind that is missing gives npos, the largest value, so min still finds the first spectrum
  // element. The run's own fields have to stand before it.
  const std::size_t firstBody = std::min(text.find("<Spectrum"), text.find("<FragmentSpectrum"));
  int dataFilePaths = 0;
  // Opening and closing tag have 22 and 23 characters, together the 45 that are compared, so any
  // path between them fails the check. The counter is raised in the loop head, once for each
  // element found.
  for (std::size_t at = text.find("<dataFileRelativePath>"); at != std::string::npos;
       at = text.find("<dataFileRelativePath>", at + 1), ++dataFilePaths)
    EXPECT_EQ(text.compare(at, 45, "<dataFileRelativePath></dataFileRelativePath>"), 0) << "no path of this library travels";
  EXPECT_EQ(dataFilePaths, 2);
  EXPECT_LT(text.find("</dataFolderRelativePath>"), firstBody);
  EXPECT_NE(text.find("<precursors>\n        <PrecursorSelection "), std::string::npos);
  EXPECT_EQ(xmllintComplaints(file), "");

  std::vector<std::shared_ptr<RecordingProgressManager>> made = windows();
  ASSERT_EQ(made.size(), 1u);
  EXPECT_EQ(made[0]->state().messageText, "Exporting chromatogram \"Läufer α/β\"");
  EXPECT_TRUE(delegate.terminationActivityCounter().isIdle());
}

TEST_F(ChromatogramRuvXMLExportTest, AwkwardRunsComeBackAsTheyWere) {
  struct Case {
    std::string name;
    int spectra;
    int fragments;
  };
  for (const Case& awkward : {Case{"empty", 0, 0}, Case{"MS1 only", 3, 0}, Case{"fragments only", 0, 4}, Case{"both", 2, 2}}) {
    SCOPED_TRACE(awkward.name);
    {
      std::lock_guard lock(windowsMutex_);
      windows_.clear();
    }
    Chromatogram* run = newRun(awkward.name);
    for (int i = 0; i < awkward.spectra; ++i) newSpectrum(run, 1.0 + i, {{100.0 + i, 5.0}, {200.25, 70.5 + i}});
    // One more than the case says: "MS1 only" ends with four spectra, the last without points.
    if (awkward.spectra > 0) newSpectrum(run, 9.0, {})->setSpectrumName("no points");
    PrecursorSelection* shared = newSelection(run, 600.25, std::nullopt);
    for (int i = 0; i < awkward.fragments; ++i) {
      // Fragments 0 and 2 take the shared selection, fragment 1 three of its own with charges 2, 3
      // and 0, fragment 3 none.
      std::vector<PrecursorSelection*> selections{shared};  // the first and the third share one
      if (i == 1) selections = {newSelection(run, 500.5, 2), newSelection(run, 700.125, 3), newSelection(run, 800.0, 0)};
      if (i == 3) selections.clear();
      newFragment(run, 1.5 + i, selections);
    }
    ASSERT_TRUE(context().save().has_value());
    const std::vector<ReadSpectrum> written = spectraOf(context(), *run);

    const std::filesystem::path file = path(awkward.name + ".ruvXML");
    const ExportResult result = exportRun(*run, file);
    ASSERT_TRUE(result.outcome.written);
    EXPECT_TRUE(result.outcome.errors.empty()) << result.outcome.errors.front().description();
    EXPECT_EQ(xmllintComplaints(file), "");
    // A run without spectra may have a progress window made for it, but none may be shown.
    if (awkward.spectra + awkward.fragments == 0) {
      for (const auto& window : windows())
        for (const ProgressUpdate& update : window->updates()) EXPECT_NE(update.kind, ProgressUpdate::Kind::show);
      EXPECT_EQ(fileText(file).find("<Spectrum"), std::string::npos);
    }

    Chromatogram* readRun = readRunFile(file);
    ASSERT_NE(readRun, nullptr);
    EXPECT_EQ(readRun->chromatogramName(), awkward.name);
    std::vector<ReadSpectrum> readBack = spectraOf(secondContext(), *readRun);
    expectSameSpectra(readBack, written);
    std::set<PrecursorSelection*> selections;
    for (PrecursorSelection* selection : readRun->precursorSelections()) selections.insert(selection);
    // Worked out from the loop above: with four fragment spectra 1 + 3 + 1 + 0 = 5, with two 1 + 3
    // = 4. With none it is 0, as the shared selection then hangs on no fragment spectrum and does
    // not travel.
    const std::size_t expectedSelections = awkward.fragments == 0 ? 0 : awkward.fragments == 2 ? 4 : 5;
    EXPECT_EQ(selections.size(), expectedSelections) << "a shared selection comes back once for each fragment spectrum";
  }
}

// One slice of two batches: a report after the 200th spectrum of the first batch, none in the
// second (100 spectra); the totals count every spectrum.
TEST_F(ChromatogramRuvXMLExportTest, ProgressIsReportedEvery200SpectraOfABatch) {
  Chromatogram* run = newRun("progress");
  // One thread gives one slice, which starts with all 150 fragment spectra. The 200th spectrum is
  // thus the 50th MS1 spectrum, which is where the text "50 spectra and 150 fragment spectra
  // exported" comes from. The first batch takes 300 of the 400, and the last 100 do not reach a
  // second report.
  for (int i = 0; i < 150; ++i) newFragment(run, 0.01 * i, {});
  for (int i = 0; i < 250; ++i) newSpectrum(run, 0.01 * i, {{100.0, 1.0 + i}});
  ASSERT_TRUE(context().save().has_value());
  const ExportResult result = exportRun(*run, path("progress.ruvXML"), 1);
  ASSERT_TRUE(result.outcome.written);
  EXPECT_EQ(result.outcome.spectra, 250);
  EXPECT_EQ(result.outcome.fragmentSpectra, 150);
  std::vector<std::shared_ptr<RecordingProgressManager>> made = windows();
  ASSERT_EQ(made.size(), 1u);
  std::vector<std::string> infoTexts;
  for (const ProgressUpdate& update : made[0]->updates())
    if (update.kind == ProgressUpdate::Kind::infoText) infoTexts.push_back(update.text);
  EXPECT_EQ(infoTexts, std::vector<std::string>{"50 spectra and 150 fragment spectra exported"});
  EXPECT_EQ(made[0]->state().maximumIndicatorValue, 400);
  EXPECT_FALSE(made[0]->state().visible);
}

// A spectrum whose points cannot be read is left out and named in error 151; the file is completed.
TEST_F(ChromatogramRuvXMLExportTest, ASpectrumThatCannotBeWrittenIsError151AndNotCounted) {
  Chromatogram* run = newRun("unreadable");
  newSpectrum(run, 1.0, {{100.0, 5.0}});
  Spectrum* broken = newSpectrum(run, 2.0, {{100.0, 6.0}});
  broken->setSpectrumName("broken");
  newSpectrum(run, 3.0, {{100.0, 7.0}});
  ASSERT_TRUE(context().save().has_value());
  // Overwritten after the save, so the stored spectrum still points at the file and the failure
  // comes up when the export reads it.
  std::ofstream(broken->dataFileURL().value(), std::ios::binary | std::ios::trunc) << "bad";

  const std::filesystem::path file = path("unreadable.ruvXML");
  const ExportResult result = exportRun(*run, file);
  EXPECT_TRUE(result.outcome.written);
  EXPECT_EQ(result.outcome.spectra, 2);
  ASSERT_EQ(result.outcome.errors.size(), 1u);
  EXPECT_TRUE(result.outcome.errors[0].is("Tessivane_Error", 151)) << result.outcome.errors[0].description();
  EXPECT_NE(result.outcome.errors[0].message().find("\"broken\""), std::string::npos) << result.outcome.errors[0].message();
  EXPECT_EQ(xmllintComplaints(file), "");
  // Nothing of the failed spectrum may remain, not even the fields that could be read; a
  // half-written element would also break the file.
  EXPECT_EQ(fileText(file).find("<spectrumName>broken</spectrumName>"), std::string::npos);
  ASSERT_FALSE(reports().empty());
}

// As the map pane's background export does: the worker returns once the file is complete, while
// the main thread goes on serving its queue.
TEST_F(ChromatogramRuvXMLExportTest, AWorkerHoldingTheRunsIDGetsTheWholeFile) {
  Chromatogram* run = newRun("from a worker");
  for (int i = 0; i < 5; ++i) newSpectrum(run, 1.0 + i, {{100.0 + i, 5.0}});
  newFragment(run, 2.5, {newSelection(run, 450.5, 2)});
  ASSERT_TRUE(context().save().has_value());
  // The worker gets the ID and fetches the run in a context of its own; a stored object is not
  // passed between contexts.
  const ManagedObjectID id = run->objectID();
  const std::filesystem::path file = path("worker.ruvXML");
  std::atomic<bool> done{false};
  // A plain bool is enough: the worker writes it before it sets done, and the main thread reads it
  // after it has seen done.
  bool completeOnReturn = false;
  auto worker = std::make_shared<BlockOperation>([&] {
    std::unique_ptr<ManagedObjectContext> held = makeObjectContext(delegate.services().mainContext());
    (void)held->performAndWait([&] {
      auto* heldRun = dynamic_cast<Chromatogram*>(held->existingObjectWithID(id).value_or(nullptr));
      // Inside the lambda ASSERT leaves just the lambda: completeOnReturn stays false and done is
      // still set, so the test fails at once instead of waiting five minutes.
      ASSERT_NE(heldRun, nullptr);
      completeOnReturn = exportAsRuvXML(*heldRun, file, {.threads = 2}).has_value() &&
                         fileText(file).ends_with(chromatogramRuvXMLTail);
    });
    done = true;
  });
  ASSERT_TRUE(delegate.defaultOperationQueue().addOperation(worker).has_value());
  ASSERT_TRUE(MainQueue::shared().runUntil([&] { return done.load(); }, std::chrono::minutes(5)));
  EXPECT_TRUE(completeOnReturn);
  Chromatogram* readRun = readRunFile(file);
  ASSERT_NE(readRun, nullptr);
  EXPECT_EQ(spectraOf(secondContext(), *readRun).size(), 6u);
}

// The exports of stored objects as documents of their own write a run as its whole file.
TEST_F(ChromatogramRuvXMLExportTest, TheBatchExportWritesARunAsItsWholeFile) {
  Chromatogram* run = newRun("batch");
  for (int i = 0; i < 3; ++i) newSpectrum(run, 1.0 + i, {{100.0 + i, 5.0}});
  ASSERT_TRUE(context().save().has_value());
  const std::filesystem::path folder = path("batch");
  std::filesystem::create_directory(folder);
  auto operation = std::make_shared<XMLExportOperation>(delegate.services(),
                                                        std::vector<ManagedObjectID>{run->objectID()}, folder, nullptr);
  ASSERT_TRUE(delegate.defaultOperationQueue().addOperation(operation).has_value());
  ASSERT_TRUE(MainQueue::shared().runUntil([&] { return operation->isFinished(); }, std::chrono::minutes(5)));
  EXPECT_TRUE(operation->errors().empty()) << operation->errors().front().description();
  EXPECT_EQ(operation->numberOfExportedFiles(), 1);
  const std::filesystem::path file = folder / "Chromatogram-batch.ruvXML";
  EXPECT_TRUE(fileText(file).ends_with(chromatogramRuvXMLTail));
  Chromatogram* readRun = readRunFile(file);
  ASSERT_NE(readRun, nullptr);
  EXPECT_EQ(spectraOf(secondContext(), *readRun).size(), 3u);
}

TEST_F(ChromatogramRuvXMLExportTest, AnExistingFileIsReplacedOnlyByTheWholeFile) {
  Chromatogram* run = newRun("replacing");
  newSpectrum(run, 1.0, {{100.0, 5.0}});
  ASSERT_TRUE(context().save().has_value());
  const std::filesystem::path file = documentOf("old content", "replaced.ruvXML");
  ASSERT_TRUE(exportRun(*run, file).outcome.written);
  EXPECT_TRUE(fileText(file).ends_with(chromatogramRuvXMLTail));

  // Cancelled as soon as the window shows: nothing is written, the old file stays, the user is told.
  setProgressWindowFactory(delegate.services(), [] { return std::make_shared<CancellingProgressWindow>(); });
  const std::filesystem::path kept = documentOf("old content", "kept.ruvXML");
  delegate.recordingSink().clear();
  const ExportResult cancelled = exportRun(*run, kept);
  EXPECT_TRUE(cancelled.outcome.cancelled);
  EXPECT_FALSE(cancelled.outcome.written);
  EXPECT_EQ(fileText(kept), "old content");
  std::vector<Report> told = reports();
  ASSERT_EQ(told.size(), 1u);
  EXPECT_EQ(told[0].messageText, "The chromatogram export operation was cancelled.");
}

TEST_F(ChromatogramRuvXMLExportTest, AFileThatCannotBeMadeIsError150AndNothingStarts) {
  Chromatogram* run = newRun("nowhere");
  newSpectrum(run, 1.0, {{100.0, 5.0}});
  ASSERT_TRUE(context().save().has_value());
  // The error is the answer of the call itself. With it no window is made and no activity is left
  // counted, so there is no completion to wait for.
  Expected<void> started = exportAsRuvXML(*run, path("no such folder") / "run.ruvXML");
  ASSERT_FALSE(started.has_value());
  EXPECT_TRUE(started.error().is("Tessivane_Error", ChromatogramRuvXMLErrors::fileNotWrittenCode)) << started.error().description();
  EXPECT_TRUE(windows().empty());
  EXPECT_TRUE(delegate.terminationActivityCounter().isIdle());

  // The byte 0xFF occurs in no UTF-8 text, so no XML can hold this name. The new name is not
  // saved, yet the export meets it.
  run->setChromatogramName(std::string("bad \xff name"));
  Expected<void> malformed = exportAsRuvXML(*run, path("malformed.ruvXML"));
  ASSERT_FALSE(malformed.has_value());
  EXPECT_TRUE(malformed.error().is("Tessivane_Error", ChromatogramRuvXMLErrors::fileNotFormedCode)) << malformed.error().description();
  EXPECT_FALSE(std::filesystem::exists(path("malformed.ruvXML")));
}

// A file size limit makes the writes of the body fail part way (EFBIG, with SIGXFSZ ignored).
TEST_F(ChromatogramRuvXMLExportTest, AFailedWriteIsError150AndLeavesNoFile) {
  Chromatogram* run = newRun("full disk");
  std::vector<XYPoint> points;
  for (int i = 0; i < 200; ++i) points.push_back({100.0 + i, 1.0 + i});
  // 60 spectra of 200 points are 12000 points; at two bytes a point they would already pass the
  // limit of 20000, so the write fails within the body.
  for (int i = 0; i < 60; ++i) newSpectrum(run, 0.01 * i, points);
  ASSERT_TRUE(context().save().has_value());

  // Save and points files come before this block: under the lowered limit their writes could fail
  // too and the run would not be complete.
  rlimit former{};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &former), 0);
  const auto formerHandler = std::signal(SIGXFSZ, SIG_IGN);
  rlimit limited = former;
  limited.rlim_cur = 20000;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limited), 0);
  const std::filesystem::path file = path("limited.ruvXML");
  const ExportResult result = exportRun(*run, file, 1);
  // Restored right after the export, before its result is checked: a failing ASSERT would
  // otherwise leave the limit to the tests that follow.
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &former), 0);
  std::signal(SIGXFSZ, formerHandler);

  ASSERT_TRUE(result.finished);
  EXPECT_FALSE(result.outcome.written);
  ASSERT_FALSE(result.outcome.errors.empty());
  EXPECT_TRUE(result.outcome.errors.front().is("Tessivane_Error", ChromatogramRuvXMLErrors::fileNotWrittenCode))
      << result.outcome.errors.front().description();
  EXPECT_FALSE(std::filesystem::exists(file));
  std::vector<Report> told = reports();
  ASSERT_FALSE(told.empty());
  EXPECT_NE(told.back().informativeText.find("could not be written"), std::string::npos);
}

TEST(ChromatogramExportOperation, FragmentAndMS1SharesAlternateSoThatEverySliceGetsBoth) {
  const std::shared_ptr<const ManagedObjectModel> model = tessivaneModel();
  const Uuid store = Uuid::random();
  const auto ids = [&](std::string_view entity, int count) {
    std::vector<ManagedObjectID> made;
    for (int i = 1; i <= count; ++i) made.emplace_back(store, *model->entity(entity), i);
    return made;
  };
  // Primary keys count from 1, and an ID is turned into its entity's first letter and its key, so
  // F2 is the second fragment spectrum.
  const auto names = [](const std::vector<ManagedObjectID>& order) {
    std::string text;
    for (const ManagedObjectID& id : order) text += fmt::format("{}{} ", id.entity().name().front(), id.primaryKey());
    return text;
  };
  struct Case {
    int spectra;
    int fragments;
    std::int64_t threads;
    std::string order;
  };
  // A share is the count divided by the threads, rounded up, and the lists take turns with
  // fragments first. For 5 spectra, 3 fragments and 2 threads the shares are 3 and 2: F1 F2, S1 S2
  // S3, F3, S4 S5. When one list is used up the other goes on, as in the case of 4, 1 and 8.
  for (const Case& c : {Case{5, 3, 2, "F1 F2 S1 S2 S3 F3 S4 S5 "}, Case{0, 3, 4, "F1 F2 F3 "}, Case{3, 0, 2, "S1 S2 S3 "},
                        Case{2, 5, 2, "F1 F2 F3 S1 F4 F5 S2 "}, Case{4, 1, 8, "F1 S1 S2 S3 S4 "}, Case{0, 0, 1, ""}}) {
    EXPECT_EQ(names(ChromatogramExportOperation::exportOrder(ids("Spectrum", c.spectra), ids("FragmentSpectrum", c.fragments),
                                                             c.threads)),
              c.order)
        << c.spectra << " " << c.fragments << " " << c.threads;
  }
}

TEST_F(ChromatogramRuvXMLExportTest, PointsFilesAreNamedByStartTimeAndNeverShared) {
  // The start time is multiplied by 60000: 0.5 gives 30000, and 0.0000001 gives 0.006, which
  // becomes 0. NaN is named like 0, while no time at all gets a random number.
  EXPECT_EQ(acquiredSpectrumBaseName(0.5), "spectrum-30000 ");
  EXPECT_EQ(acquiredSpectrumBaseName(0.0000001), "spectrum-0 ");
  EXPECT_EQ(acquiredSpectrumBaseName(std::nan("")), "spectrum-0 ");
  const std::string random = acquiredSpectrumBaseName(std::nullopt);
  ASSERT_TRUE(random.starts_with("spectrum-") && random.ends_with(" "));
  EXPECT_LT(std::stoll(random.substr(9)), 10000000);

  const std::string folder = library().createDataFolderForChromatogramWithBaseName("names").value_or("") + "/acquired";
  std::vector<std::string> names;
  // The same base name three times: the first call takes it as it is, the next ones add -0 and -1
  // after its closing blank. Reserving makes the file, so the name is taken for the next call.
  for (int i = 0; i < 3; ++i) names.push_back(reserveAcquiredSpectrumFile(library(), folder, "spectrum-30000 ").value_or("?"));
  EXPECT_EQ(names, (std::vector<std::string>{folder + "/spectrum-30000 ", folder + "/spectrum-30000 -0",
                                             folder + "/spectrum-30000 -1"}));
  for (const std::string& name : names) EXPECT_TRUE(std::filesystem::exists(inLibrary(name)));
  EXPECT_FALSE(reserveAcquiredSpectrumFile(library(), "/../outside", "spectrum-1 ").has_value());
}

}  // namespace
}  // namespace tessivane
