// The analysis of chosen files: the type of data by the tags at the start of a file, the centroided
// guesses from a window of its text, and the dictionaries the application receives, on real files
// of every kind.
#include "rawforge/MassDataFileAnalysis.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "platform/io/FileReference.h"
#include "rawforge/RawforgeObject.h"
#include "support/TemporaryFolder.h"
#include "support/TestData.h"

namespace tessivane {
namespace {

using testing::testDataPath;

TEST(MassDataFileAnalysis, TagsAreSearchedInTheirOrderNotByPosition) {
  struct Case {
    const char* what;
    std::string text;
    MassDataFileAnalysisResult expected;
  };
  const Case cases[] = {
      {"mzML before a later mzData", "<?xml?>\n<mzML>...<mzData", {"mzData", 17, {}}},
      {"mzXML", "<mzXML xmlns=...>", {"mzXML", 0, {}}},
      {"indexed mzML", "<indexedmzML><mzML>", {"mzML", 13, {}}},
      {"case matters", "<MZML>\n", {"unreckognized", -1, {}}},
      {"text pairs", "100 2\n", {"m/z-intensity pairs", -1, {}}},
      {"one pair without a line end", "100 2", {"unreckognized", -1, {}}},
  };
  for (const Case& c : cases) EXPECT_EQ(MassDataFileAnalysis::typeOfText(c.text), c.expected) << c.what;
}

TEST(MassDataFileAnalysis, WindowLiesInTheMiddleOfTheFile) {
  using Window = CentroidCharacteristics::Window;
  auto window = [](std::uint64_t size) { return CentroidCharacteristics::windowOfFile(size, 100); };
  EXPECT_EQ(window(0).length, 0u);
  EXPECT_EQ(window(60).start, 0u) << "a small file is read whole";
  EXPECT_EQ(window(60).length, 60u);
  Window middle = window(600);
  EXPECT_EQ(middle.start, 200u);
  EXPECT_EQ(middle.length, 100u);
  Window late = window(140);
  EXPECT_EQ(late.start, 40u) << "a window that would run past the end starts earlier";
  EXPECT_EQ(late.length, 100u);
}

// The level of the first centroided spectrum is the last "ms level" before it, as long as another
// follows; then the first spectrum of the other level decides whether both are centroided.
TEST(CentroidCharacteristics, MzMLComparesTheFirstSpectrumOfTheOtherLevel) {
  const std::string ms1Centroid = R"(<spectrum><cvParam name="ms level" value="1"/><cvParam name="centroid spectrum"/>)";
  const std::string ms2Profile = R"(<spectrum><cvParam name="ms level" value="2"/><cvParam name="profile spectrum"/>)";
  const std::string ms2Centroid = R"(<spectrum><cvParam name="ms level" value="2"/><cvParam name="centroid spectrum"/>)";
  const std::string next = R"(<spectrum><cvParam name="ms level" value="1"/>)";
  struct Case {
    const char* what;
    std::string text;
    std::optional<CentroidFlags> expected;
  };
  const Case cases[] = {
      {"fragment spectra in profile", ms1Centroid + ms2Profile + next, CentroidFlags{true, false}},
      {"both centroided", ms1Centroid + ms2Centroid + next, CentroidFlags{true, true}},
      {"the first fragment spectrum is profile", ms2Profile + ms1Centroid + next, CentroidFlags{true, false}},
      {"fragment spectra centroided, MS1 profile",
       R"(<cvParam name="ms level" value="1"/><cvParam name="profile spectrum"/>)" + ms2Centroid + next,
       CentroidFlags{false, true}},
      {"no ms level after the centroided spectrum", ms2Profile + ms1Centroid, CentroidFlags{false, false}},
      {"no centroid spectrum at all", ms2Profile + next, std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(CentroidCharacteristics::ofMZMLText(c.text), c.expected) << c.what;
}

// mzXML: the level read is the one of the first "msLevel=" that ends after the first centroided="1"
// (a scan tag names its level first, so this is the next scan's). The scan of the other level is
// centroided when its own tag says so; a tag that says nothing follows the file's data processing,
// when that is where the first centroided="1" stands.
TEST(CentroidCharacteristics, MzXMLDecidesTheOtherLevelByItsScanTag) {
  const std::string processing = R"(<dataProcessing centroided="1"></dataProcessing>)";
  struct Case {
    const char* what;
    std::string text;
    CentroidFlags expected;
  };
  const Case cases[] = {
      {"processing centroided, fragment scan in profile",
       processing + R"(<scan msLevel="1"><scan msLevel="2" centroided="0">)", {true, false}},
      {"processing centroided, fragment scan silent", processing + R"(<scan msLevel="1"><scan msLevel="2">)",
       {true, true}},
      {"scans that say so", R"(<scan msLevel="1" centroided="1"><scan msLevel="2" centroided="1">)", {true, true}},
      {"a silent fragment scan without processing",
       R"(<scan msLevel="2"><scan msLevel="1" centroided="1"><scan msLevel="1">)", {true, false}},
      {"nothing centroided", R"(<scan msLevel="1" centroided="0"><scan msLevel="2" centroided="0">)", {false, false}},
      {"no level after the centroided scan", R"(<scan msLevel="1" centroided="1">)", {false, false}},
      {"a third level is passed over once",
       R"(<scan msLevel="3" centroided="1"><scan msLevel="3" centroided="1"><scan msLevel="1">)", {true, false}},
  };
  for (const Case& c : cases) EXPECT_EQ(CentroidCharacteristics::ofMZXMLText(c.text), c.expected) << c.what;
}

TEST(CentroidCharacteristics, MzDataLooksBackFromTheOtherLevel) {
  const std::string ms1Discrete = R"(<spectrum><spectrumType>"discrete"</spectrumType><spectrumInstrument msLevel="1"/>)";
  const std::string ms2Continuous =
      R"(<spectrum><spectrumType>"continuous"</spectrumType><spectrumInstrument msLevel="2"/>)";
  const std::string filler(500, ' ');
  EXPECT_EQ(CentroidCharacteristics::ofMZDataText(ms1Discrete + filler + ms2Continuous), (CentroidFlags{true, false}));
  // Within the first 400 characters the comparison starts at the window's start, where the discrete
  // spectrum comes first.
  EXPECT_EQ(CentroidCharacteristics::ofMZDataText(ms1Discrete + ms2Continuous), (CentroidFlags{true, true}));
  EXPECT_EQ(CentroidCharacteristics::ofMZDataText(ms2Continuous), std::nullopt);
}

// Real files of every kind, with what their spectra are.
TEST(MassDataFileAnalysis, RecognisesRealFiles) {
  struct Case {
    const char* file;
    MassDataFileAnalysisResult expected;
  };
  const Case cases[] = {
      // Their first "centroid spectrum" stands before any "ms level" (in the file's description, or
      // far into the spectrum's parameters): the guess finds no level.
      {"xml/tiny.pwiz.1.1.mzML", {"mzML", 254, {false, false}}},
      {"massdata/MzMLFile_1.mzML", {"mzML", 44, {false, false}}},
      {"massdata/Single_MS2_profileMode.mzML", {"mzML", 44, {false, false}}},
      {"massdata/empty.mzML", {"unreckognized", -1, {false, false}}},
      {"xml/MzXMLFile_1.mzXML", {"mzXML", 44, {true, true}}},
      {"massdata/test.mzXML", {"mzXML", 45, {true, true}}},
      {"massdata/FileConverter_26_output.mzXML", {"mzXML", 44, {false, false}}},
      {"massdata/MzDataFile_1.mzData", {"mzData", 44, {true, true}}},
      {"massdata/FileConverter_8_output.mzData", {"mzData", 44, {true, true}}},
      {"massdata/DTAFile_test.dta", {"m/z-intensity pairs", -1, {false, false}}},
      {"massdata/test.ms1", {"m/z-intensity pairs", -1, {false, false}}},
      {"xml/MascotXMLFile_test_1.mascotXML", {"unreckognized", -1, {false, false}}},
  };
  for (const Case& c : cases) {
    MassDataFileAnalysisResult result = MassDataFileAnalysis::analyze(testDataPath(c.file), {});
    EXPECT_EQ(result.typeOfData, c.expected.typeOfData) << c.file;
    EXPECT_EQ(result.typeOfDataPosition, c.expected.typeOfDataPosition) << c.file;
    EXPECT_EQ(result.centroided, c.expected.centroided) << c.file;
  }
}

// Every shared sample file of the MS data kinds is recognised as its kind (an empty file as nothing).
TEST(MassDataFileAnalysis, RecognisesEverySharedSampleFile) {
  const std::pair<const char*, const char*> kinds[] = {
      {"mzml", "mzML"}, {"mzxml", "mzXML"}, {"mzdata", "mzData"}, {"text", "m/z-intensity pairs"}};
  if (!std::filesystem::is_directory(testing::fixturePath("mzml"))) GTEST_SKIP() << "no shared sample files here";
  for (const auto& [folder, type] : kinds) {
    for (const auto& entry : std::filesystem::recursive_directory_iterator(testing::fixturePath(folder))) {
      if (!entry.is_regular_file()) continue;
      MassDataFileAnalysisResult result = MassDataFileAnalysis::analyze(entry.path(), {});
      std::string expected = entry.file_size() == 0 ? "unreckognized" : type;
      EXPECT_EQ(result.typeOfData, expected) << entry.path();
    }
  }
}

TEST(MassDataFileAnalysis, AnalysisDictionaryHasEveryKey) {
  testing::TemporaryFolder folder("analysis");
  std::filesystem::path file = folder.path() / "run 7.txt";
  std::ofstream(file) << "100 2\n";
  Value reference = FileReference::toFile(file)->toValue();
  std::optional<Value::Dictionary> dictionary = RawforgeObject::analysisDictionary(reference, {});
  ASSERT_TRUE(dictionary.has_value());
  EXPECT_EQ(*dictionary, (Value::Dictionary{{"fileURLData", reference},
                                            {"fileName", "run 7"},
                                            {"typeOfData", "m/z-intensity pairs"},
                                            {"typeOfDataPosition", -1},
                                            {"isMSCentroided", "No"},
                                            {"isMSMSCentroided", "No"},
                                            {"centroidedPosition", -1}}));
}

// Folders, files replaced since they were chosen and what is no file reference give no dictionary.
TEST(MassDataFileAnalysis, OnlyRegularFilesStillChosenAreAnalysed) {
  testing::TemporaryFolder folder("analysis");
  std::filesystem::path file = folder.path() / "spectrum.txt";
  std::ofstream(file) << "100 2\n";
  Value stale = FileReference::toFile(file)->toValue();
  std::ofstream(folder.path() / "new.txt") << "100 2\n";
  std::filesystem::rename(folder.path() / "new.txt", file);
  std::filesystem::create_directory(folder.path() / "folder.mzML");
  struct Case {
    const char* what;
    Value reference;
  };
  const Case cases[] = {
      {"a file replaced since", stale},
      {"a folder", FileReference::toFile(folder.path() / "folder.mzML")->toValue()},
      {"a bare path", Value("/etc/passwd")},
      {"a reference made up", Value(Value::Dictionary{{"path", "/etc/passwd"}, {"device", 1}, {"inode", 2}})},
  };
  for (const Case& c : cases) EXPECT_FALSE(RawforgeObject::analysisDictionary(c.reference, {}).has_value()) << c.what;
}

}  // namespace
}  // namespace tessivane
