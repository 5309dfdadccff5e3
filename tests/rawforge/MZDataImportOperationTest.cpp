// The import of an mzData file: byte orders, precisions, times in minutes and in seconds, numbers
// with a decimal comma; the same run from one slice and many; the runs that this format completes
// otherwise than mzML (fragments only, one MS1 spectrum); the time limit of the sampling; every
// real sample file; and nothing left behind by a failed import.
#include "rawforge/MZDataImportOperation.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <set>

#include "numerics/spectrum/SpectrumModel.h"
#include "platform/core/Base64.h"
#include "rawforge/FormatImportTestFixture.h"
#include "rawforge/MzDataArrayReading.h"
#include "rawforge/MzDataTestRun.h"
#include "support/TestData.h"

namespace tessivane {
namespace {

using ::testing::HasSubstr;
using testing::MzMLTestPrecursor;
using testing::MzMLTestSpectrum;
using testing::StoredSpectrum;

class MZDataImportOperationTest : public testing::FormatImportTestFixture {
protected:
  std::shared_ptr<MZDataImportOperation> import(const std::filesystem::path& file, MZDataImportOperation::Sizes sizes = {},
                                                std::shared_ptr<MZDataImportOperation> operation = nullptr) {
    return importWith<MZDataImportOperation>(file, sizes, std::move(operation));
  }
};

// MS1 spectra in 64 bits, fragments in 32 bits, every other spectrum big-endian, an MS3 spectrum
// (not stored), times in seconds and, for the second half, in minutes.
std::vector<MzMLTestSpectrum> mzDataMixedRun() {
  std::vector<MzMLTestSpectrum> run;
  for (int cycle = 0; cycle < 6; ++cycle) {
    const double t = 60.0 * cycle;
    run.push_back(testing::ms1(t));
    run.push_back(testing::ms2(t + 10, {MzMLTestPrecursor{.mz = 400.0 + cycle}}));
    MzMLTestSpectrum ms3 = testing::ms2(t + 30, {MzMLTestPrecursor{.mz = 800.0}});
    ms3.level = 3;
    run.push_back(ms3);
  }
  for (std::size_t i = 0; i < run.size(); ++i) {
    if (i < run.size() / 2) {
      run[i].timeUnit = "second";
    } else {
      run[i].time /= 60.0;
      run[i].timeUnit = "minute";
    }
  }
  return run;
}

bool everyOtherBigEndian(std::size_t index) { return index % 2 == 1; }

TEST(MzDataArrayReadingTest, NumbersParameterNamesAndTimes) {
  EXPECT_EQ(MzDataArrayReading::number("400.5"), 400.5);
  EXPECT_EQ(MzDataArrayReading::number("400,5"), 400.5);
  EXPECT_EQ(MzDataArrayReading::number(" 1e3 "), 1000.0);
  EXPECT_EQ(MzDataArrayReading::number("1,000.5"), std::nullopt);
  EXPECT_EQ(MzDataArrayReading::number("Positive"), std::nullopt);
  EXPECT_EQ(MzDataArrayReading::parameterName("Time In Seconds"), "TimeInSeconds");
  EXPECT_EQ(MZDataImportOperation::firstSpectrumTime(
                "<spectrum id=\"2\"><cvParam name=\"TimeInMinutes\" value=\"2.5\"/>"),
            2.5f);
  EXPECT_EQ(MZDataImportOperation::firstSpectrumTime(
                "<spectrum id=\"2\"><cvParam name=\"Time In Seconds\" value=\"90\"/><cvParam name=\"TimeInMinutes\" "
                "value=\"7\"/>"),
            1.5f);
  EXPECT_EQ(MZDataImportOperation::firstSpectrumTime("<spectrum id=\"2\"><cvParam name=\"Polarity\"/>"), std::nullopt);
}

// Every array in its own byte order and precision; times in seconds become minutes; an MS3
// spectrum is not stored; each spectrum ends where the next stored one starts.
TEST_F(MZDataImportOperationTest, StoresSpectraAsTheFileHoldsThem) {
  const std::vector<MzMLTestSpectrum> written = mzDataMixedRun();
  std::shared_ptr<MZDataImportOperation> operation =
      import(writeFile("mixed.mzData", testing::mzDataTestRun(written, everyOtherBigEndian)));
  ASSERT_TRUE(importErrors(*operation).empty()) << firstDescription(importErrors(*operation));
  ASSERT_TRUE(operation->importedChroID().has_value());
  std::vector<const MzMLTestSpectrum*> expected;
  for (const MzMLTestSpectrum& s : written)
    if (s.level <= 2) expected.push_back(&s);
  const std::vector<StoredSpectrum> stored = storedSpectra();
  ASSERT_EQ(stored.size(), expected.size());
  EXPECT_EQ(count("PrecursorSelection"), 6u);
  EXPECT_EQ(parallelFragmentation(), std::nullopt) << "never fragmented in parallel";
  const auto minutes = [](const MzMLTestSpectrum& s) { return s.timeUnit == "second" ? s.time / 60.0 : s.time; };
  for (std::size_t i = 0; i < stored.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(stored[i].fragment, expected[i]->level == 2);
    EXPECT_NEAR(stored[i].startX2, minutes(*expected[i]), 1e-12);
    EXPECT_EQ(stored[i].polarity, true);
    expectPoints(stored[i], *expected[i]);
    if (expected[i]->level == 2) {
      EXPECT_EQ(stored[i].precursorMZs, std::vector<double>{expected[i]->precursors[0].mz});
    }
    if (i + 1 < stored.size()) {
      EXPECT_NEAR(stored[i].endX2, minutes(*expected[i + 1]), 1e-6);
    }
  }
}

// One slice, and eight slices with windows of a few spectra, store the same run.
TEST_F(MZDataImportOperationTest, ManySmallSlicesStoreTheSameRunAsOne) {
  const std::filesystem::path file =
      writeFile("sliced.mzData", testing::mzDataTestRun(mzDataMixedRun(), everyOtherBigEndian));
  ASSERT_TRUE(importErrors(*import(file, {.chunkBytes = 9000})).empty());
  const std::vector<StoredSpectrum> whole = storedSpectra();
  testing::SpectrumStoreFixture::TearDown();
  SetUp();
  std::shared_ptr<MZDataImportOperation> sliced =
      import(file, {.windowBytes = 3000, .blockBytes = 100, .chunkBytes = 9000, .numberOfSlices = 8});
  ASSERT_TRUE(importErrors(*sliced).empty()) << firstDescription(importErrors(*sliced));
  EXPECT_GT(expectSameRunFromSlices(whole, storedSpectra()), 3u) << "the spectra came from many slices";
}

// The runs this format completes otherwise than mzML: fragments only get two null spectra; one
// MS1 spectrum is imported and characterised (it makes no first map, which the reply says); a comma decimal reads; a
// sampling that is not waited for leaves the models to be determined without samples, and the import goes on.
TEST_F(MZDataImportOperationTest, CompletesRunsOfEveryShape) {
  std::vector<MzMLTestSpectrum> fragments;
  for (double t : {1.0, 2.0, 3.0}) fragments.push_back(testing::ms2(t, {MzMLTestPrecursor{.mz = 500.0 + t}}));
  std::shared_ptr<MZDataImportOperation> operation = import(writeFile("fragments.mzData", testing::mzDataTestRun(fragments)));
  ASSERT_TRUE(importErrors(*operation).empty()) << firstDescription(importErrors(*operation));
  EXPECT_EQ(count(FragmentSpectrum::entityName), 3u);
  EXPECT_EQ(count(Spectrum::entityName), 5u) << "two null spectra";

  testing::SpectrumStoreFixture::TearDown();
  SetUp();
  std::string one = testing::mzDataTestRun({testing::ms1(1.5)});
  one.replace(one.find("value=\"1.5\""), 11, "value=\"1,5\"");
  operation = import(writeFile("one.mzData", one));
  const std::vector<Error> mapErrors = errorsOfCode(*operation, testing::firstMapNotMadeCode);
  ASSERT_TRUE(importErrors(*operation).empty()) << firstDescription(importErrors(*operation));
  ASSERT_EQ(mapErrors.size(), 1u) << "one spectrum makes no map, and the reply says so";
  ASSERT_TRUE(operation->importedChroID().has_value());
  std::vector<StoredSpectrum> stored = storedSpectra();
  ASSERT_EQ(stored.size(), 1u);
  EXPECT_DOUBLE_EQ(stored[0].startX2, 1.5) << "a decimal comma";

  testing::SpectrumStoreFixture::TearDown();
  SetUp();
  operation = import(writeFile("late.mzData", testing::mzDataTestRun(mzDataMixedRun())),
                     {.samplingTimeLimit = std::chrono::milliseconds(0)});
  ASSERT_TRUE(importErrors(*operation).empty()) << firstDescription(importErrors(*operation));
  EXPECT_EQ(count(Spectrum::entityName), 12u);
}

// A spectrum that is not stored (its intensity array holds nothing) passes none of its values to
// the next one: the next fragment spectrum has neither its time nor its precursor.
TEST_F(MZDataImportOperationTest, ValuesOfASpectrumNotStoredStayWithIt) {
  std::vector<MzMLTestSpectrum> written = {testing::ms2(5.0, {MzMLTestPrecursor{.mz = 600.0}}), testing::ms2(6.0, {})};
  std::string text = testing::mzDataTestRun(written);
  const std::size_t intensities = text.find("<intenArrayBinary>");
  const std::size_t open = text.find('>', text.find("<data", intensities)) + 1;
  text.erase(open, text.find("</data>", open) - open);
  const std::size_t second = text.find("<spectrum id=\"2\"");
  const std::size_t time = text.find("<cvParam cvLabel=\"psi\" name=\"TimeInMinutes\"", second);
  text.erase(time, text.find("/>", time) + 2 - time);
  std::shared_ptr<MZDataImportOperation> operation = import(writeFile("carried.mzData", text));
  ASSERT_TRUE(importErrors(*operation).empty()) << firstDescription(importErrors(*operation));
  EXPECT_EQ(count(FragmentSpectrum::entityName), 1u);
  EXPECT_EQ(count("PrecursorSelection"), 0u);
  for (const StoredSpectrum& spectrum : storedSpectra()) {
    if (spectrum.fragment) {
      EXPECT_EQ(spectrum.startX2, -1.0) << "no time of its own";
    }
  }
}

// Malformed XML fails the import with its line and leaves nothing.
TEST_F(MZDataImportOperationTest, AFailedImportLeavesNothing) {
  std::string text = testing::mzDataTestRun(mzDataMixedRun());
  const std::size_t cut = text.find("<intenArrayBinary>", text.size() / 2);
  text.replace(cut, 18, "<intenArrayBinary x=>");
  std::shared_ptr<MZDataImportOperation> operation = import(
      writeFile("broken.mzData", text), {.windowBytes = 4000, .blockBytes = 500, .numberOfSpectraToRead = 2, .numberOfSlices = 3});
  EXPECT_TRUE(operation->isCancelled());
  EXPECT_FALSE(operation->importedChroID().has_value());
  ASSERT_FALSE(operation->errors().empty());
  const std::size_t line = 1 + std::count(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(cut), '\n');
  EXPECT_THAT(operation->errors().front().description(),
              HasSubstr(fmt::format("broken.mzData: could not be read at line {}", line)));
  expectNothingStored();
}

// The real sample files, read independently: the spectra of level 1 and 2 with an intensity array.
struct IndependentMzDataSpectrum {
  int level = 0;
  std::optional<double> seconds;
  double ySum = 0;
};

std::vector<IndependentMzDataSpectrum> mzDataSpectraOfFile(std::string_view text) {
  std::vector<IndependentMzDataSpectrum> spectra;
  for (std::size_t at = text.find("<spectrum "); at != std::string_view::npos; at = text.find("<spectrum ", at + 1)) {
    const std::string_view element = text.substr(at, text.find("</spectrum>", at) - at);
    IndependentMzDataSpectrum spectrum;
    const std::size_t level = element.find("msLevel=\"", element.find("<spectrumInstrument"));
    spectrum.level = element[level + 9] - '0';
    const std::size_t time = element.find("name=\"TimeInSeconds\" value=\"");
    if (time != std::string_view::npos) spectrum.seconds = std::strtod(std::string(element.substr(time + 28)).c_str(), nullptr);
    const std::size_t intensities = element.find("<intenArrayBinary>");
    const std::size_t data = element.find("<data", intensities);
    const std::string_view tag = element.substr(data, element.find('>', data) - data);
    const std::size_t open = element.find('>', data) + 1;
    Data bytes = decodeBase64(element.substr(open, element.find("</data>", open) - open),
                              Base64Decoding::ignoreUnknownCharacters)
                     .value_or(Data());
    const bool is64 = tag.find("precision=\"64\"") != std::string_view::npos;
    const bool little = tag.find("endian=\"little\"") != std::string_view::npos;
    const std::size_t width = is64 ? 8 : 4;
    std::size_t values = 0;
    for (std::size_t i = 0; i + width <= bytes.size(); i += width, ++values) {
      std::uint64_t bits = 0;
      for (std::size_t b = 0; b < width; ++b) bits = bits << 8 | bytes[i + (little ? width - 1 - b : b)];
      spectrum.ySum += is64 ? std::bit_cast<double>(bits) : std::bit_cast<float>(static_cast<std::uint32_t>(bits));
    }
    if ((spectrum.level == 1 || spectrum.level == 2) && values > 0) spectra.push_back(spectrum);
  }
  return spectra;
}

TEST_F(MZDataImportOperationTest, EachSampleFileEndsAsItsSpectraMakeItEnd) {
  const std::filesystem::path folder = testing::fixturePath("mzdata");
  if (!std::filesystem::is_directory(folder)) GTEST_SKIP() << "no shared sample files here";
  // Every sample file is imported: with one MS1 spectrum too, with a stray byte after the last
  // value of its arrays, and with two null spectra when it holds fragment spectra only. Times are
  // given in seconds.
  const std::map<std::string, std::size_t> nullSpectra = {
      {"DummySeederTestData.mzData", 0}, {"FileConverter_8_output.mzData", 0}, {"FileInfo_6_input.mzData", 0},
      {"MascotAdapter_1_input.mzData", 2}, {"MzDataFile_1.mzData", 0}, {"MzDataFile_3_minimal.mzData", 0},
      {"SimpleExtender_test2.mzData", 0},
  };
  std::vector<std::filesystem::path> files;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) files.push_back(entry.path());
  std::sort(files.begin(), files.end());
  for (const std::filesystem::path& file : files) {
    SCOPED_TRACE(file.filename().string());
    const auto outcome = nullSpectra.find(file.filename().string());
    ASSERT_NE(outcome, nullSpectra.end()) << "a sample file the table does not list";
    testing::SpectrumStoreFixture::TearDown();
    SetUp();
    std::ifstream in(file, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::vector<IndependentMzDataSpectrum> expected = mzDataSpectraOfFile(text);
    std::shared_ptr<MZDataImportOperation> operation =
        import(file, {.windowBytes = 20000, .blockBytes = 4000, .numberOfSlices = 3});
    // Some small runs make no first map (one spectrum, or a fill that finds nothing): the reply
    // says so, and the run is imported.
    std::vector<Error> errors = importErrors(*operation);
    std::erase_if(errors, [](const Error& error) { return error.code() == testing::firstMapNotMadeCode; });
    ASSERT_TRUE(errors.empty()) << firstDescription(errors);
    ASSERT_TRUE(operation->importedChroID().has_value());
    const std::size_t fragments = static_cast<std::size_t>(
        std::count_if(expected.begin(), expected.end(), [](const IndependentMzDataSpectrum& s) { return s.level == 2; }));
    EXPECT_EQ(count(FragmentSpectrum::entityName), fragments);
    EXPECT_EQ(count(Spectrum::entityName), expected.size() + outcome->second);
    if (outcome->second != 0) continue;
    std::vector<double> storedStarts;
    for (const StoredSpectrum& spectrum : storedSpectra()) storedStarts.push_back(spectrum.startX2);
    std::vector<double> fileStarts;
    for (const IndependentMzDataSpectrum& s : expected) fileStarts.push_back(s.seconds ? *s.seconds / 60.0 : -1.0);
    std::sort(fileStarts.begin(), fileStarts.end());
    ASSERT_EQ(storedStarts.size(), fileStarts.size());
    for (std::size_t i = 0; i < fileStarts.size(); ++i) EXPECT_NEAR(storedStarts[i], fileStarts[i], 1e-6) << i;
  }
}

}  // namespace
}  // namespace tessivane
