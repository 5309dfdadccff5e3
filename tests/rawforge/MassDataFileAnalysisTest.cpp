// The analysis of chosen files: the type of data by the tags at the start of a file, the centroided
// guesses from a window of its text, and the dictionaries the application receives, on real files
// of every kind.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "platform/io/FileReference.h"
#include "rawforge/MassDataFileAnalysis.h"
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
      {"mzML before a later mzData", "<?xml?>\n<mzML>...<mzData", {"mzData", 17, {}, {}}},
      {"mzXML", "<mzXML xmlns=...>", {"mzXML", 0, {}, {}}},
      {"indexed mzML", "<indexedmzML><mzML>", {"mzML", 13, {}, {}}},
      {"case matters", "<MZML>\n", {"unreckognized", -1, {}, {}}},
      {"text pairs", "100 2\n", {"m/z-intensity pairs", -1, {}, {}}},
      {"one pair without a line end", "100 2", {"unreckognized", -1, {}, {}}},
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

// Each level takes what the first spectrum of that level that declares its type says; a level
// whose spectra declare nothing follows the file's header, and without a header declaration it is
// profile.
TEST(CentroidCharacteristics, TheFirstDeclarationOfEachLevelDecides) {
  const auto mzML = [](int level, std::string_view type) {
    return fmt::format(R"(<spectrum index="0"><cvParam accession="MS:1000511" name="ms level" value="{}"/>)"
                       R"(<cvParam name="{}"/><binaryDataArrayList/></spectrum>)",
                       level, type);
  };
  const std::string mzMLHeader = R"(<mzML><fileDescription><fileContent><cvParam name="MS1 spectrum"/>)"
                                 R"(<cvParam name="centroid spectrum"/></fileContent></fileDescription><run>)";
  const std::string mzXMLHeader = R"(<mzXML><msRun><dataProcessing centroided="1"></dataProcessing>)";
  const std::string mzDataHeader = R"(<mzData><description><dataProcessing><processingMethod>)"
                                   R"(<cvParam name="PeakProcessing" value="CentroidMassSpectrum"/>)"
                                   R"(</processingMethod></dataProcessing></description><spectrumList>)";
  const auto mzData = [](int level, std::string_view type) {
    return fmt::format(R"(<spectrum id="1"><spectrumDesc><spectrumSettings><acqSpecification spectrumType="{}"/>)"
                       R"(<spectrumInstrument msLevel="{}"/></spectrumSettings></spectrumDesc></spectrum>)",
                       type, level);
  };
  struct Case {
    const char* what;
    CentroidFlags (*of)(std::string_view, std::string_view);
    std::string text;
    CentroidFlags expected;
  };
  const Case cases[] = {
      {"mzML: each level its own",
       &CentroidCharacteristics::ofMZMLText,
       mzML(1, "centroid spectrum") + mzML(2, "profile spectrum"),
       {true, false}},
      {"mzML: the first spectrum of a level decides",
       &CentroidCharacteristics::ofMZMLText,
       mzML(2, "centroid spectrum") + mzML(1, "profile spectrum") + mzML(1, "centroid spectrum"),
       {false, true}},
      {"mzML: the header's file content for levels that say nothing",
       &CentroidCharacteristics::ofMZMLText,
       mzMLHeader + mzML(1, "MS1 spectrum") + mzML(2, "MSn spectrum"),
       {true, true}},
      {"mzML: a spectrum's declaration wins over the header",
       &CentroidCharacteristics::ofMZMLText,
       mzMLHeader + mzML(1, "profile spectrum"),
       {false, true}},
      {"mzML: nothing declared", &CentroidCharacteristics::ofMZMLText, mzML(1, "MS1 spectrum"), {false, false}},
      {"mzXML: the scans' own attributes",
       &CentroidCharacteristics::ofMZXMLText,
       R"(<scan num="1" msLevel="1" centroided="1"><scan num="2" msLevel="2" centroided="0">)",
       {true, false}},
      {"mzXML: the data processing for silent scans",
       &CentroidCharacteristics::ofMZXMLText,
       mzXMLHeader + R"(<scan num="1" msLevel="1"><scan num="2" msLevel="2" centroided="0">)",
       {true, false}},
      {"mzXML: nothing declared",
       &CentroidCharacteristics::ofMZXMLText,
       R"(<scan num="1" msLevel="1">)",
       {false, false}},
      {"mzData: each level its own",
       &CentroidCharacteristics::ofMZDataText,
       mzData(1, "continuous") + mzData(2, "discrete"),
       {false, true}},
      {"mzData: the data processing for silent spectra",
       &CentroidCharacteristics::ofMZDataText,
       mzDataHeader + mzData(1, "") + mzData(2, "continuous"),
       {true, false}},
  };
  for (const Case& c : cases) EXPECT_EQ(c.of(c.text, c.text), c.expected) << c.what;
  // A window from the middle of a large file leaves the header to the head of the file.
  EXPECT_EQ(CentroidCharacteristics::ofMZMLText(mzMLHeader, mzML(2, "MSn spectrum")), (CentroidFlags{true, true}));
}

// What the import will not store as the file has it: spectra of MS level 3 or more, and the
// -1 s that stands for a time the file does not know (a time of -1 minute is no such mark).
TEST(MassDataWindowFindings, CountsSpectraLeftOutAndTimesUnknown) {
  const std::string mzML =
      R"(<spectrum><cvParam name="ms level" value="3"/><cvParam name="scan start time" value="-1" unitName="second"/>)"
      R"(<spectrum><cvParam name="ms level" value="1"/><cvParam name="scan start time" value="-1" unitName="minute"/>)"
      R"(<spectrum><cvParam name="ms level" value="2"/><cvParam name="scan start time" value="-1.0" unitName="second"/>)";
  EXPECT_EQ(MassDataWindowFindings::ofMZMLText(mzML), (MassDataWindowFindings{1, 2}));
  const std::string mzXML = R"(<scan num="1" msLevel="1" retentionTime="PT-1S"><scan num="2" msLevel="3" )"
                            R"(retentionTime="PT-1S"><scan num="3" msLevel="2" retentionTime="PT61S">)";
  EXPECT_EQ(MassDataWindowFindings::ofMZXMLText(mzXML), (MassDataWindowFindings{1, 1}));
  const std::string mzData = R"(<spectrumInstrument msLevel="3"><cvParam name="TimeInSeconds" value="-1"/>)"
                             R"(<spectrumInstrument msLevel="2"><cvParam name="TimeInMinutes" value="2"/>)"
                             R"(<spectrumInstrument msLevel="1"><cvParam name="Time In Seconds" value="-1"/>)";
  EXPECT_EQ(MassDataWindowFindings::ofMZDataText(mzData), (MassDataWindowFindings{1, 2}));
}

// Real files of every kind, with what their spectra are.
TEST(MassDataFileAnalysis, RecognisesRealFiles) {
  struct Case {
    const char* file;
    MassDataFileAnalysisResult expected;
  };
  const Case cases[] = {
      // Spectra that declare themselves, the first of each level deciding.
      {"xml/tiny.pwiz.1.1.mzML", {"mzML", 254, {true, false}, {}}},
      {"massdata/MzMLFile_1.mzML", {"mzML", 44, {true, true}, {}}},
      {"massdata/one_scan.mzML", {"mzML", 44, {true, false}, {}}},
      {"massdata/example.mzML", {"mzML", 254, {true, false}, {}}},
      {"massdata/dta_example.mzML", {"mzML", 40, {false, true}, {}}},
      {"massdata/MzXMLFile_3_64bit.mzXML", {"mzXML", 44, {true, true}, {}}},
      {"massdata/Single_MS2_profileMode.mzML", {"mzML", 44, {false, false}, {}}},
      {"massdata/empty.mzML", {"unreckognized", -1, {false, false}, {}}},
      {"xml/MzXMLFile_1.mzXML", {"mzXML", 44, {true, true}, {}}},
      {"massdata/test.mzXML", {"mzXML", 45, {true, true}, {}}},
      {"massdata/FileConverter_26_output.mzXML", {"mzXML", 44, {true, true}, {}}},
      {"massdata/MzDataFile_1.mzData", {"mzData", 44, {true, false}, {}}},
      {"massdata/FileConverter_8_output.mzData", {"mzData", 44, {true, true}, {}}},
      // Files that declare nothing: the points decide (here a profile MS1 and centroided fragments;
      // FileConverter_26_output.mzXML above holds centroids alone), and text peak lists are
      // centroided; the profile points of an MS1 text file are not.
      {"massdata/generated-twin.mzData", {"mzData", 39, {false, true}, {}}},
      {"massdata/DTAFile_test.dta", {"m/z-intensity pairs", -1, {true, true}, {}}},
      {"massdata/PeakTypeEstimator_peak.dta", {"m/z-intensity pairs", -1, {true, true}, {}}},
      {"massdata/test.ms1", {"m/z-intensity pairs", -1, {false, false}, {}}},
      // Spectra the import leaves out, and times the file does not know.
      {"massdata/InspectOutfile_test_1.mzXML", {"mzXML", 44, {false, false}, {0, 4}}},
      {"xml/MascotXMLFile_test_1.mascotXML", {"unreckognized", -1, {false, false}, {}}},
  };
  for (const Case& c : cases) {
    MassDataFileAnalysisResult result = MassDataFileAnalysis::analyze(testDataPath(c.file), {});
    EXPECT_EQ(result.typeOfData, c.expected.typeOfData) << c.file;
    EXPECT_EQ(result.typeOfDataPosition, c.expected.typeOfDataPosition) << c.file;
    EXPECT_EQ(result.centroided, c.expected.centroided) << c.file;
    EXPECT_EQ(result.findings, c.expected.findings) << c.file;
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
  Value reference = FileReference::toFile(file).value().toValue();
  std::optional<Value::Dictionary> dictionary = RawforgeObject::analysisDictionary(reference, {});
  ASSERT_TRUE(dictionary.has_value());
  EXPECT_EQ(*dictionary, (Value::Dictionary{{"fileURLData", reference},
                                            {"fileName", "run 7"},
                                            {"typeOfData", "m/z-intensity pairs"},
                                            {"typeOfDataPosition", -1},
                                            {"isMSCentroided", "Yes"},
                                            {"isMSMSCentroided", "Yes"},
                                            {"centroidedPosition", -1},
                                            {"spectraAboveLevelTwo", 0},
                                            {"spectraOfUnknownTime", 0}}));
}

// Folders, files replaced since they were chosen and what is no file reference give no dictionary.
TEST(MassDataFileAnalysis, OnlyRegularFilesStillChosenAreAnalysed) {
  testing::TemporaryFolder folder("analysis");
  std::filesystem::path file = folder.path() / "spectrum.txt";
  std::ofstream(file) << "100 2\n";
  Value stale = FileReference::toFile(file).value().toValue();
  std::ofstream(folder.path() / "new.txt") << "100 2\n";
  std::filesystem::rename(folder.path() / "new.txt", file);
  std::filesystem::create_directory(folder.path() / "folder.mzML");
  struct Case {
    const char* what;
    Value reference;
  };
  const Case cases[] = {
      {"a file replaced since", stale},
      {"a folder", FileReference::toFile(folder.path() / "folder.mzML").value().toValue()},
      {"a bare path", Value("/etc/passwd")},
      {"a reference made up", Value(Value::Dictionary{{"path", "/etc/passwd"}, {"device", 1}, {"inode", 2}})},
  };
  for (const Case& c : cases) EXPECT_FALSE(RawforgeObject::analysisDictionary(c.reference, {}).has_value()) << c.what;
}

}  // namespace
}  // namespace tessivane
