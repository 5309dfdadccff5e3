// Whole-run ruvXML files come back through the ordinary ruvXML import: the run element makes the
// run and its folder, hands the file to the range-parallel import at its first spectrum element,
// and the second store then holds what the first held (spectra, fragment spectra, selections,
// points, links in time), whatever the number of threads. Also how files are cut into ranges, the
// progress texts, and files that are cut short, hold no spectra, are cancelled or cannot be read.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <mutex>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "SpectrumExchangeTestSupport.h"
#include "foundations/ProgressWindowOnMainThread.h"
#include "foundations/ImportMark.h"
#include "platform/observe/NotificationCenter.h"
#include "platform/ops/MainQueue.h"
#include "platform/progress/RecordingProgressManager.h"
#include "rawforge/MZMLImportOperation.h"
#include "rawforge/MzMLTestRun.h"
#include "foundations/DataLibrary.h"
#include "stored/Chromatogram.h"
#include "stored/FragmentSpectrum.h"
#include "stored/PrecursorSelection.h"
#include "support/TestData.h"
#include "support/TemporaryFolder.h"
#include "exchange/AcquiredSpectrumFileBatch.h"
#include "exchange/ChromatogramImportOperation.h"
#include "exchange/ChromatogramRuvXMLExport.h"
#include "exchange/ChromatogramRuvXMLReader.h"
#include "XMLImportTestSupport.h"
#include "exchange/XMLImportOperation.h"
#include "exchange/XMLImporterError.h"

namespace tessivane {
namespace {

// What a run's spectrum holds, compared across the two stores.
struct RunSpectrumRecord {
  // Set from the entity the record was fetched as. It also breaks ties in the sort, so an MS1
  // spectrum comes before a fragment spectrum of the same time.
  bool fragment = false;
  // Holds -1 when the stored spectrum has no startX2, so a lost time shows up as a difference from
  // the written one.
  double startX2 = 0;
  std::optional<std::string> name;
  std::vector<XYPoint> points;
  // One pair of m/z and charge for each precursor selection, sorted by spectraOf. A missing m/z is
  // recorded as 0, while a missing charge stays empty.
  std::vector<std::pair<double, std::optional<std::int32_t>>> precursors;
  double formerStartX2 = -1;  // -1: no former spectrum
};

// Small windows and reads, so that small files are cut into several ranges of several windows.
constexpr ChromatogramImportOperation::Sizes smallRunImportSizes{.windows = {.lower = 20'000, .upper = 60'000},
                                                                 .ranges = {.readBytes = 1000, .windowBytes = 12'000}};

// Runs are made and exported in context(), the first store, and read back through secondContext().
// Objects of the two stores can't be compared directly, so spectraOf turns each side into plain
// records and expectSameSpectra compares those.
class ChromatogramRuvXMLImportTest : public testing::SpectrumExchangeTestFixture {
protected:
  void SetUp() override {
    testing::SpectrumExchangeTestFixture::SetUp();
    // The sizes and the window factory are set on the delegate's services, so they come after the
    // base SetUp. An import that starts later picks both up from there.
    ChromatogramImportOperation::setDefaultSizes(delegate.services(), smallRunImportSizes);
    // The factory keeps each window it hands out, so that a test can read the progress texts after
    // the import has ended. It captures this fixture, which therefore has to outlive the imports
    // it starts. The lock allows for a call from a thread other than the test's.
    setProgressWindowFactory(delegate.services(), [this] {
      auto window = std::make_shared<RecordingProgressManager>();
      std::lock_guard lock(windowsMutex_);
      windows_.push_back(window);
      return window;
    });
  }

  // Import errors fail the test but don't stop it. The result is null when the operation names no
  // run or the run can't be found in context(), so callers check it before use.
  Chromatogram* importedMzML(const std::filesystem::path& file) {
    std::shared_ptr<MZMLImportOperation> operation = importWith<MZMLImportOperation>(file);
    EXPECT_TRUE(importErrors(*operation).empty()) << firstDescription(importErrors(*operation));
    std::optional<ManagedObjectID> id = operation->importedChroID();
    if (!id) return nullptr;
    Expected<ManagedObject*> found = context().existingObjectWithID(*id);
    return found ? dynamic_cast<Chromatogram*>(*found) : nullptr;
  }

  // A run of 250 MS1 spectra and 120 fragment spectra (precursors of charge 2 and 3).
  Chromatogram* generatedRun() {
    std::vector<testing::MzMLTestSpectrum> spectra;
    for (int i = 0; i < 250; ++i) {
      spectra.push_back(testing::ms1(1.0 + 0.01 * i));
      // The fragment spectrum lies halfway between MS1 spectrum i and the next one. For i = 0, 2
      // and 4 the times are 1.005, 1.025 and 1.045, the precursors 400, 402 and 404, and the
      // charges 2, 4 and 3. Even values of i below 240 give the 120 fragment spectra that the
      // progress test counts on.
      if (i % 2 == 0 && i < 240) spectra.push_back(testing::ms2(1.005 + 0.01 * i, {{.mz = 400.0 + i, .charge = 2 + i % 3}}));
    }
    return importedMzML(writeFile("generated.mzML", testing::mzMLTestRun(spectra)));
  }

  std::filesystem::path exportedRun(Chromatogram& run, std::string_view name) {
    EXPECT_TRUE(context().save().has_value());
    const std::filesystem::path file = path(name);
    // The callback writes to these two locals, so this function has to wait for it before
    // returning. runUntil works through the main queue meanwhile and gives up after five minutes,
    // which fails the test.
    bool finished = false;
    bool written = false;
    Expected<void> started = exportAsRuvXML(run, file, {.threads = 3, .finished = [&](const auto& outcome) {
                                                          finished = true;
                                                          written = outcome.written;
                                                        }});
    EXPECT_TRUE(started.has_value()) << (started ? "" : started.error().description());
    EXPECT_TRUE(MainQueue::shared().runUntil([&] { return finished; }, std::chrono::minutes(5)));
    EXPECT_TRUE(written);
    return file;
  }

  // Imports file as the ruvXML import of files does: a context of its own under the second store's,
  // saved on when the parse has returned. Answers the run that came in, if any.
  Chromatogram* importRunFile(const std::filesystem::path& file, std::int64_t threads) {
    delegate.setMaximumNumberOfThreads(threads);
    // The runs present beforehand are remembered as pointers, and the new run is the one not among
    // them. This relies on secondContext() handing out the same object for a run at each fetch.
    const std::vector<Chromatogram*> before = secondRuns();
    ManagedObjectContext fileContext(ManagedObjectContext::ConcurrencyType::privateQueue);
    fileContext.setParentContext(&secondContext());
    XMLImporter importer(file, fileContext);
    Expected<void> parsed = importer.parse();
    // A refused or cancelled run is no parse failure. The tests of such files expect parse and
    // both saves to succeed, a null result here, and the reason in reports().
    EXPECT_TRUE(parsed.has_value()) << (parsed ? "" : parsed.error().description());
    Expected<void> saved;
    // fileContext has a private queue, so its save runs inside performAndWait. That save passes
    // the changes up to secondContext(), whose own save below writes them to the store; the order
    // can't be swapped.
    EXPECT_TRUE(fileContext.performAndWait([&] { saved = fileContext.save(); }).has_value());
    EXPECT_TRUE(saved.has_value()) << (saved ? "" : saved.error().description());
    Expected<void> savedOn = secondContext().save();
    EXPECT_TRUE(savedOn.has_value()) << (savedOn ? "" : savedOn.error().description());
    for (Chromatogram* run : secondRuns())
      if (std::find(before.begin(), before.end(), run) == before.end()) return run;
    return nullptr;
  }

  // A failed fetch counts as no runs. The cast needs no check because the request names the
  // Chromatogram entity.
  std::vector<Chromatogram*> secondRuns() {
    std::vector<Chromatogram*> runs;
    for (ManagedObject* object : secondContext().executeFetchRequest({.entityName = "Chromatogram"}).value_or(ObjectList{}))
      runs.push_back(static_cast<Chromatogram*>(object));
    return runs;
  }

  // Spectra and fragment spectra hang on the run by different relationships, so each entity is
  // fetched with its own key. The records are copies and stay valid after the context is reset.
  static std::vector<RunSpectrumRecord> spectraOf(ManagedObjectContext& context, Chromatogram& run) {
    std::vector<RunSpectrumRecord> records;
    for (const auto& [entity, key] : {std::pair{Spectrum::entityName, "chromatogramNative"},
                                      std::pair{FragmentSpectrum::entityName, "precursorChromatogram"}}) {
      // Fragment spectra are a kind of Spectrum. Leaving out subentities keeps them from the first
      // fetch, so that none is recorded twice or with the wrong fragment flag.
      FetchRequest request{.entityName = std::string(entity), .includesSubentities = false};
      request.predicate = Predicate::withFormat(std::string(key) + " == %@", {run.objectID()}).value();
      for (ManagedObject* object : context.executeFetchRequest(request).value_or(ObjectList{})) {
        auto* spectrum = static_cast<Spectrum*>(object);
        RunSpectrumRecord record{entity == FragmentSpectrum::entityName, spectrum->startX2().value_or(-1),
                                 spectrum->spectrumName(), spectrum->dataArray(), {}, -1};
        // The former spectrum is recorded by its time, since its object differs between the
        // stores. The values keep three cases apart: -1 for no former spectrum, -2 for one without
        // a time, and otherwise its time.
        if (Spectrum* former = spectrum->formerSpectrum()) record.formerStartX2 = former->startX2().value_or(-2);
        if (auto* fragment = dynamic_cast<FragmentSpectrum*>(spectrum)) {
          for (PrecursorSelection* selection : fragment->precursorSelections()) {
            EXPECT_EQ(selection->chromatogram(), &run);
            record.precursors.emplace_back(selection->mz().value_or(0), selection->charge());
          }
          // Sorting makes the comparison independent of the order in which the relationship
          // delivers the selections.
          std::sort(record.precursors.begin(), record.precursors.end());
        }
        records.push_back(std::move(record));
      }
    }
    // Ordering by time and then kind lines up the records of both stores, whatever order the
    // fetches and the import threads gave. Two records equal in both keys may come out in either
    // order.
    std::sort(records.begin(), records.end(), [](const RunSpectrumRecord& a, const RunSpectrumRecord& b) {
      return std::tie(a.startX2, a.fragment) < std::tie(b.startX2, b.fragment);
    });
    return records;
  }

  // The size checks are ASSERTs because the loops index both sides by the written count. A failing
  // ASSERT leaves this function only; the calling test goes on.
  static void expectSameSpectra(const std::vector<RunSpectrumRecord>& read, const std::vector<RunSpectrumRecord>& written) {
    ASSERT_EQ(read.size(), written.size());
    for (std::size_t i = 0; i < written.size(); ++i) {
      SCOPED_TRACE(i);
      EXPECT_EQ(read[i].fragment, written[i].fragment);
      EXPECT_EQ(read[i].startX2, written[i].startX2);
      EXPECT_EQ(read[i].name, written[i].name);
      EXPECT_EQ(read[i].precursors, written[i].precursors);
      EXPECT_EQ(read[i].formerStartX2, written[i].formerStartX2);
      ASSERT_EQ(read[i].points.size(), written[i].points.size());
      for (std::size_t p = 0; p < written[i].points.size(); ++p) {
        EXPECT_EQ(read[i].points[p].x, written[i].points[p].x);
        // The tolerance is relative, while x has to match exactly: a written y of 1000 may come
        // back off by 0.00036, and a y of 0 has to come back as 0.
        EXPECT_NEAR(read[i].points[p].y, written[i].points[p].y, std::fabs(written[i].points[p].y) * 3.6e-7);
      }
    }
  }

  // The progress window of the run import (the last one whose message names a file).
  std::shared_ptr<RecordingProgressManager> importWindow() {
    // Searching from the newest window finds the latest import when a test has run several.
    // Windows of other work, such as an export, don't carry this message and are passed over.
    std::lock_guard lock(windowsMutex_);
    for (auto it = windows_.rbegin(); it != windows_.rend(); ++it)
      for (const ProgressUpdate& update : (*it)->updates())
        if (update.kind == ProgressUpdate::Kind::messageText && update.text.starts_with("Importing chromatogram from file"))
          return *it;
    return nullptr;
  }

  std::vector<Report> reports() { return delegate.recordingSink().reports(); }

  // The runs' data folders in the library: those that hold an "acquired" folder.
  std::size_t runFolderCount() {
    // Runs of the first store have folders in this library too, so the tests compare with a count
    // taken before the import instead of a fixed number. With the error code, a root that can't be
    // opened counts as 0 instead of throwing.
    std::size_t count = 0;
    std::error_code error;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(library().URLForMassSpectrometryDataFolder(), error))
      if (entry.is_directory() && entry.path().filename() == DataLibrary::acquiredFolderName) ++count;
    return count;
  }

  ManagedObjectID firstSpectrumID(Chromatogram& run) {
    FetchRequest request{.entityName = std::string(Spectrum::entityName), .includesSubentities = false};
    request.predicate = Predicate::withFormat("chromatogramNative == %@", {run.objectID()}).value();
    // The run needs at least one spectrum of its own, as front() has no answer for an empty list.
    // The result is the ID of a Spectrum row, which the last test of unreadable files passes off
    // as a run's.
    return context().executeFetchRequestForObjectIDs(request).value().front();
  }

  // Guards windows_, which the window factory appends to and importWindow reads.
  std::mutex windowsMutex_;
  std::vector<std::shared_ptr<RecordingProgressManager>> windows_;
};

TEST(ChromatogramImportOperationWindows, TheFileIsCutInWindowsOfTheThreadsHalvedAbove150MB) {
  // An eighth of 120,000,000 would be 15,000,000, yet the window is 40,000,000: small shares are
  // raised to a lower limit.
  EXPECT_EQ(ChromatogramImportOperation::rangeWindowSize(120'000'000, 8), 40'000'000u);
  // An eighth of 2,000,000,000 is 250,000,000, which is above 150 MB and so is halved to
  // 125,000,000.
  EXPECT_EQ(ChromatogramImportOperation::rangeWindowSize(2'000'000'000, 8), 125'000'000u);
  // The lower limit doesn't take a window past the file: 1000 bytes give a window of 1000.
  EXPECT_EQ(ChromatogramImportOperation::rangeWindowSize(1000, 8), 1000u);
  // Shares are rounded up. Rounding 60,000,000.5 down would leave the last byte to a third window.
  EXPECT_EQ(ChromatogramImportOperation::rangeWindowSize(120'000'001, 2), 60'000'001u);
  EXPECT_EQ(ChromatogramImportOperation::rangeWindowSize(0, 8), 0u);
}

TEST(ChromatogramImportOperationWindows, SeveralThreadsCutEachWindowInFourRangesOneThreadKeepsItWhole) {
  // The window of 125,000,000 from the test above, cut in four. The next line rounds up again:
  // 60,000,001 / 4 = 15,000,000.25 gives 15,000,001.
  EXPECT_EQ(ChromatogramImportOperation::rangeSize(2'000'000'000, 8, {}), 31'250'000u);
  EXPECT_EQ(ChromatogramImportOperation::rangeSize(120'000'001, 2, {}), 15'000'001u);
  // One thread has the whole file as its share, which is halved for being above 150 MB and then
  // not cut further.
  EXPECT_EQ(ChromatogramImportOperation::rangeSize(2'000'000'000, 1, {}), 1'000'000'000u);
  EXPECT_EQ(ChromatogramImportOperation::rangeSize(0, 8, {}), 0u);
}

TEST(ChromatogramImportOperationWindows, TheRangesTakenAtOnceLieSpreadOverTheFile) {
  using Order = std::vector<std::size_t>;
  // The step is the number of ranges divided by the threads, rounded up. Eight ranges and two
  // threads give a step of 4, so the order runs 0, 4, then 1, 5, and so on.
  EXPECT_EQ(ChromatogramImportOperation::rangeOrder(8, 2), (Order{0, 4, 1, 5, 2, 6, 3, 7}));
  // 7 / 3 rounds up to a step of 3: first 0, 3, 6, then 1, 4, then 2, 5. The shorter passes simply
  // end at the last range, and each index appears once.
  EXPECT_EQ(ChromatogramImportOperation::rangeOrder(7, 3), (Order{0, 3, 6, 1, 4, 2, 5}));
  EXPECT_EQ(ChromatogramImportOperation::rangeOrder(5, 1), (Order{0, 1, 2, 3, 4}));
  // With more threads than ranges the step is 1, which leaves the file's order.
  EXPECT_EQ(ChromatogramImportOperation::rangeOrder(3, 8), (Order{0, 1, 2}));
  EXPECT_EQ(ChromatogramImportOperation::rangeOrder(0, 8), Order{});
}

TEST_F(ChromatogramRuvXMLImportTest, RangesBeginAtAStartTagEndBehindAnEndTagAndCoverEveryElement) {
  const std::string head = "<?xml version=\"1.0\"?>\n<ruvXML>\n  <Chromatogram>\n";
  // The elements grow with i, up to 273 filler bytes, so the small windows fall inside elements
  // and the larger ones span several. The ± takes two bytes in UTF-8, which would show offsets
  // counted in characters instead of bytes.
  std::string body;
  for (int i = 0; i < 40; ++i)
    body += i % 3 == 0 ? fmt::format("<FragmentSpectrum n=\"{}\"><a>±{}</a></FragmentSpectrum>\n", i, std::string(i * 7, 'x'))
                       : fmt::format("<Spectrum n=\"{}\">{}</Spectrum>\n", i, std::string(i * 5, 'y'));
  const std::string text = head + body + "    </Chromatogram>\n</ruvXML>";
  const std::filesystem::path file = documentOf(text, "cut.ruvXML");
  ManagedObjectContext scratch(ManagedObjectContext::ConcurrencyType::privateQueue);
  XMLImporter scanner(file, scratch);
  // With reads of 64 bytes, tags also lie across the border between two reads, and the longer
  // elements span several reads.
  scanner.setSpectrumRangeSizes({.readBytes = 64});
  // Windows of a few bytes end inside tags at every position a tag has.
  for (std::uint64_t windowSize : {1u, 7u, 13u, 40u, 300u, 777u, 5000u, 100000u}) {
    SCOPED_TRACE(windowSize);
    const auto ranges = ChromatogramImportOperation::spectrumRanges(scanner, text.size(), windowSize);
    ASSERT_FALSE(ranges.empty());
    std::string joined;
    for (std::size_t i = 0; i < ranges.size(); ++i) {
      const std::string_view range = std::string_view(text).substr(ranges[i].lower, ranges[i].upper - ranges[i].lower);
      EXPECT_TRUE(range.starts_with("<Spectrum ") || range.starts_with("<FragmentSpectrum ")) << range;
      EXPECT_TRUE(range.ends_with("</Spectrum>") || range.ends_with("</FragmentSpectrum>")) << range;
      // Neighbouring ranges may leave out just the line break between two elements. Any other gap
      // means that part of an element is lost, and an overlap would mean it is read twice.
      if (i > 0) {
        EXPECT_EQ(text.substr(ranges[i - 1].upper, ranges[i].lower - ranges[i - 1].upper), "\n");
      }
      joined += range;
      joined += "\n";
    }
    // The ranges joined in order give the whole body, so no element is missing, doubled or moved,
    // and neither the head nor the run's end tag got into a range.
    EXPECT_EQ(joined, body);
  }
}

TEST_F(ChromatogramRuvXMLImportTest, RunsComeBackWholeWithOneThreadOrEight) {
  std::vector<std::pair<std::string, Chromatogram*>> runs;
  for (std::string_view fixture : {"tiny.pwiz.1.1.mzML", "MzMLFile_1.mzML", "dta_example.mzML"})
    runs.emplace_back(fixture, importedMzML(testing::fixturePath("mzml/" + std::string(fixture))));
  runs.emplace_back("generated", generatedRun());
  for (const auto& [name, run] : runs) {
    SCOPED_TRACE(name);
    ASSERT_NE(run, nullptr);
    // The records are taken before the export, and both imports of the file are measured against
    // them.
    const std::vector<RunSpectrumRecord> written = spectraOf(context(), *run);
    ASSERT_FALSE(written.empty());
    const std::filesystem::path file = exportedRun(*run, name + ".ruvXML");
    for (std::int64_t threads : {1, 8}) {
      SCOPED_TRACE(threads);
      Chromatogram* read = importRunFile(file, threads);
      ASSERT_NE(read, nullptr);
      EXPECT_EQ(read->chromatogramName(), run->chromatogramName());
      EXPECT_NE(read->dataFolderRelativePath().value_or(""), "");
      // The file carries the path of the exported run's folder. The import has to make a folder of
      // its own, or two runs would share one set of point files.
      EXPECT_NE(read->dataFolderRelativePath(), run->dataFolderRelativePath());
      expectSameSpectra(spectraOf(secondContext(), *read), written);
      // GoogleTest evaluates the streamed message only when the check fails, so front() is not
      // reached on an empty list.
      EXPECT_TRUE(reports().empty()) << reports().front().messageText;
      // The ranges committed the spectra straight to the store: the run is still the store's own.
      read->setChromatogramName(*run->chromatogramName() + " read back");
      Expected<void> renamed = secondContext().save();
      EXPECT_TRUE(renamed.has_value()) << (renamed ? "" : renamed.error().description());
    }
  }
}

// While the spectra go into the store the run's folder carries the mark of a running import, so
// that a kill leaves a run the next start removes; the run imported whole carries none.
TEST_F(ChromatogramRuvXMLImportTest, TheRunsFolderIsMarkedUntilItsSpectraAreIn) {
  Chromatogram* run = importedMzML(testing::fixturePath("mzml/tiny.pwiz.1.1.mzML"));
  ASSERT_NE(run, nullptr);
  const std::filesystem::path file = exportedRun(*run, "marked.ruvXML");
  const std::filesystem::path runFolders = library().URLForMassSpectrometryDataFolder() / "Chromatograms";
  std::mutex mutex;
  std::vector<ImportMark::State> atSaves;
  // With a null object the observer hears the saves of whichever context posts them. Those may
  // come from import threads, hence the mutex around atSaves.
  Subscription watching = NotificationCenter::defaultCenter().addObserver(
      std::string(ManagedObjectContext::didSaveNotification), nullptr, [&](const Notification&) {
        std::error_code error;
        for (const auto& entry : std::filesystem::directory_iterator(runFolders, error)) {
          std::lock_guard lock(mutex);
          atSaves.push_back(ImportMark::stateOf(ImportMark::inFolder(entry.path())));
        }
      });
  Chromatogram* read = importRunFile(file, 2);
  // The observer holds references to locals of this test, and atSaves is read below without the
  // lock, so watching has to end first.
  watching.cancel();
  ASSERT_NE(read, nullptr);
  // Contains is enough: the list also holds the state of the first run's folder at each save, as
  // well as states from before or after the mark.
  EXPECT_THAT(atSaves, ::testing::Contains(ImportMark::State::importing));
  EXPECT_EQ(ImportMark::stateOf(ImportMark::inFolder(library().URLForRelativePath(read->dataFolderRelativePath().value_or("")).value())),
            ImportMark::State::none);
}

TEST_F(ChromatogramRuvXMLImportTest, ProgressNamesTheFileAndCountsEvery100thSpectrum) {
  Chromatogram* run = generatedRun();
  ASSERT_NE(run, nullptr);
  const std::filesystem::path file = exportedRun(*run, "run 12.ruvXML");
  ASSERT_NE(importRunFile(file, 1), nullptr);
  std::shared_ptr<RecordingProgressManager> window = importWindow();
  ASSERT_NE(window, nullptr);
  std::vector<std::string> messages;
  std::vector<std::string> infos;
  for (const ProgressUpdate& update : window->updates()) {
    if (update.kind == ProgressUpdate::Kind::messageText) messages.push_back(update.text);
    // Empty info texts are left out, so that clearing the line isn't counted as a progress text.
    if (update.kind == ProgressUpdate::Kind::infoText && !update.text.empty()) infos.push_back(update.text);
  }
  ASSERT_GE(messages.size(), 2u);
  EXPECT_EQ(messages[0], "Importing chromatogram from file \"run 12\"");
  EXPECT_EQ(messages[1], "Serializing spectra");
  // One thread reads the elements in file order: the 100th and 200th MS1 spectrum and the 100th
  // fragment spectrum set the text, which names both counts.
  ASSERT_EQ(infos.size(), 3u) << fmt::format("{}", fmt::join(infos, "; "));
  // The parts include the words next to the number, so that "100 spectra and " does not match the
  // text for 100 fragment spectra.
  const auto named = [&](std::string_view part) {
    return std::count_if(infos.begin(), infos.end(), [&](const std::string& info) { return info.find(part) != std::string::npos; });
  };
  EXPECT_EQ(named("100 spectra and "), 1);
  EXPECT_EQ(named("200 spectra and "), 1);
  EXPECT_EQ(named(" and 100 fragment spectra imported"), 1);
}

TEST_F(ChromatogramRuvXMLImportTest, AFileCutShortIsNotImportedAndSaysSo) {
  Chromatogram* run = importedMzML(testing::fixturePath("mzml/tiny.pwiz.1.1.mzML"));
  ASSERT_NE(run, nullptr);
  const std::string whole = fileText(exportedRun(*run, "whole.ruvXML"));
  const std::size_t folders = runFolderCount();
  // Cut inside the last spectrum element, and behind it before the run's end tag.
  for (std::size_t cut : {whole.rfind("</Spectrum>") + 3, whole.size() - chromatogramRuvXMLTail.size() + 2}) {
    SCOPED_TRACE(cut);
    // Reports add up over the rounds of the loop. Without clearing them the second round would
    // find two instead of one.
    delegate.recordingSink().clear();
    const std::filesystem::path file = documentOf(whole.substr(0, cut), "cut.ruvXML");
    EXPECT_EQ(importRunFile(file, 2), nullptr);
    EXPECT_EQ(runFolderCount(), folders) << "the new run's folder is gone with it";
    // A count that fails yields 1 and so fails the check, instead of passing for an empty store.
    EXPECT_EQ(secondContext().countForFetchRequest({.entityName = std::string(Spectrum::entityName)}).value_or(1), 0u)
        << "and the spectra the ranges had stored";
    const std::vector<Report> told = reports();
    ASSERT_EQ(told.size(), 1u);
    EXPECT_NE(told.front().informativeText.find("The file could not be read completely."), std::string::npos)
        << told.front().informativeText;
  }
}

// A spectrum of the run whose time or m/z is not finite or is negative refuses the whole file with
// a message naming it: nothing of the run stays.
TEST_F(ChromatogramRuvXMLImportTest, ASpectrumWithANegativeTimeOrMZRefusesTheRun) {
  Chromatogram* run = importedMzML(testing::fixturePath("mzml/tiny.pwiz.1.1.mzML"));
  ASSERT_NE(run, nullptr);
  const std::string whole = fileText(exportedRun(*run, "whole.ruvXML"));
  const std::size_t folders = runFolderCount();
  for (const std::string attribute : {"startX2", "startX"}) {
    SCOPED_TRACE(attribute);
    delegate.recordingSink().clear();
    std::string text = whole;
    // The space in "<Spectrum " passes over the run's other tags, and the space and =" around the
    // attribute keep startX from matching startX2. The 3 stands for that space, the equals sign
    // and the quote, so value is the offset of the first character between the quotes.
    const std::size_t value = text.find(" " + attribute + "=\"", text.find("<Spectrum ")) + attribute.size() + 3;
    // If the attribute isn't found, npos plus the length and 3 wraps around. For startX2, with 7
    // characters, that gives 9, which is not above 10, so the test stops before it replaces
    // anything.
    ASSERT_GT(value, attribute.size() + 3);
    // -1e308 is still a finite double, so it is the sign that has to refuse the run.
    text.replace(value, text.find('"', value) - value, "-1e308");
    EXPECT_EQ(importRunFile(documentOf(text, "negative.ruvXML"), 2), nullptr);
    EXPECT_EQ(runFolderCount(), folders);
    EXPECT_EQ(secondContext().countForFetchRequest({.entityName = std::string(Spectrum::entityName)}).value_or(1), 0u);
    const std::vector<Report> told = reports();
    ASSERT_EQ(told.size(), 1u);
    EXPECT_NE(told.front().informativeText.find("is -1e+308, not a finite number of at least 0"), std::string::npos)
        << told.front().informativeText;
  }
}

TEST_F(ChromatogramRuvXMLImportTest, ARunWithoutSpectraOrWithoutANameComesBackWithItsFolder) {
  const std::string head = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<ruvXML>\n    <Chromatogram>\n";
  const std::string named = head + "        <chromatogramName>empty run</chromatogramName>\n"
                                   "        <dataFolderRelativePath>elsewhere</dataFolderRelativePath>\n" +
                            std::string(chromatogramRuvXMLTail);
  Chromatogram* empty = importRunFile(documentOf(named, "empty.ruvXML"), 4);
  ASSERT_NE(empty, nullptr);
  EXPECT_EQ(empty->chromatogramName(), "empty run");
  // The path in the file must give way to the new folder's. Using "elsewhere" as the fallback
  // makes a missing path fail as well.
  EXPECT_NE(empty->dataFolderRelativePath().value_or("elsewhere"), "elsewhere");
  EXPECT_TRUE(spectraOf(secondContext(), *empty).empty());

  Chromatogram* run = importedMzML(testing::fixturePath("mzml/tiny.pwiz.1.1.mzML"));
  ASSERT_NE(run, nullptr);
  std::string text = fileText(exportedRun(*run, "named.ruvXML"));
  const std::size_t nameStart = text.find("<chromatogramName>");
  ASSERT_NE(nameStart, std::string::npos);
  // 19 is the length of the end tag, so the whole name element goes and the run comes in without a
  // name.
  text.erase(nameStart, text.find("</chromatogramName>") + 19 - nameStart);
  const std::size_t folders = runFolderCount();
  Chromatogram* unnamed = importRunFile(documentOf(text, "unnamed.ruvXML"), 4);
  ASSERT_NE(unnamed, nullptr);
  EXPECT_EQ(runFolderCount(), folders + 1) << "one folder, recorded on the run, for all its spectra";
  EXPECT_TRUE(std::filesystem::path(unnamed->dataFolderRelativePath().value_or("")).filename().string().starts_with("Chromatogram"));
  EXPECT_EQ(spectraOf(secondContext(), *unnamed).size(), spectraOf(context(), *run).size());
}

TEST_F(ChromatogramRuvXMLImportTest, ACancelledImportRemovesTheRunAndSaysSo) {
  Chromatogram* run = generatedRun();
  ASSERT_NE(run, nullptr);
  const std::filesystem::path file = exportedRun(*run, "cancelled.ruvXML");
  const std::size_t folders = runFolderCount();
  // This replaces the factory from SetUp, so the windows of this import are not recorded in
  // windows_.
  setProgressWindowFactory(delegate.services(), [] {
    // The user presses Cancel as soon as the window shows.
    class CancellingWindow final : public ProgressManager {
    protected:
      void present(const ProgressUpdate&, const ProgressState&) override {}
      void presented(const ProgressUpdate* update) override {
        // presented can be called without an update, hence the null check. Cancelling at the show
        // update puts the cancel at the start of the import, before its result can be complete.
        if (update != nullptr && update->kind == ProgressUpdate::Kind::show) cancel();
      }
    };
    return std::make_shared<CancellingWindow>();
  });
  EXPECT_EQ(importRunFile(file, 2), nullptr);
  EXPECT_EQ(runFolderCount(), folders);
  const std::vector<Report> told = reports();
  ASSERT_EQ(told.size(), 1u);
  EXPECT_EQ(told.front().messageText, "The chromatogram import was cancelled.");
}

TEST_F(ChromatogramRuvXMLImportTest, FilesThatAreNoneOrCannotBeReadAndIDsOfOtherEntities) {
  Chromatogram* run = importedMzML(testing::fixturePath("mzml/tiny.pwiz.1.1.mzML"));
  ASSERT_NE(run, nullptr);
  const std::filesystem::path file = exportedRun(*run, "tiny.ruvXML");
  ManagedObjectContext runContext(ManagedObjectContext::ConcurrencyType::privateQueue);
  runContext.setParentContext(&context());
  std::vector<std::int64_t> codes;
  for (const std::filesystem::path& target : {std::filesystem::path(), path(""), path("missing.ruvXML")}) {
    std::shared_ptr<ChromatogramImportOperation> operation;
    // The copy belongs to runContext, a private queue context, so it is fetched and handed to the
    // operation on that queue. The operation itself runs on the default queue afterwards.
    ASSERT_TRUE(runContext.performAndWait([&] {
      auto* copy = static_cast<Chromatogram*>(runContext.objectWithID(run->objectID()));
      operation = std::make_shared<ChromatogramImportOperation>(delegate.services(), *copy, target);
    }).has_value());
    ASSERT_TRUE(delegate.defaultOperationQueue().addOperation(operation).has_value());
    ASSERT_TRUE(operation->waitUntilFinished().has_value());
    ASSERT_EQ(operation->errors().size(), 1u);
    codes.push_back(operation->errors().front().code());
  }
  // The empty path and path("") both give 152, and a file that doesn't exist gives 153.
  EXPECT_EQ(codes, (std::vector<std::int64_t>{152, 152, 153}));

  // A range whose chromatogram ID names a spectrum.
  ManagedObjectContext rangeContext(ManagedObjectContext::ConcurrencyType::privateQueue);
  rangeContext.setParentContext(&context());
  XMLImporter importer(file, rangeContext);
  // This operation is not queued; it only serves as the argument that importSpectrumRange asks
  // for.
  auto operation = std::make_shared<ChromatogramImportOperation>(delegate.services(), *run, file);
  const ManagedObjectID spectrumID = firstSpectrumID(*run);
  Expected<void> imported = importer.importSpectrumRange(0, std::filesystem::file_size(file), spectrumID, *operation);
  // An ASSERT, because error() on the next line needs a result that failed.
  ASSERT_FALSE(imported.has_value());
  EXPECT_EQ(xmlImporterErrorCase(imported.error()), XMLImporterError::chromatogramNotFound);
}

TEST_F(ChromatogramRuvXMLImportTest, ASpectrumNameHoldingAnEndTagDoesNotSplitTheElement) {
  auto* run = *context().insertNewObject<Chromatogram>("Chromatogram");
  run->setChromatogramName("names");
  run->setDataFolderRelativePath(library().createDataFolderForChromatogramWithBaseName("names").value_or(""));
  run->setSpectrumModel(linearGrid(0.0, 0.001));
  const std::string folder = library().relativePathForSpectrumFolderOfChromatogram(*run, true).value_or("");
  for (int i = 0; i < 3; ++i) {
    auto* spectrum = *context().insertNewObject<Spectrum>("Spectrum");
    spectrum->setChromatogramNative(run);
    spectrum->setStartX2(1.0 + i);
    spectrum->setEndX2(1.0 + i);
    // In XML a "<" inside a value has to be escaped, so the tags in this name must not count as
    // tags when the file is cut into ranges. The name goes to the middle spectrum, which has
    // neighbours on both sides.
    spectrum->setSpectrumName(i == 1 ? "a </Spectrum> <Spectrum b=\"1\"> ±" : "plain");
    const std::vector<XYPoint> points{{100.0 + i, 5.0}, {200.0, 7.0 + i}};
    // The data file names s0, s1 and s2 differ, so that each spectrum keeps its own points in the
    // run's folder.
    ASSERT_TRUE(spectrum->importDataPointsDataToRelativeFilePath(points, folder + "/s" + std::to_string(i)).has_value());
  }
  const std::vector<RunSpectrumRecord> written = spectraOf(context(), *run);
  Chromatogram* read = importRunFile(exportedRun(*run, "names.ruvXML"), 4);
  ASSERT_NE(read, nullptr);
  std::vector<RunSpectrumRecord> readBack = spectraOf(secondContext(), *read);
  ASSERT_EQ(readBack.size(), 3u);
  // The records are sorted by time, so index 1 is the spectrum with startX2 = 2 that was given the
  // odd name.
  EXPECT_EQ(readBack[1].name, "a </Spectrum> <Spectrum b=\"1\"> ±");
  for (std::size_t i = 0; i < written.size(); ++i) EXPECT_EQ(readBack[i].points.size(), written[i].points.size());
}

// The run of a file exported here counts as what its import brought in; a run without spectra is
// imported as its file holds it, and the user is told.
TEST_F(ChromatogramRuvXMLImportTest, TheImportOfFilesTakesAWholeRunFileAndAnnouncesTheRun) {
  Chromatogram* run = importedMzML(testing::fixturePath("mzml/FAIMS_test_data.mzML"));
  ASSERT_NE(run, nullptr);
  const std::size_t spectra = spectraOf(context(), *run).size();
  const std::filesystem::path file = exportedRun(*run, "files.ruvXML");
  // The ID is copied now because the context is reset further down, after which run must not be
  // used.
  const ManagedObjectID runID = run->objectID();
  // The recorder exists before the operation starts, so that the notice can't be missed.
  testing::DataLibraryChangedRecorder announced;
  auto operation =
      std::make_shared<XMLImportOperation>(delegate.services(), std::vector<std::filesystem::path>{file}, nullptr);
  testing::runOperation(operation);
  EXPECT_TRUE(operation->errors().empty()) << operation->errors().front().description();
  EXPECT_THAT(operation->importedObjectNames(), ::testing::ElementsAre("FAIMS_test_data"));

  // The operation imports into the same library as the exported run. After the reset the fetch
  // reads what was stored, and two runs are expected: the original and the one read back.
  context().reset();
  FetchRequest request{.entityName = "Chromatogram"};
  const ObjectList runs = context().executeFetchRequest(request).value_or(ObjectList{});
  ASSERT_EQ(runs.size(), 2u);
  auto* read = static_cast<Chromatogram*>(runs[0]->objectID() == runID ? runs[1] : runs[0]);
  EXPECT_EQ(spectraOf(context(), *read).size(), spectra);
  ASSERT_TRUE(announced.waitForNotice());
  EXPECT_EQ(announced.notices().front().size(), 1u);
  const std::string empty = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<ruvXML>\n    <Chromatogram>\n"
                            "        <chromatogramName>empty run</chromatogramName>\n" +
                            std::string(chromatogramRuvXMLTail);
  auto emptyImport = std::make_shared<XMLImportOperation>(
      delegate.services(), std::vector<std::filesystem::path>{documentOf(empty, "Empty.ruvXML")}, nullptr);
  testing::runOperation(emptyImport);
  EXPECT_THAT(emptyImport->importedObjectNames(), ::testing::ElementsAre("empty run"));
  // The error here is a notice to the user and not a refusal, as the run is listed among the
  // imported names as well.
  ASSERT_EQ(emptyImport->errors().size(), 1u);
  EXPECT_EQ(emptyImport->errors().front().message(),
            "The chromatogram \"empty run\" of the xml-file \"Empty\" holds no spectrum; it was imported empty.");
}

// A window's save writes the run's row only when the run itself changed: its spectra hold the links.
TEST_F(ChromatogramRuvXMLImportTest, AWindowSaveLeavesTheRunsRowUnlessTheRunItselfChanged) {
  auto* run = *context().insertNewObject<Chromatogram>("Chromatogram");
  run->setChromatogramName("before");
  ASSERT_TRUE(context().save().has_value());
  for (const bool renamed : {false, true}) {
    SCOPED_TRACE(renamed ? "renamed" : "only spectra added");
    if (renamed) run->setChromatogramName("after");
    auto* spectrum = *context().insertNewObject<Spectrum>("Spectrum");
    spectrum->setChromatogramNative(run);
    spectrum->setStartX2(renamed ? 2.0 : 1.0);
    // Linking a spectrum to the run touches the run too, through the relationship's other side.
    // This call has to take that change back before the save, but keep a change to the run's own
    // values.
    ChromatogramRuvXMLReader::releaseRunBeforeWindowSave(*run);
    EXPECT_EQ(run->isUpdated(), renamed);
    ASSERT_TRUE(context().save().has_value());
  }
  // After the reset the run is loaded afresh by this ID. That shows the new name was written and
  // that both spectra are linked to the run, including the one saved while the run's row was left
  // alone.
  const ManagedObjectID runID = run->objectID();
  context().reset();
  auto* stored = dynamic_cast<Chromatogram*>(context().existingObjectWithID(runID).value_or(nullptr));
  ASSERT_NE(stored, nullptr);
  EXPECT_EQ(stored->chromatogramName(), "after");
  EXPECT_EQ(spectraOf(context(), *stored).size(), 2u);
}

TEST(AcquiredSpectrumFileBatch, RangesOfOneRunNeverShareANameAndAFileOnDiskKeepsItsName) {
  testing::TemporaryFolder folder;
  // The stream is a temporary and closes at the end of this statement, so the file is on disk
  // before the names are set up. The space at the end belongs to the name.
  std::ofstream(folder.path() / "spectrum-60000 ") << "x";
  auto names = std::make_shared<AcquiredSpectrumFileBatch::Names>(folder.path());
  AcquiredSpectrumFileBatch first("/run/acquired", folder.path(), names, nullptr);
  AcquiredSpectrumFileBatch second("/run/acquired", folder.path(), names, nullptr);
  // The plain name is taken by the file on disk, so the first claim gets the suffix -0. The second
  // batch shares the same Names object and therefore moves on to -1.
  EXPECT_EQ(first.claimName("spectrum-60000 "), "spectrum-60000 -0");
  EXPECT_EQ(second.claimName("spectrum-60000 "), "spectrum-60000 -1");
  first.write("spectrum-60000 -0", Data{1, 2, 3});
  EXPECT_TRUE(first.finish().empty());
  EXPECT_EQ(std::filesystem::file_size(folder.path() / "spectrum-60000 -0"), 3u);
  // The first batch has finished, so this name now exists on disk. The write itself returns
  // nothing to check; finish() answers with the one failure.
  second.write("spectrum-60000 -0", Data{4});
  EXPECT_EQ(second.finish().size(), 1u) << "a file is never written over";
}

}  // namespace
}  // namespace tessivane
