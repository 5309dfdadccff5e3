// The MGF export of a run's fragment spectra: the ion block's lines and numbers, the slice sizes,
// a run with awkward spectra (centroided and profile, no peaks, no or two precursors, unordered
// start times) read back by a parser of the test's own, the same blocks however the list is sliced,
// and the failures: no file, a file that cannot be created or opened, a write that fails.
#include "exchange/ChromatogramMGFExport.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>

#include "foundations/ErrorDomains.h"
#include "platform/settings/UserDefaults.h"
#include "platform/ops/MainQueue.h"
#include "platform/store/PersistentStoreCoordinator.h"
#include "stored/spectra/SpectrumCentroiding.h"
#include "support/ExportDestination.h"
#include "support/TemporaryFolder.h"
#include "support/store/FailingStoreReads.h"
#include "support/stored/RunStoreTest.h"
#include "support/stored/SyntheticRun.h"
#include "exchange/MGFIonBlock.h"

namespace tessivane {
namespace {

// Tests the MGF export from single ion blocks and slice sizes up to whole files. The fixture
// builds runs whose spectra have their points in files, exportMGF starts an export and drives the
// main queue until the completion arrives, and readMGF turns the written text back into blocks by
// title. The tests then compare blocks, counts, progress and reports. The failure tests look at
// what is left behind: the destination file, temporary files and the activity counter, which has
// to be idle again.
std::string mgfBlockText(const MGFIonBlock& block) {
  std::string text;
  block.appendTo(text);
  return text;
}

TEST(MGFIonBlock, WritesTheKnownValuesWithCRLFLineEnds) {
  // Chosen for the rounding: m/z has five decimals, so 100.123456 becomes 100.12346, and
  // intensities have none. The halves go to the even neighbour: 2.5 gives 2, 3.5 gives 4 and the
  // precursor's 1234.5 gives 1234. The time of 12.5 minutes is written as 750 seconds.
  const std::vector<XYPoint> peaks{{100.123456, 2.5}, {200.0, 3.5}, {300.000004, 1234.49}};
  EXPECT_EQ(mgfBlockText({.titleNumber = 7,
                          .precursorMz = 445.12,
                          .precursorIntensity = 1234.5,
                          .timeInMinutes = 12.5,
                          .peaks = peaks}),
            "BEGIN IONS\nTITLE=Fragment Spectrum 7\nPEPMASS=445.12000\t1234\nRTINSECONDS=750\n"
            "100.12346\t2\n200.00000\t4\n300.00000\t1234\nEND IONS\n\n")
      << "ties round to even at 0 decimals";
  // Zero counts as absent. A precursor m/z of 0 drops the whole PEPMASS line even with an
  // intensity of 50, an intensity of 0 drops only the tab and the number, and a time of 0 drops
  // RTINSECONDS. The small time of 0.01 minutes is 0.6 seconds and is still written, rounded to 1.
  const struct {
    MGFIonBlock block;
    std::string expected;
  } cases[] = {
      {{.titleNumber = 1, .precursorMz = 0.0, .precursorIntensity = 50.0, .timeInMinutes = 0.0, .peaks = {}},
       "BEGIN IONS\nTITLE=Fragment Spectrum 1\nEND IONS\n\n"},
      {{.titleNumber = 2, .precursorMz = 445.12, .precursorIntensity = 0.0, .timeInMinutes = std::nullopt, .peaks = {}},
       "BEGIN IONS\nTITLE=Fragment Spectrum 2\nPEPMASS=445.12000\nEND IONS\n\n"},
      {{.titleNumber = 3, .precursorMz = std::nullopt, .precursorIntensity = std::nullopt, .timeInMinutes = 0.01, .peaks = {}},
       "BEGIN IONS\nTITLE=Fragment Spectrum 3\nRTINSECONDS=1\nEND IONS\n\n"},
  };
  for (const auto& [block, expected] : cases) EXPECT_EQ(mgfBlockText(block), expected);
}

TEST(MGFSliceSize, AtLeastTwentyElseAShareOfTheThreads) {
  // Ten spectra over eight threads would give slices of one or two, so the minimum of 20 applies;
  // 100 over 4 is above it and stays 25.
  EXPECT_EQ(mgfSliceSize(10, 8), 20u);
  EXPECT_EQ(mgfSliceSize(100, 4), 25u);
  // The share is 4860.625 and comes out as 4861: the fraction is not cut off.
  EXPECT_EQ(mgfSliceSize(38885, 8), 4861u);
  // An empty list still gives a size above zero.
  EXPECT_EQ(mgfSliceSize(0, 8), 20u);
  EXPECT_EQ(mgfSliceSize(1200, 1), 1200u);
}

// One ion block as read back: its other lines by key, its peak lines as text.
struct ReadIonBlock {
  std::map<std::string, std::string> keys;
  std::vector<std::string> peaks;
};

// Reads an MGF file whose lines end with a line feed; a line outside the format fails the test.
std::map<std::string, ReadIonBlock> readMGF(const std::string& text) {
  std::map<std::string, ReadIonBlock> blocks;
  // Has a value only between BEGIN IONS and END IONS, which is how nested, unopened and unclosed
  // blocks are noticed.
  std::optional<ReadIonBlock> open;
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t end = text.find('\n', at);
    EXPECT_NE(end, std::string::npos) << "a line without its line feed at " << at;
    // The expectation above does not stop the function. Without this break, end + 1 would wrap to
    // 0 and the reading would start again from the beginning.
    if (end == std::string::npos) break;
    const std::string line = text.substr(at, end - at);
    at = end + 1;
    EXPECT_EQ(line.find('\r'), std::string::npos) << "lines end with the line feed alone";
    if (line == "BEGIN IONS") {
      EXPECT_FALSE(open.has_value());
      open.emplace();
    } else if (line == "END IONS") {
      EXPECT_TRUE(open.has_value());
      // An END IONS without its beginning has already failed the test; going on would read through
      // an empty optional.
      if (!open) continue;
      // Copied before the block is moved away. A block without a title is filed under the empty
      // string.
      const std::string title = open->keys["TITLE"];
      EXPECT_FALSE(blocks.contains(title)) << title;
      blocks[title] = std::move(*open);
      open.reset();
      // At the very end of the text this compares an empty piece and fails the expectation; it
      // does not throw, since a position equal to the size is allowed.
      EXPECT_EQ(text.compare(at, 1, "\n"), 0) << "an empty line after each block";
      at += 1;
    } else if (open && line.find('=') != std::string::npos) {
      // Splits at the first equals sign, so a value may contain more of them. Peak lines have
      // none, which is how the two kinds of line are told apart.
      open->keys[line.substr(0, line.find('='))] = line.substr(line.find('=') + 1);
    } else if (open) {
      open->peaks.push_back(line);
    } else {
      ADD_FAILURE() << "a line outside a block: " << line;
    }
  }
  // A file that ends inside a block fails here.
  EXPECT_FALSE(open.has_value());
  return blocks;
}

std::string fileText(const std::filesystem::path& file) {
  // Binary mode keeps line ends as they were written, so readMGF can see a carriage return. A file
  // that cannot be opened gives an empty text.
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

struct MGFExportOutcome {
  // Counted and not just flagged, so that a test can see a completion that arrives twice.
  int calls = 0;
  MGFExportResult result;
  std::vector<ProgressUpdaterValues> progress;
};

class ChromatogramMGFExportTest : public testing::RunStoreTest {
protected:
  void SetUp() override {
    RunStoreTest::SetUp();
    // The standard defaults are shared by the whole process, so TearDown removes the key again.
    // The threshold of 2.0 lies above some points of the awkward run, which shows where it must
    // not be applied.
    ASSERT_TRUE(UserDefaults::standard().setObject(centroidedPeakIntensityThresholdForMSMSKey, Value(2.0)).has_value());
  }
  void TearDown() override {
    (void)UserDefaults::standard().removeObjectForKey(centroidedPeakIntensityThresholdForMSMSKey);
  }

  Chromatogram* namedRun(std::string name) {
    Chromatogram* run = newRun();
    run->setChromatogramName(std::move(name));
    // The run needs its data folder before fragment() is called, since the spectrum files get
    // their paths from the run.
    Expected<std::string> folder = library().createDataFolderForChromatogramWithBaseName("mgf");
    EXPECT_TRUE(folder.has_value());
    run->setDataFolderRelativePath(folder.value_or(""));
    run->setFragmentSpectrumModel(grid_.spectrumModel());
    run->setSpectrumModel(grid_.spectrumModel());
    return run;
  }

  // Adds one spectrum with its points in a file of its own. The start orders the spectra, while
  // the time is what the export writes; the two may differ. The points must not be empty and must
  // ascend in m/z, because the first and the last one become the spectrum's range.
  FragmentSpectrum* fragment(Chromatogram* run, double start, std::vector<PrecursorSelection*> precursors,
                             const std::vector<XYPoint>& points, bool centroided, std::optional<double> time) {
    FragmentSpectrum* spectrum = newFragmentSpectrum(run, start, precursors);
    spectrum->setCentroided(centroided);
    spectrum->setTime(time);
    const std::string path =
        library().relativePathForSpectrumFolderOfChromatogram(*run, true).value_or("") + "/f" + std::to_string(++files_);
    EXPECT_TRUE(spectrum->importDataPointsDataToRelativeFilePath(points, path).has_value());
    spectrum->setStartX(points.front().x);
    spectrum->setEndX(points.back().x);
    return spectrum;
  }

  PrecursorSelection* precursor(Chromatogram* run, double mz, double intensity) {
    PrecursorSelection* made = newSelection(run, mz);
    made->setIntensity(intensity);
    return made;
  }

  // Gaussian peaks (centre, height) with sigma 0.01 on the grid over [from, to].
  std::vector<XYPoint> profile(double from, double to, const std::vector<XYPoint>& peaks) const {
    std::vector<XYPoint> points;
    // The small slack keeps the end point in spite of rounding errors that add up over the steps:
    // from 300 to 301 in steps of 0.002 there are 501 points. With a sigma of 0.01, five steps
    // make one sigma.
    for (double mz = from; mz <= to + 1e-9; mz += grid_.spacing) {
      double y = 0.0;
      for (const XYPoint& peak : peaks) y += peak.y * std::exp(-0.5 * std::pow((mz - peak.x) / 0.01, 2));
      points.push_back({mz, y});
    }
    return points;
  }

  // Runs one export to its end and returns what the callbacks were given. It has to be called on
  // the thread the main queue is bound to, since it runs that queue while waiting.
  MGFExportOutcome exportMGF(Chromatogram& run, const std::filesystem::path& file, MGFExportOptions options = {}) {
    struct Shared {
      std::mutex mutex;
      MGFExportOutcome outcome;
    };
    // Both callbacks share ownership, so a call that comes after this function has returned still
    // finds live memory. The mutex lets them come from any thread.
    auto shared = std::make_shared<Shared>();
    Expected<void> started = exportFragmentListForMascotSearchToURLWithProgressUpdater(
        delegate_.services(), run, file,
        [shared](const ProgressUpdaterValues& values) {
          std::lock_guard lock(shared->mutex);
          shared->outcome.progress.push_back(values);
        },
        [shared](const MGFExportResult& result) {
          std::lock_guard lock(shared->mutex);
          ++shared->outcome.calls;
          shared->outcome.result = result;
        },
        options);
    EXPECT_TRUE(started.has_value()) << started.error().description();
    // Takes the mutex itself, so it must not be evaluated while the lock is held.
    const auto completed = [&] {
      std::lock_guard lock(shared->mutex);
      return shared->outcome.calls > 0;
    };
    // Waits for the first completion, at most five minutes. The short wait after it gives a second
    // completion time to arrive, without which calls == 1 would say little.
    EXPECT_TRUE(MainQueue::shared().runUntil(completed, std::chrono::minutes(5)));
    (void)MainQueue::shared().runUntil([] { return false; }, std::chrono::milliseconds(20));  // anything after it
    std::lock_guard lock(shared->mutex);
    return shared->outcome;
  }

  std::filesystem::path target(std::string_view name) const { return folder_.path() / name; }

  // Reaches from 50 to 2049.998 in steps of 0.002, so the profiles of the tests lie within it.
  testing::MzGrid grid_{.firstMz = 50.0, .spacing = 0.002, .points = 1000000};
  testing::TemporaryFolder folder_{"mgf-export"};
  int files_ = 0;
};

TEST_F(ChromatogramMGFExportTest, AwkwardRunReadsBackBlockByBlock) {
  Chromatogram* run = namedRun("awkward");
  // Two of the intensities are below the threshold of 2.0. Written without decimals, 1.0, 0.4 and
  // 99999.5 become 1, 0 and 100000.
  const std::vector<XYPoint> stored{{150.5, 1.0}, {250.25, 0.4}, {350.124, 99999.5}};
  // Listed by start time: 1 centroided, 2 profile, 3 without precursor, 4 with two, 5 profile
  // with a precursor of intensity 0, 6 with precursor m/z 0 and time 0.
  fragment(run, 3.0, {precursor(run, 600.0, 0.0)}, profile(300.0, 301.0, {{300.5, 9.0}}), false, 3.0);
  // Start and time disagree on purpose: the start of 1.0 makes this number 1, while ordering by
  // the time of 12.5 would put it last.
  fragment(run, 1.0, {precursor(run, 445.12, 1234.5)}, stored, true, 12.5);
  fragment(run, 5.0, {precursor(run, 0.0, 10.0)}, stored, true, 0.0);
  fragment(run, 2.0, {precursor(run, 500.0, 7.0)}, profile(199.0, 402.0, {{200.0, 5000.0}, {400.5, 800.0}}), false, 2.0);
  fragment(run, 2.5, {}, stored, true, 2.5);
  fragment(run, 2.7, {precursor(run, 500.0, 1.0), precursor(run, 501.0, 1.0)}, stored, true, 2.7);
  save();

  const std::filesystem::path file = target("awkward.mgf");
  // Far longer than the export, so leftovers of the old content would show up as an x in the text
  // read back.
  std::ofstream(file) << std::string(100000, 'x');  // a longer file is cut
  const MGFExportOutcome outcome = exportMGF(*run, file);
  ASSERT_EQ(outcome.calls, 1);
  const MGFExportResult& result = outcome.result;
  EXPECT_TRUE(result.success);
  EXPECT_EQ(result.spectrumCount, 6);
  EXPECT_EQ(result.ionBlocksWritten, 4);
  EXPECT_EQ(result.spectraLeftOut, 2);
  EXPECT_TRUE(result.errors.empty());
  EXPECT_FALSE(result.error.has_value());
  EXPECT_TRUE(delegate_.terminationActivityCounter().isIdle());

  const std::string text = fileText(file);
  EXPECT_EQ(text.find('x'), std::string::npos);
  std::map<std::string, ReadIonBlock> blocks = readMGF(text);
  // The spectra left out keep their numbers: the titles go 1, 2, 5, 6 and are not closed up to 1
  // to 4.
  ASSERT_EQ(blocks.size(), 4u) << text;
  const ReadIonBlock& centroided = blocks["Fragment Spectrum 1"];
  EXPECT_EQ(centroided.keys.at("PEPMASS"), "445.12000\t1234");
  EXPECT_EQ(centroided.keys.at("RTINSECONDS"), "750");
  EXPECT_EQ(centroided.peaks, (std::vector<std::string>{"150.50000\t1", "250.25000\t0", "350.12400\t100000"}))
      << "stored points are written unchanged, below the threshold too";

  const ReadIonBlock& centroids = blocks["Fragment Spectrum 2"];
  EXPECT_EQ(centroids.keys.at("PEPMASS"), "500.00000\t7");
  EXPECT_EQ(centroids.keys.at("RTINSECONDS"), "120");
  ASSERT_EQ(centroids.peaks.size(), 2u);
  // Only the first decimals are compared, because the centroid is calculated from the sampled
  // profile and need not hit 200 exactly.
  EXPECT_EQ(centroids.peaks[0].substr(0, 6), "200.00");
  EXPECT_EQ(centroids.peaks[1].substr(0, 6), "400.50");
  EXPECT_EQ(blocks["Fragment Spectrum 5"].keys.at("PEPMASS"), "600.00000") << "no intensity, no tab";
  EXPECT_EQ(blocks["Fragment Spectrum 5"].peaks.size(), 1u);
  EXPECT_FALSE(blocks.contains("Fragment Spectrum 3") || blocks.contains("Fragment Spectrum 4"));

  const ReadIonBlock& bare = blocks["Fragment Spectrum 6"];
  EXPECT_FALSE(bare.keys.contains("PEPMASS"));
  EXPECT_FALSE(bare.keys.contains("RTINSECONDS"));
  // Only TITLE is left, as neither a precursor m/z of 0 nor a time of 0 is written.
  EXPECT_EQ(bare.keys.size(), 1u);

  // One opening update, one for each of the six spectra and one closing update. The two spectra
  // left out advance the progress as well, so it reaches its maximum of 6.
  ASSERT_EQ(outcome.progress.size(), 1u + 6u + 1u);
  EXPECT_EQ(outcome.progress.front().maximumIndicatorValue, 6.0);
  EXPECT_EQ(outcome.progress[1].incrementBy, 1.0);
  EXPECT_TRUE(outcome.progress.back().dictionary().empty()) << "the end";

  const std::vector<Report> reports = delegate_.recordingSink().reports();
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0].messageText, "Export of fragment spectrum list finished.");
  EXPECT_EQ(reports[0].informativeText, "4 fragment spectra exported\n2 fragment spectra without one precursor left out");
}

// Many small slices and chunks write the same blocks as one slice in one chunk.
TEST_F(ChromatogramMGFExportTest, SlicingChangesNeitherTheBlocksNorTheirNumbers) {
  Chromatogram* run = namedRun("sliced");
  // Start times fall as i grows, so the order of insertion is the reverse of the numbering. The
  // last spectrum, i = 44, starts at 5.6 and becomes number 1, with m/z 444 and intensity 440.
  for (int i = 0; i < 45; ++i)
    fragment(run, 10.0 - 0.1 * i, {precursor(run, 400.0 + i, 10.0 * i)},
             {{100.0 + i, 5.0}, {200.0 + i, 50.0 + i}}, true, 10.0 - 0.1 * i);
  save();
  // With one thread the share is all 45 spectra, which makes a single slice.
  delegate_.setMaximumNumberOfThreads(1);
  const MGFExportOutcome whole = exportMGF(*run, target("whole.mgf"));
  delegate_.setMaximumNumberOfThreads(4);
  // With the usual minimum of 20, four threads would get slices of 20, 20 and 5. Lowering it to 4
  // lets the share of about eleven for each thread stand.
  const MGFExportOutcome sliced = exportMGF(*run, target("sliced.mgf"), {.smallestSliceSize = 4, .chunkSize = 3});
  ASSERT_TRUE(whole.result.success && sliced.result.success);
  EXPECT_EQ(sliced.result.ionBlocksWritten, 45);
  const std::map<std::string, ReadIonBlock> wholeBlocks = readMGF(fileText(target("whole.mgf")));
  const std::map<std::string, ReadIonBlock> slicedBlocks = readMGF(fileText(target("sliced.mgf")));
  ASSERT_EQ(slicedBlocks.size(), 45u);
  // Compared by title, so the blocks need not stand in the same order in both files.
  for (const auto& [title, block] : wholeBlocks) {
    ASSERT_TRUE(slicedBlocks.contains(title));
    EXPECT_EQ(slicedBlocks.at(title).keys, block.keys);
    EXPECT_EQ(slicedBlocks.at(title).peaks, block.peaks);
  }
  // The earliest spectrum (added last, at 10.0 - 4.4) is number 1.
  EXPECT_EQ(wholeBlocks.at("Fragment Spectrum 1").keys.at("PEPMASS"), "444.00000\t440");
}

TEST_F(ChromatogramMGFExportTest, AFileThatCannotBePreparedStartsNothing) {
  Chromatogram* run = namedRun("nowhere");
  fragment(run, 1.0, {precursor(run, 400.0, 1.0)}, {{100.0, 5.0}}, true, 1.0);
  save();
  // Puts a folder where the third case wants its file, so that the path exists but cannot be
  // written as a file.
  std::filesystem::create_directories(target("a folder"));
  const struct {
    std::filesystem::path file;
    std::int64_t code;
  } cases[] = {
      {"", MGFExportErrors::noFileLocationCode},
      {target("missing/folder/out.mgf"), MGFExportErrors::fileNotCreatedCode},
      {target("a folder"), MGFExportErrors::fileNotWrittenCode},
  };
  for (const auto& [file, code] : cases) {
    // Captured by reference below, so the short wait has to end before this variable goes out of
    // scope.
    bool called = false;
    Expected<void> started = exportFragmentListForMascotSearchToURLWithProgressUpdater(
        delegate_.services(), *run, file, {}, [&](const MGFExportResult&) { called = true; });
    ASSERT_FALSE(started.has_value()) << file;
    EXPECT_TRUE(started.error().is(std::string(tessivaneErrorDomain), code)) << started.error().description();
    (void)MainQueue::shared().runUntil([] { return false; }, std::chrono::milliseconds(20));
    EXPECT_FALSE(called);
  }
  // An export that does not start must not leave an activity counted. The caller gets the error as
  // the return value, so nothing is reported either.
  EXPECT_TRUE(delegate_.terminationActivityCounter().isIdle());
  EXPECT_TRUE(delegate_.recordingSink().reports().empty());
}

// A link planted at the destination is replaced by the export's file, never written through.
TEST_F(ChromatogramMGFExportTest, ALinkAtTheDestinationIsReplacedNotFollowed) {
  Chromatogram* run = namedRun("linked");
  fragment(run, 1.0, {precursor(run, 400.0, 1.0)}, {{100.0, 5.0}}, true, 1.0);
  save();
  const std::filesystem::path file = target("linked.mgf");
  const std::filesystem::path victim = testing::plantLinkAt(file);
  EXPECT_TRUE(exportMGF(*run, file).result.success);
  // The file the link pointed to has to keep its own text, and the destination has to be a regular
  // file holding the export.
  EXPECT_EQ(testing::destinationText(victim), "victim");
  EXPECT_FALSE(std::filesystem::is_symlink(file));
  EXPECT_NE(testing::destinationText(file).find("BEGIN IONS"), std::string::npos);
}

TEST_F(ChromatogramMGFExportTest, AFailedReadOfTheSpectrumListLeavesNoFileBehind) {
  Chromatogram* run = namedRun("unreadable");
  fragment(run, 1.0, {precursor(run, 400.0, 1.0)}, {{100.0, 5.0}}, true, 1.0);
  // The run has to be stored before the reads are made to fail below.
  save();
  const std::filesystem::path file = target("unread.mgf");
  bool called = false;
  {
    testing::FailingStoreReads failing(*context().persistentStoreCoordinator()->persistentStore(),
                                       testing::FailingStoreReads::everyRead());
    Expected<void> started = exportFragmentListForMascotSearchToURLWithProgressUpdater(
        delegate_.services(), *run, file, {}, [&](const MGFExportResult&) { called = true; });
    // The list is read before the export counts as started, so the error comes back from the call
    // itself and the completion stays silent.
    EXPECT_FALSE(started.has_value());
  }
  (void)MainQueue::shared().runUntil([] { return false; }, std::chrono::milliseconds(20));
  EXPECT_FALSE(called);
  EXPECT_FALSE(std::filesystem::exists(file));
  EXPECT_TRUE(delegate_.terminationActivityCounter().isIdle());
}

// A file size limit makes the writes fail part way (EFBIG, with SIGXFSZ ignored): the partial file
// goes, the file it would have replaced stays.
TEST_F(ChromatogramMGFExportTest, AFailedWriteKeepsTheFileItWouldReplaceAndReportsIt) {
  Chromatogram* run = namedRun("full disk");
  // Each peak line takes 15 bytes, such as "100.00000\t1000" and its line feed, so a block has
  // about 6000 bytes and the 60 blocks about 360000. The limit of 20000 is passed within the
  // fourth block.
  std::vector<XYPoint> points;
  for (int i = 0; i < 400; ++i) points.push_back({100.0 + i, 1000.0 + i});
  for (int i = 0; i < 60; ++i) fragment(run, 0.1 * i, {precursor(run, 400.0, 1.0)}, points, true, 0.1 * i);
  // Comes before the limit is set, because the limit holds for the whole process and would hit the
  // store's files too.
  save();

  rlimit former{};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &former), 0);
  // By default this signal ends the process; once it is ignored, the write returns an error that
  // the export can handle.
  const auto formerHandler = std::signal(SIGXFSZ, SIG_IGN);
  rlimit limited = former;
  // Only the soft limit is lowered. The hard limit stays, so the process may raise the soft one
  // again afterwards.
  limited.rlim_cur = 20000;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limited), 0);
  const std::filesystem::path file = target("limited.mgf");
  std::ofstream(file) << "old";
  const MGFExportOutcome outcome = exportMGF(*run, file, {.chunkSize = 5});
  // Lifted before the checks, so that nothing written from here on meets the limit.
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &former), 0);
  std::signal(SIGXFSZ, formerHandler);

  EXPECT_EQ(outcome.calls, 1);
  EXPECT_FALSE(outcome.result.success);
  ASSERT_TRUE(outcome.result.error.has_value());
  EXPECT_TRUE(outcome.result.error->is(std::string(tessivaneErrorDomain), MGFExportErrors::exportFailedCode));
  // The old text survives because the export writes to a temporary file first; the next check
  // shows that this file is gone too.
  EXPECT_EQ(testing::destinationText(file), "old");
  EXPECT_EQ(testing::temporaryFilesIn(file.parent_path()), 0u);
  EXPECT_TRUE(delegate_.terminationActivityCounter().isIdle());
  const std::vector<Report> reports = delegate_.recordingSink().reports();
  // A failure after the start is reported to the user once, in addition to the error in the
  // result.
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0].style, ReportStyle::critical);
  EXPECT_EQ(reports[0].messageText, "Failure in exporting the Mascot mgf file.");
}

}  // namespace
}  // namespace tessivane
