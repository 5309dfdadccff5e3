// The streamed mzML export of runs built in the store: a valid, indexed, checksummed file for
// awkward runs (no name, a name outside ASCII, fragments before any MS1 spectrum, equal start
// times, two selections, charges absent and 0, a spectrum without points), the only-unassigned
// choice, the same file whatever the batch size, and the failures: a target that cannot be removed
// or created, a write that fails.
#include "exchange/ChromatogramMzMLExport.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>
#include <regex>

#include <fmt/format.h>

#include "foundations/ProcessAlias.h"
#include "stored/PeptideID.h"
#include "support/ExportDestination.h"
#include "support/TemporaryFolder.h"
#include "support/stored/RunStoreTest.h"
#include "support/stored/SyntheticRun.h"
#include "exchange/ChromatogramMzMLDocument.h"
#include "exchange/MzMLExportTestSupport.h"

namespace tessivane {
namespace {

using testing::checkedMzMLIndex;
using testing::exportRunAsMzML;
using testing::MzMLExportOutcome;
using testing::mzMLFileText;
using testing::mzMLSchemaComplaints;
using testing::mzMLTextBetween;

// Fixture for exports of runs built in the store. A test calls namedRun first, hangs spectra and
// fragment spectra on the run, gives them points with writePoints, which needs the run's data
// folder and the link from spectrum to run, and calls save before exporting. GoogleTest makes a
// new fixture object for each test, so the folder and the file counter start afresh.
class ChromatogramMzMLExportTest : public testing::RunStoreTest {
protected:
  // The folder's base name is "export" whatever the run is called, so a name such as "Läufer α/β",
  // slash included, reaches the exported document but not the path of the points files. Passing
  // nullopt gives a run without a name.
  Chromatogram* namedRun(std::optional<std::string> name) {
    Chromatogram* run = newRun();
    run->setChromatogramName(std::move(name));
    Expected<std::string> folder = library().createDataFolderForChromatogramWithBaseName("export");
    EXPECT_TRUE(folder.has_value());
    run->setDataFolderRelativePath(folder.value_or(""));
    // The points files are written on the grid of the run's spectrum models.
    run->setSpectrumModel(testing::MzGrid{.firstMz = 0.0, .spacing = 0.001, .points = 2000000}.spectrumModel());
    // Step n of the grid lies at n × 0.001, up to 1999.999 for the last of the two million points.
    // The m/z values used here fall on steps, 300.125 on step 300125 for one, which lets a test
    // look for them with all their decimals.
    run->setFragmentSpectrumModel(testing::MzGrid{.firstMz = 0.0, .spacing = 0.001, .points = 2000000}.spectrumModel());
    return run;
  }

  // Points written to the spectrum's own file in the run's folder.
  void writePoints(Spectrum* spectrum, const std::vector<XYPoint>& points) {
    // The counter is raised before use, so files are called s1, s2 and so on and no two spectra of
    // a test share one. The folder is found through runOf, hence the spectrum must already belong
    // to a run.
    const std::string path = library().relativePathForSpectrumFolderOfChromatogram(*runOf(spectrum), true).value_or("") +
                             "/s" + std::to_string(++pointFiles_);
    ASSERT_TRUE(spectrum->importDataPointsDataToRelativeFilePath(points, path).has_value());
    // The range is read from the two ends of the list, so the points must be sorted by m/z and
    // there must be at least one. A spectrum without points is made by not calling this method at
    // all.
    spectrum->setStartX(points.front().x);
    spectrum->setEndX(points.back().x);
  }

  Chromatogram* runOf(Spectrum* spectrum) {
    // A fragment spectrum is a Spectrum too but hangs on its run through precursorChromatogram, so
    // the cast has to be tried before chromatogramNative is asked.
    if (auto* fragment = dynamic_cast<FragmentSpectrum*>(spectrum)) return fragment->precursorChromatogram();
    return spectrum->chromatogramNative();
  }

  PrecursorSelection* selection(Chromatogram* run, double mz, std::optional<std::int32_t> charge, double intensity) {
    PrecursorSelection* made = newSelection(run, mz);
    made->setCharge(charge);
    made->setIntensity(intensity);
    return made;
  }

  std::filesystem::path target(std::string_view name) { return folder_.path() / name; }

  testing::TemporaryFolder folder_{"mzml-export"};
  int pointFiles_ = 0;
};

// Intensity rises with m/z, so the last point is the base peak: with shift 0 that is 1e6 at
// 300.125. The shift moves the m/z values alone, which tells the spectra of a test apart.
std::vector<XYPoint> somePoints(double shift) {
  return {{100.0 + shift, 5.0}, {200.25 + shift, 70.5}, {300.125 + shift, 1e6}};
}

// What the spectrum elements of the file say: id, ms level and the spectrumRefs of its precursors.
struct WrittenSpectrum {
  std::string id;
  std::string level;
  std::vector<std::string> spectrumRefs;
  // Counted apart from spectrumRefs, because a precursor may name no spectrum: scan=1 of the
  // awkward run has one precursor and an empty list.
  std::size_t precursors = 0;
  friend bool operator==(const WrittenSpectrum&, const WrittenSpectrum&) = default;
};

std::vector<WrittenSpectrum> writtenSpectra(const std::string& text) {
  std::vector<WrittenSpectrum> spectra;
  const std::regex spectrumTag(R"re(<spectrum index="\d+" id="([^"]+)")re");
  for (std::sregex_iterator it(text.begin(), text.end(), spectrumTag), end; it != end; ++it) {
    const std::size_t from = static_cast<std::size_t>(it->position());
    // The element is cut out first so that the searches below cannot run on into the next
    // spectrum. Without a closing tag the rest of the text is taken.
    const std::string element = text.substr(from, text.find("</spectrum>", from) - from);
    WrittenSpectrum spectrum{(*it)[1], mzMLTextBetween(element, "name=\"ms level\" value=\"", "\""), {}, 0};
    for (std::size_t at = element.find("<precursor"); at != std::string::npos; at = element.find("<precursor", at + 1)) {
      // The search text is ten characters long and also begins precursorList. The eleventh
      // character decides: a blank or a closing bracket makes it a precursor element, the L of the
      // list is passed over.
      if (element.compare(at, 11, "<precursor ") != 0 && element.compare(at, 11, "<precursor>") != 0) continue;
      ++spectrum.precursors;
      const std::string tag = element.substr(at, element.find('>', at) - at);
      if (std::string ref = mzMLTextBetween(tag, "spectrumRef=\"", "\""); !ref.empty()) spectrum.spectrumRefs.push_back(ref);
    }
    spectra.push_back(spectrum);
  }
  return spectra;
}

TEST_F(ChromatogramMzMLExportTest, AwkwardRunGivesAValidIndexedFile) {
  Chromatogram* run = namedRun("Läufer α/β");
  std::vector<Spectrum*> ms1 = addSpectraAt(run, {1.0, 2.0, 3.0});
  writePoints(ms1[0], somePoints(0));
  writePoints(ms1[2], somePoints(1));  // ms1[1] has no points at all
  ms1[1]->setPolarity(std::nullopt);
  FragmentSpectrum* early = newFragmentSpectrum(run, 0.5, {selection(run, 450.0, std::nullopt, 10.0)});
  FragmentSpectrum* twin = newFragmentSpectrum(
      run, 2.0, {selection(run, 500.0, 2, 1234.9), selection(run, 600.0, 0, 99.0)});
  FragmentSpectrum* later = newFragmentSpectrum(run, 2.5, {selection(run, 700.0, 3, 5.0)});
  for (FragmentSpectrum* fragment : {early, twin, later}) writePoints(fragment, somePoints(0.5));
  save();

  const std::filesystem::path file = target("awkward.mzML");
  const MzMLExportOutcome outcome = exportRunAsMzML(delegate_.services(), *run, file);
  ASSERT_EQ(outcome.calls, 1);
  // GoogleTest evaluates the streamed text when the check fails, so the error is dereferenced for
  // a failed export alone and must be present then.
  ASSERT_TRUE(outcome.success) << outcome.error->description();
  EXPECT_EQ(outcome.spectra, 3);
  EXPECT_EQ(outcome.fragmentSpectra, 3);
  EXPECT_TRUE(delegate_.terminationActivityCounter().isIdle());

  EXPECT_EQ(mzMLSchemaComplaints(file), "");
  const std::string text = mzMLFileText(file);
  EXPECT_EQ(checkedMzMLIndex(text),
            (std::vector<std::string>{"scan=1", "scan=2", "scan=3", "scan=4", "scan=5", "scan=6"}));
  const std::vector<WrittenSpectrum> expected{
      {"scan=1", "2", {}, 1},  // before any MS1 spectrum: its precursor names none
      {"scan=2", "1", {}, 0},
      {"scan=3", "1", {}, 0},  // the MS1 spectrum comes first at an equal start time
      {"scan=4", "2", {"scan=3", "scan=3"}, 2},
      {"scan=5", "2", {"scan=3"}, 1},
      {"scan=6", "1", {}, 0},
  };
  EXPECT_EQ(writtenSpectra(text), expected);
  EXPECT_NE(text.find(R"(<spectrumList count="6" )"), std::string::npos);
  EXPECT_NE(text.find(R"(<mzML xmlns="http://psi.hupo.org/ms/mzml")"), std::string::npos);
  EXPECT_NE(text.find(R"(id="Läufer α/β" version="1.1.0")"), std::string::npos) << "mzML keeps the name";
  // An NCName allows neither blank nor slash, and each replaced character gives one underscore,
  // not one for each UTF-8 byte: ä becomes one, and the blank, α, the slash and β become the four
  // at the end.
  EXPECT_NE(text.find(R"(<run id="L_ufer____" )"), std::string::npos);
  EXPECT_NE(text.find(R"(<chromatogram index="0" id="TIC" defaultArrayLength="3">)"), std::string::npos);
  EXPECT_NE(text.find(R"(<spectrum index="2" id="scan=3" defaultArrayLength="0">)"), std::string::npos);
  EXPECT_EQ(text.find("timeStamp"), std::string::npos);
  // Charge 0 is written, an absent charge is not; no polarity term without a polarity.
  EXPECT_EQ(std::count(text.begin(), text.end(), '\0'), 0);
  const std::string twinElement = mzMLTextBetween(text, R"(id="scan=4")", "</spectrum>");
  EXPECT_NE(twinElement.find(R"(name="charge state" value="0")"), std::string::npos);
  EXPECT_EQ(mzMLTextBetween(text, R"(id="scan=1")", "</spectrum>").find("charge state"), std::string::npos);
  // The polarity terms of the PSI-MS vocabulary are called "positive scan" and "negative scan", so
  // a name ending in a blank and "scan" would show either.
  EXPECT_EQ(mzMLTextBetween(text, R"(id="scan=3")", "</spectrum>").find(" scan\""), std::string::npos);
  EXPECT_TRUE(text.ends_with("</fileChecksum>\n</indexedmzML>"));
  const std::string firstMS1 = mzMLTextBetween(text, R"(id="scan=2")", "</spectrum>");
  EXPECT_NE(firstMS1.find(R"(name="base peak m/z" value="300.125000000000")"), std::string::npos) << firstMS1;
  EXPECT_NE(firstMS1.find(R"(name="lowest observed m/z" value="100.000000000000")"), std::string::npos);

  ASSERT_FALSE(outcome.progress.empty());
  EXPECT_EQ(outcome.progress.front().maximumIndicatorValue, 6.0);
  EXPECT_EQ(outcome.progress.back().info, "%li spectra, %li fragment spectra exported");
  EXPECT_EQ(outcome.progress.back().incrementBy, 6.0);
}

TEST_F(ChromatogramMzMLExportTest, RunWithoutNameOrFragmentsReportsSpectraOnly) {
  Chromatogram* run = namedRun(std::nullopt);
  std::vector<Spectrum*> ms1 = addSpectraAt(run, {0.1, 0.2});
  for (Spectrum* spectrum : ms1) writePoints(spectrum, somePoints(0));
  save();
  const std::filesystem::path file = target("unnamed.mzML");
  const MzMLExportOutcome outcome = exportRunAsMzML(delegate_.services(), *run, file);
  ASSERT_TRUE(outcome.success) << outcome.error->description();
  EXPECT_EQ(outcome.fragmentSpectra, 0);
  EXPECT_EQ(mzMLSchemaComplaints(file), "");
  const std::string text = mzMLFileText(file);
  EXPECT_EQ(checkedMzMLIndex(text).size(), 2u);
  EXPECT_NE(text.find(R"(<run id="run" )"), std::string::npos);
  EXPECT_NE(text.find(R"(id="" version="1.1.0")"), std::string::npos);
  EXPECT_NE(text.find(R"(<sourceFile id="Tessivane_sourceFile" name="" location="file:///)"), std::string::npos);
  for (const ProgressUpdaterValues& values : outcome.progress)
    if (values.info) {
      EXPECT_EQ(*values.info, "%li spectra exported");
    }
}

TEST_F(ChromatogramMzMLExportTest, OnlyUnassignedFragmentSpectraLeaveNoGaps) {
  Chromatogram* run = namedRun("ids");
  std::vector<Spectrum*> ms1 = addSpectraAt(run, {1.0, 2.0});
  FragmentSpectrum* identified = newFragmentSpectrum(run, 1.5, {selection(run, 500.0, 2, 1.0)});
  FragmentSpectrum* unidentified = newFragmentSpectrum(run, 2.5, {selection(run, 600.0, 2, 1.0)});
  auto* peptide = *context().insertNewObject<PeptideID>(PeptideID::entityName);
  ASSERT_TRUE(identified->mutablePeptideIDs().insert(peptide).has_value());
  for (Spectrum* spectrum : {ms1[0], ms1[1], static_cast<Spectrum*>(identified), static_cast<Spectrum*>(unidentified)})
    writePoints(spectrum, somePoints(0));
  save();

  const MzMLExportOutcome only = exportRunAsMzML(delegate_.services(), *run, target("only.mzML"), true);
  ASSERT_TRUE(only.success) << only.error->description();
  EXPECT_EQ(only.spectra, 2);
  EXPECT_EQ(only.fragmentSpectra, 1);
  const std::string text = mzMLFileText(target("only.mzML"));
  EXPECT_EQ(mzMLSchemaComplaints(target("only.mzML")), "");
  EXPECT_EQ(checkedMzMLIndex(text), (std::vector<std::string>{"scan=1", "scan=2", "scan=3"}));
  EXPECT_EQ(writtenSpectra(text).back(), (WrittenSpectrum{"scan=3", "2", {"scan=2"}, 1}));
  EXPECT_NE(text.find(R"(<spectrumList count="3" )"), std::string::npos);
  EXPECT_EQ(only.progress.front().maximumIndicatorValue, 4.0) << "the bar counts every spectrum handled";

  const MzMLExportOutcome all = exportRunAsMzML(delegate_.services(), *run, target("all.mzML"), false);
  EXPECT_EQ(all.fragmentSpectra, 2);
}

TEST_F(ChromatogramMzMLExportTest, TheFileDoesNotDependOnTheBatchSizeOrTheWorkers) {
  Chromatogram* run = namedRun("batches");
  std::vector<double> starts;
  for (int i = 0; i < 51; ++i) starts.push_back(0.01 * i);
  std::vector<Spectrum*> ms1 = addSpectraAt(run, starts);
  for (std::size_t i = 0; i < ms1.size(); ++i) writePoints(ms1[i], somePoints(static_cast<double>(i)));
  save();
  std::string first;
  // The 51 spectra do not divide evenly: batches of 50 leave one over, batches of 7 leave two, and
  // 51 fit in one batch. The last choice sets both byte capacities to 1, less than any batch
  // takes, so the export has to get on when a single batch exceeds them.
  const std::vector<MzMLExportOptions> choices{
      {.batchSize = 50, .workerCount = 1}, {.batchSize = 1, .workerCount = 1}, {.batchSize = 7, .workerCount = 1},
      {.batchSize = 51, .workerCount = 1}, {.batchSize = 1, .workerCount = 4}, {.batchSize = 7, .workerCount = 3},
      {.batchSize = 50, .workerCount = 8},
      {.batchSize = 3, .workerCount = 4, .writerByteCapacity = 1, .aheadByteCapacity = 1}};
  for (const MzMLExportOptions& options : choices) {
    SCOPED_TRACE(fmt::format("{} spectra a batch, {} workers", options.batchSize, options.workerCount));
    const std::filesystem::path file =
        target(fmt::format("batch-{}-{}.mzML", options.batchSize, options.workerCount));
    const MzMLExportOutcome outcome = exportRunAsMzML(delegate_.services(), *run, file, std::nullopt, options);
    ASSERT_TRUE(outcome.success) << outcome.error->description();
    EXPECT_EQ(outcome.spectra, 51);
    const std::string text = mzMLFileText(file);
    // The first file, from one worker, is checked against the index and the schema. The others
    // need no check of their own since they must equal it byte for byte.
    if (first.empty()) {
      first = text;
      EXPECT_EQ(checkedMzMLIndex(text).size(), 51u);
      EXPECT_EQ(mzMLSchemaComplaints(file), "");
    }
    EXPECT_TRUE(text == first);
  }
}

TEST_F(ChromatogramMzMLExportTest, TargetsThatCannotBeReplacedOrCreatedFailAtOnce) {
  Chromatogram* run = namedRun("targets");
  writePoints(addSpectraAt(run, {1.0})[0], somePoints(0));
  save();

  const std::filesystem::path existing = target("existing.mzML");
  std::ofstream(existing) << "old";
  EXPECT_TRUE(exportRunAsMzML(delegate_.services(), *run, existing).success) << "an existing file is replaced";
  EXPECT_NE(mzMLFileText(existing), "old");
  const std::filesystem::path linked = target("linked.mzML");
  const std::filesystem::path victim = testing::plantLinkAt(linked);
  EXPECT_TRUE(exportRunAsMzML(delegate_.services(), *run, linked).success);
  EXPECT_EQ(testing::destinationText(victim), "victim") << "a link is replaced, never written through";
  EXPECT_FALSE(std::filesystem::is_symlink(linked));

  const std::filesystem::path folder = target("folder.mzML");
  // A folder with something in it cannot be removed by a plain remove; an empty one could be, and
  // the export might then succeed.
  std::filesystem::create_directories(folder / "inside");
  MzMLExportOutcome kept = exportRunAsMzML(delegate_.services(), *run, folder);
  EXPECT_EQ(kept.calls, 1);
  ASSERT_TRUE(kept.error.has_value());
  EXPECT_TRUE(kept.error->is("Tessivane_Error", MzMLExportErrors::fileNotRemovedCode));
  EXPECT_EQ(kept.error->message(),
            "The mzML file could not be written because the file \"folder.mzML\" exists already and could not be "
            "removed.");
  EXPECT_TRUE(std::filesystem::is_directory(folder / "inside")) << "left as it was";

  MzMLExportOutcome uncreated = exportRunAsMzML(delegate_.services(), *run, target("missing/run.mzML"));
  EXPECT_EQ(uncreated.calls, 1);
  ASSERT_TRUE(uncreated.error.has_value());
  EXPECT_TRUE(uncreated.error->is("Tessivane_Error", MzMLExportErrors::fileNotWrittenCode));
  EXPECT_TRUE(uncreated.error->message().starts_with(
      "The mzML file could not be written because the output file \"run.mzML\" could not be created.\rReason: "))
      << uncreated.error->message();
  EXPECT_TRUE(delegate_.terminationActivityCounter().isIdle());

  // An empty path ends the call without running the completion, so a caller that waits for it must
  // not pass one.
  int calls = 0;
  saveAsMZMLToFileOnlyUnassignedFragmentSpectraWithProgressUpdaterAndCompletionBlock(
      delegate_.services(), *run, {}, std::nullopt, {}, [&](bool, std::optional<Error>, std::int64_t, std::int64_t) { ++calls; });
  EXPECT_EQ(calls, 0) << "no file, no completion";
}

// A file size limit makes the writes fail part way (EFBIG, with SIGXFSZ ignored): the partial file
// goes, the file it would have replaced stays.
TEST_F(ChromatogramMzMLExportTest, AFailedWriteKeepsTheFileItWouldReplaceAndReportsIt) {
  Chromatogram* run = namedRun("full disk");
  std::vector<double> starts;
  // At 100 bytes each, 200 spectra already reach the limit of 20000 set below, and an mzML
  // spectrum element takes more, so the write breaks off inside the file.
  for (int i = 0; i < 200; ++i) starts.push_back(0.01 * i);
  for (Spectrum* spectrum : addSpectraAt(run, starts)) writePoints(spectrum, somePoints(0));
  save();

  rlimit former{};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &former), 0);
  const auto formerHandler = std::signal(SIGXFSZ, SIG_IGN);
  rlimit limited = former;
  // The soft limit alone is lowered. The hard limit stays, so the process may raise the soft one
  // back to its former value without privileges.
  limited.rlim_cur = 20000;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limited), 0);
  const std::filesystem::path file = target("limited.mzML");
  std::ofstream(file) << "old";
  const MzMLExportOutcome outcome = exportRunAsMzML(delegate_.services(), *run, file, std::nullopt, {.batchSize = 5});
  // Limit and handler belong to the whole process. They are put back before the first check, so a
  // failed ASSERT there cannot leave later tests with them, and the limit goes before the handler,
  // so no write meets a low limit with the default action, which ends the process.
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &former), 0);
  std::signal(SIGXFSZ, formerHandler);

  EXPECT_EQ(outcome.calls, 1);
  EXPECT_FALSE(outcome.success);
  ASSERT_TRUE(outcome.error.has_value());
  EXPECT_TRUE(outcome.error->is("Tessivane_Error", MzMLExportErrors::fileNotWrittenCode)) << outcome.error->description();
  EXPECT_EQ(outcome.spectra, 0);
  EXPECT_EQ(testing::destinationText(file), "old");
  EXPECT_EQ(testing::temporaryFilesIn(file.parent_path()), 0u);
  EXPECT_TRUE(delegate_.terminationActivityCounter().isIdle());
}

TEST(ChromatogramMzMLDocument, RunIDsAreNCNamesThatNoOtherIDHolds) {
  // An NCName starts with a letter or underscore: "2024 run" gets an underscore in front and one
  // for the blank, "-x" one in front with its hyphen kept. "MS" and "Tessivane" are well formed
  // but taken elsewhere in the document, so they get the ending _run.
  const std::pair<std::optional<std::string>, std::string> cases[] = {
      {std::nullopt, "run"},       {"", "run"},
      {"Run_1.a-b", "Run_1.a-b"},  {"2024 run", "_2024_run"},
      {"a:b/c", "a_b_c"},          {"Läufer", "L_ufer"},
      {"-x", "_-x"},               {"MS", "MS_run"},
      {"Tessivane", "Tessivane_run"},
  };
  for (const auto& [name, id] : cases) EXPECT_EQ(ChromatogramMzMLDocument::runID(name), id) << name.value_or("(none)");
}

// OpenMS's semantic validation refuses a source file without a checksum term, beside its native
// identifier format and its file format.
TEST(ChromatogramMzMLDocument, SourceFileNamesItsIdentifierFormatFileFormatAndChecksum) {
  const MzMLFixedTexts texts = ChromatogramMzMLDocument::fixedTexts(
      {.chromatogramName = "r", .sourceFileLocation = "file:///s/", .ticTimes = {}, .ticIntensities = {}}, 0);
  const std::string sourceFile = mzMLTextBetween(texts.head, "<sourceFile ", "</sourceFile>");
  const std::string_view terms[] = {
      R"(accession="MS:1000776" name="scan number only nativeID format" value="")",
      R"(accession="MS:1000584" name="mzML format" value="")",
      R"(accession="MS:1000569" name="SHA-1" value="")",
  };
  // Each search starts where the last term was found, so the order of the terms is checked too.
  // After a miss the position is npos and the remaining terms are reported missing as well.
  std::size_t at = 0;
  for (std::string_view term : terms) {
    at = sourceFile.find(term, at);
    EXPECT_NE(at, std::string::npos) << term << " in\n" << sourceFile;
  }
  std::size_t termCount = 0;
  for (std::size_t found = sourceFile.find("<cvParam "); found != std::string::npos;
       found = sourceFile.find("<cvParam ", found + 1))
    ++termCount;
  EXPECT_EQ(termCount, 3u) << sourceFile;
}

// The exporter streams the spectra between head and middle, and the index with the checksum
// between middle and tail. The count stands in the head, so it has to be known before the first
// spectrum is written: 7 here, with no spectrum at hand.
TEST(ChromatogramMzMLDocument, FixedTextsAreCutAtTheSpectrumListAndTheEnd) {
  const MzMLFixedTexts texts = ChromatogramMzMLDocument::fixedTexts(
      {.chromatogramName = std::nullopt, .sourceFileLocation = "file:///", .ticTimes = {1.0}, .ticIntensities = {2.0}}, 7);
  EXPECT_TRUE(texts.head.starts_with(R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"));
  EXPECT_TRUE(texts.head.ends_with(R"(<spectrumList count="7" defaultDataProcessingRef="Tessivane_dataProcessing">)"));
  EXPECT_TRUE(texts.middle.starts_with("</spectrumList>"));
  EXPECT_NE(texts.middle.find("<chromatogram "), std::string::npos);
  EXPECT_TRUE(texts.middle.ends_with("</mzML>\n"));
  EXPECT_EQ(texts.tail, "</indexedmzML>");
}

}  // namespace
}  // namespace tessivane
