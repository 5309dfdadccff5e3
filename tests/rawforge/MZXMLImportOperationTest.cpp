// The import of an mzXML file: the pair check, retention times and peak encodings; the same run in
// the nested and the flat layout, and from one slice and many; every real sample file; the
// manufacturer rule for end times; and nothing left behind by a failed import.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <set>

#include "numerics/spectrum/SpectrumModel.h"
#include "platform/core/Base64.h"
#include "platform/io/Zlib.h"
#include "platform/xml/XMLAttributes.h"
#include "rawforge/FormatImportTestFixture.h"
#include "rawforge/MZXMLImportOperation.h"
#include "rawforge/MzXMLTestRun.h"
#include "rawforge/MzXMLValues.h"
#include "rawforge/RawforgeErrors.h"
#include "support/TestData.h"

namespace tessivane {
namespace {

using ::testing::HasSubstr;
using testing::MzMLTestPrecursor;
using testing::MzMLTestSpectrum;
using testing::MzXMLLayout;
using testing::StoredSpectrum;

class MZXMLImportOperationTest : public testing::FormatImportTestFixture {
protected:
  std::shared_ptr<MZXMLImportOperation> import(const std::filesystem::path& file, MZXMLImportOperation::Sizes sizes = {},
                                               std::shared_ptr<MZXMLImportOperation> operation = nullptr) {
    return importWith<MZXMLImportOperation>(file, sizes, std::move(operation));
  }
};

// A run with every kind of scan the reader meets: MS1 in 64 bits and zlib, fragments in 32 bits
// with one and two precursors, an MS3 scan (left out, as in every format).
std::vector<MzMLTestSpectrum> mzXMLMixedRun() {
  std::vector<MzMLTestSpectrum> run;
  for (int cycle = 0; cycle < 6; ++cycle) {
    const double t = 60.0 * cycle;
    MzMLTestSpectrum survey = testing::ms1(t);
    survey.zlib = cycle % 2 == 1;
    run.push_back(survey);
    run.push_back(testing::ms2(t + 10, {MzMLTestPrecursor{.mz = 400.0 + cycle}}));
    if (cycle == 2)
      run.push_back(testing::ms2(t + 20, {MzMLTestPrecursor{.mz = 600.0}, MzMLTestPrecursor{.mz = 700.0}}, true));
    MzMLTestSpectrum ms3 = testing::ms2(t + 30, {MzMLTestPrecursor{.mz = 800.0}});
    ms3.level = 3;
    run.push_back(ms3);
  }
  for (MzMLTestSpectrum& s : run) s.timeUnit = "second";
  return run;
}

TEST(MzXMLValuesTest, PairCheckDurationsEncodingsAndSlices) {
  // The first pair has a zero intensity; the zero at position 4 shifts the pairing by one value.
  EXPECT_EQ(MzXMLValues::realPositionIndicesOfCheckedDataPoints({100, 0, 200, 50, 0, 300, 1}),
            (std::vector<std::size_t>{2, 5}));
  // A decreasing or repeated m/z is dropped with its intensity; NaN is never greater.
  EXPECT_EQ(MzXMLValues::realPositionIndicesOfCheckedDataPoints({100, 1, 90, 2, 100, 3, 110, 4, std::nan(""), 5, 120, 6}),
            (std::vector<std::size_t>{0, 6, 10}));
  EXPECT_TRUE(MzXMLValues::realPositionIndicesOfCheckedDataPoints({100}).empty());

  const std::pair<std::string_view, double> times[] = {
      {"PT60S", 60.0}, {"PT1M30S", 90.0}, {"PT2M1S", 121.0}, {"PT1H61S", 3661.0}, {"PT20.8713S", 20.8713f},
      {"P1DT1S", 86401.0}, {"PT-1S", -1.0}, {"PT", 0.0}, {"", 0.0}, {"PT12xS", 12.0},
  };
  for (const auto& [text, seconds] : times) EXPECT_DOUBLE_EQ(MzXMLValues::retentionTimeSeconds(text), seconds) << text;

  const auto encodingOf = [](const char* name, const char* value) {
    const char* const pairs[] = {name, value, nullptr};
    return MzXMLValues::peaksEncoding(XMLAttributes(name == nullptr ? pairs + 2 : pairs));
  };
  EXPECT_TRUE(encodingOf("precision", "64").is64Bit);
  EXPECT_FALSE(encodingOf("precision", "32").is64Bit);
  EXPECT_FALSE(encodingOf(nullptr, nullptr).is64Bit);
  EXPECT_TRUE(encodingOf(nullptr, nullptr).bigEndian);
  EXPECT_EQ(encodingOf("compressionType", "zlib").compression, MzMLArrayEncoding::Compression::zlib);
  EXPECT_EQ(encodingOf("compressionType", "none").compression, MzMLArrayEncoding::Compression::none);
  EXPECT_EQ(encodingOf("compressionType", "lzma").compression, MzMLArrayEncoding::Compression::unsupported);

  // A 25,000,000-byte file on 8 threads takes 3 slices, a 5,000,000-byte one a single slice.
  EXPECT_EQ(SlicedFormatImportOperation::numberOfSlices(25'000'000, 8, 10'000'000), 3);
  EXPECT_EQ(SlicedFormatImportOperation::numberOfSlices(5'000'000, 8, 10'000'000), 1);
  EXPECT_EQ(SlicedFormatImportOperation::numberOfSlices(500'000'000, 8, 10'000'000), 8);
  EXPECT_EQ(SlicedFormatImportOperation::numberOfSlices(1'000, 8, 0), 8);

  EXPECT_EQ(MZXMLImportOperation::manufacturerOfText("<msInstrument><msManufacturer category=\"x\" value=\"ABI\"/>"),
            "ABI");
  EXPECT_EQ(MZXMLImportOperation::manufacturerOfText("<msManufacturer category=\"x\"/>"), std::nullopt);
  EXPECT_EQ(MZXMLImportOperation::manufacturerOfText("<msRun>"), std::nullopt);
}

// Both layouts store the spectra of the run with their points, fragments, precursor selections and
// times; each spectrum ends where the next scan starts.
TEST_F(MZXMLImportOperationTest, NestedAndFlatLayoutsStoreTheSameSpectra) {
  const std::vector<MzMLTestSpectrum> written = mzXMLMixedRun();
  std::vector<std::vector<StoredSpectrum>> layouts;
  for (MzXMLLayout layout : {MzXMLLayout::flat, MzXMLLayout::nested}) {
    SCOPED_TRACE(layout == MzXMLLayout::flat ? "flat" : "nested");
    testing::SpectrumStoreFixture::TearDown();
    SetUp();
    std::shared_ptr<MZXMLImportOperation> operation =
        import(writeFile("mixed.mzXML", testing::mzXMLTestRun(written, layout)));
    ASSERT_TRUE(importErrors(*operation).empty()) << firstDescription(importErrors(*operation));
    ASSERT_TRUE(operation->importedChroID().has_value());
    EXPECT_TRUE(operation->hasMSSpectra());
    const std::vector<Error> leftOut = errorsOfCode(*operation, RawforgeErrors::spectraLeftOut);
    ASSERT_EQ(leftOut.size(), 1u);
    EXPECT_THAT(leftOut[0].description(), ::testing::HasSubstr("6 spectra of MS level 3 or more were left out"));
    EXPECT_EQ(count("PrecursorSelection"), 8u);
    EXPECT_EQ(parallelFragmentation(), true) << "a fragment scan with two precursors";
    layouts.push_back(storedSpectra());
    const std::vector<StoredSpectrum>& stored = layouts.back();
    // The stored scans, each with the scan that follows it in the file.
    std::vector<std::pair<const MzMLTestSpectrum*, const MzMLTestSpectrum*>> kept;
    for (std::size_t i = 0; i < written.size(); ++i)
      if (written[i].level <= 2) kept.emplace_back(&written[i], i + 1 < written.size() ? &written[i + 1] : nullptr);
    ASSERT_EQ(stored.size(), kept.size());
    for (std::size_t i = 0; i < stored.size(); ++i) {
      SCOPED_TRACE(i);
      const MzMLTestSpectrum& scan = *kept[i].first;
      EXPECT_EQ(stored[i].fragment, scan.level == 2);
      EXPECT_DOUBLE_EQ(stored[i].startX2, scan.time / 60.0);
      EXPECT_EQ(stored[i].polarity, true);
      expectPoints(stored[i], scan);
      std::vector<double> precursors;
      for (const MzMLTestPrecursor& p : scan.precursors) precursors.push_back(p.mz);
      EXPECT_EQ(stored[i].precursorMZs, precursors);
      if (kept[i].second != nullptr) {
        EXPECT_DOUBLE_EQ(stored[i].endX2, kept[i].second->time / 60.0) << "the next scan, of any level, ends it";
      }
    }
  }
  ASSERT_EQ(layouts[0].size(), layouts[1].size());
  for (std::size_t i = 0; i < layouts[0].size(); ++i) {
    EXPECT_EQ(layouts[0][i].startX2, layouts[1][i].startX2) << i;
    EXPECT_EQ(layouts[0][i].endX2, layouts[1][i].endX2) << i;
  }
}

// One slice, and eight slices with windows of a few scans, store the same run in either layout.
TEST_F(MZXMLImportOperationTest, ManySmallSlicesStoreTheSameRunAsOne) {
  std::vector<MzMLTestSpectrum> written = mzXMLMixedRun();
  for (int extra = 0; extra < 12; ++extra) {
    written.push_back(testing::ms1(400.0 + extra * 7.3));
    written.back().timeUnit = "second";
  }
  for (MzXMLLayout layout : {MzXMLLayout::flat, MzXMLLayout::nested}) {
    SCOPED_TRACE(layout == MzXMLLayout::flat ? "flat" : "nested");
    const std::filesystem::path file = writeFile("sliced.mzXML", testing::mzXMLTestRun(written, layout));
    testing::SpectrumStoreFixture::TearDown();
    SetUp();
    ASSERT_TRUE(importErrors(*import(file, {.chunkBytes = 9000})).empty());
    const std::vector<StoredSpectrum> whole = storedSpectra();

    testing::SpectrumStoreFixture::TearDown();
    SetUp();
    std::shared_ptr<MZXMLImportOperation> sliced =
        import(file, {.windowBytes = 3000, .blockBytes = 100, .chunkBytes = 9000, .numberOfSlices = 8});
    ASSERT_TRUE(importErrors(*sliced).empty()) << firstDescription(importErrors(*sliced));
    EXPECT_GT(expectSameRunFromSlices(whole, storedSpectra()), 3u) << "the spectra came from many slices";
  }
}

// "ABI" resets every end time to the start time plus the run's smallest time step (fragment
// spectra: to their start); any other manufacturer keeps the end times read.
TEST_F(MZXMLImportOperationTest, TheManufacturerABIResetsEveryEndTime) {
  std::vector<MzMLTestSpectrum> written;
  for (double t : {60.0, 90.0, 150.0, 240.0}) {
    written.push_back(testing::ms1(t));
    written.push_back(testing::ms2(t + 5, {MzMLTestPrecursor{}}));
  }
  for (MzMLTestSpectrum& s : written) s.timeUnit = "second";
  for (std::string_view manufacturer : {"ABI", "ABI Sciex"}) {
    SCOPED_TRACE(manufacturer);
    testing::SpectrumStoreFixture::TearDown();
    SetUp();
    std::shared_ptr<MZXMLImportOperation> operation =
        import(writeFile("abi.mzXML", testing::mzXMLTestRun(written, MzXMLLayout::flat, manufacturer)));
    ASSERT_TRUE(importErrors(*operation).empty()) << firstDescription(importErrors(*operation));
    const std::vector<StoredSpectrum> stored = storedSpectra();
    ASSERT_EQ(stored.size(), written.size());
    // The smallest step between MS1 starts is 30 s.
    const double step = 0.5;
    for (std::size_t i = 0; i + 1 < stored.size(); ++i) {
      SCOPED_TRACE(i);
      double expected = stored[i].startX2 + step;
      if (manufacturer != "ABI") expected = written[i + 1].time / 60.0;
      else if (stored[i].fragment) expected = stored[i].startX2;
      EXPECT_DOUBLE_EQ(stored[i].endX2, expected);
    }
  }
}

// Malformed XML fails the import with the line where it stands, and leaves nothing; so does a
// compression that is not read.
TEST_F(MZXMLImportOperationTest, AFailedImportLeavesNothing) {
  std::string text = testing::mzXMLTestRun(mzXMLMixedRun());
  const std::size_t cut = text.find("<peaks", text.size() / 2);
  text.replace(cut, 6, "<peaks x=");
  std::shared_ptr<MZXMLImportOperation> operation = import(
      writeFile("broken.mzXML", text), {.windowBytes = 4000, .blockBytes = 500, .numberOfSpectraToRead = 2, .numberOfSlices = 3});
  EXPECT_TRUE(operation->isCancelled());
  EXPECT_FALSE(operation->importedChroID().has_value());
  ASSERT_FALSE(operation->errors().empty());
  const std::size_t line = 1 + std::count(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(cut), '\n');
  EXPECT_THAT(operation->errors().front().description(), HasSubstr(fmt::format("broken.mzXML: could not be read at line {}", line)));
  expectNothingStored();

  testing::SpectrumStoreFixture::TearDown();
  SetUp();
  std::string compressed = testing::mzXMLTestRun({testing::ms1(1.0), testing::ms1(2.0), testing::ms1(3.0)});
  const std::size_t last = compressed.rfind("<peaks ");
  compressed.insert(last + 7, "compressionType=\"bzip2\" ");
  operation = import(writeFile("bzip2.mzXML", compressed));
  ASSERT_FALSE(operation->errors().empty());
  EXPECT_THAT(operation->errors().front().description(), HasSubstr("bzip2"));
  EXPECT_THAT(operation->errors().front().description(), HasSubstr("scan 3"));
  expectNothingStored();
}

// A scan with empty peaks stores nothing, nor its precursor's selection; a scan of level 0 stores
// nothing and its peaks are not read.
TEST_F(MZXMLImportOperationTest, ScansWithoutPeaksOrLevelStoreNothing) {
  std::string text = testing::mzXMLTestRun(
      {testing::ms1(1.0), testing::ms2(1.2, {MzMLTestPrecursor{}}), testing::ms1(2.0), testing::ms1(3.0)});
  const std::size_t second = text.find("<scan num=\"2\"");
  const std::size_t open = text.find('>', text.find("<peaks", second)) + 1;
  text.erase(open, text.find("</peaks>", open) - open);
  const std::size_t third = text.find("<scan num=\"3\"");
  text.replace(text.find("msLevel=\"1\"", third), 11, "msLevel=\"0\"");
  std::shared_ptr<MZXMLImportOperation> operation = import(writeFile("empty.mzXML", text));
  ASSERT_TRUE(importErrors(*operation).empty()) << firstDescription(importErrors(*operation));
  // The scan of level 0 is counted as left out.
  const std::vector<Error> leftOut = errorsOfCode(*operation, RawforgeErrors::spectraLeftOut);
  ASSERT_EQ(leftOut.size(), 1u);
  EXPECT_THAT(leftOut[0].description(), ::testing::HasSubstr("1 spectra without an MS level of 1 or 2"));
  EXPECT_EQ(count(Spectrum::entityName), 2u);
  EXPECT_EQ(count(FragmentSpectrum::entityName), 0u);
  EXPECT_EQ(count("PrecursorSelection"), 0u);
}

// A cancellation while the slices run leaves nothing.
TEST_F(MZXMLImportOperationTest, ACancelledImportLeavesNothing) {
  testing::RecordingImportManager manager;
  auto operation = std::make_shared<MZXMLImportOperation>();
  manager.operation = operation.get();
  manager.cancelWhen = [](const Value::Dictionary& values) { return values.count("incrementBy") != 0; };
  operation->setImportManager(&manager);
  import(writeFile("cancelled.mzXML", testing::mzXMLTestRun(mzXMLMixedRun(), MzXMLLayout::nested)),
         {.windowBytes = 3000, .blockBytes = 500, .numberOfSlices = 2}, operation);
  EXPECT_TRUE(operation->isCancelled());
  EXPECT_FALSE(operation->importedChroID().has_value());
  expectNothingStored();
}

// The real sample files, read independently: each scan's accepted pairs (non-zero intensity,
// increasing m/z).
struct IndependentScan {
  int level = 0;
  double seconds = 0;
  std::vector<double> xs;
  std::vector<double> ys;

  // What the data points writer stores of the pairs: one point per position of the run's m/z
  // grid, the largest intensity there.
  double storedSum(const SpectrumModel& model) const {
    std::map<std::uint64_t, double> grid;
    for (std::size_t i = 0; i < xs.size(); ++i) {
      double& y = grid[model.indexForX(xs[i])];
      y = std::max(y, ys[i]);
    }
    double sum = 0;
    for (const auto& [index, y] : grid) sum += y;
    return sum;
  }
};

std::vector<IndependentScan> scansOfFile(std::string_view text) {
  std::vector<IndependentScan> scans;
  for (std::size_t at = text.find("<scan "); at != std::string_view::npos; at = text.find("<scan ", at + 1)) {
    const std::string_view tag = text.substr(at, text.find('>', at) - at);
    IndependentScan scan;
    const std::size_t level = tag.find("msLevel=\"");
    scan.level = level == std::string_view::npos ? 0 : tag[level + 9] - '0';
    // Times in plain seconds only; the sample file with minutes and hours is checked by itself.
    const std::size_t time = tag.find("retentionTime=\"PT");
    if (time != std::string_view::npos) scan.seconds = std::strtod(std::string(tag.substr(time + 17)).c_str(), nullptr);
    const std::size_t peaks = text.find("<peaks", at);
    const std::size_t open = text.find('>', peaks) + 1;
    const std::string_view peaksTag = text.substr(peaks, open - peaks);
    Data bytes = decodeBase64(text.substr(open, text.find("</peaks>", open) - open), Base64Decoding::ignoreUnknownCharacters)
                     .value_or(Data());
    if (peaksTag.find("compressionType=\"zlib\"") != std::string_view::npos && !bytes.empty())
      bytes = inflateZlib(bytes, 1 << 28).value_or(Data());
    const bool is64 = peaksTag.find("precision=\"64\"") != std::string_view::npos;
    std::vector<double> values;
    const std::size_t width = is64 ? 8 : 4;
    for (std::size_t i = 0; i + width <= bytes.size(); i += width) {
      std::uint64_t bits = 0;
      for (std::size_t b = 0; b < width; ++b) bits = bits << 8 | bytes[i + b];
      if (is64) values.push_back(std::bit_cast<double>(bits));
      else values.push_back(std::bit_cast<float>(static_cast<std::uint32_t>(bits)));
    }
    double lastMZ = 0;
    for (std::size_t i = 0; i + 1 < values.size(); i += 2) {
      if (values[i + 1] == 0 || !(values[i] > lastMZ)) continue;
      scan.xs.push_back(values[i]);
      scan.ys.push_back(values[i + 1]);
      lastMZ = values[i];
    }
    scans.push_back(scan);
  }
  return scans;
}

enum class MzXMLSampleOutcome { imported, nullSpectra, timesUnknown };

TEST_F(MZXMLImportOperationTest, EachSampleFileEndsAsItsScansMakeItEnd) {
  const std::filesystem::path folder = testing::fixturePath("mzxml");
  if (!std::filesystem::is_directory(folder)) GTEST_SKIP() << "no shared sample files here";
  const std::map<std::string, MzXMLSampleOutcome> outcomes = {
      {"FileConverter_26_output.mzXML", MzXMLSampleOutcome::imported},
      {"InspectOutfile_test_1.mzXML", MzXMLSampleOutcome::timesUnknown},  // times "PT-1S": -1 s, unknown
      {"MzXMLFile_1.mzXML", MzXMLSampleOutcome::imported},
      {"MzXMLFile_1_compressed.mzXML", MzXMLSampleOutcome::imported},  // zlib
      {"MzXMLFile_2_minimal.mzXML", MzXMLSampleOutcome::imported},     // one MS1 scan
      {"MzXMLFile_3_64bit.mzXML", MzXMLSampleOutcome::imported},       // "PT2M1S" and "PT1H61S"
      {"dummyiTRAQ.mzXML", MzXMLSampleOutcome::nullSpectra},           // fragment scans only
      {"test.mzXML", MzXMLSampleOutcome::imported},                    // one MS1 scan
      {"test2.mzXML", MzXMLSampleOutcome::imported},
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
    const std::vector<IndependentScan> expected = scansOfFile(text);
    std::shared_ptr<MZXMLImportOperation> operation =
        import(file, {.windowBytes = 20000, .blockBytes = 4000, .numberOfSlices = 3});
    // Some small runs make no first map (one spectrum, or a fill that finds nothing): the reply
    // says so, and the run is imported.
    std::vector<Error> errors = importErrors(*operation);
    std::erase_if(errors, [](const Error& error) { return error.code() == testing::firstMapNotMadeCode; });
    // Times the file does not know are stored as 0, and the reply says so.
    if (outcome->second == MzXMLSampleOutcome::timesUnknown) {
      ASSERT_EQ(errors.size(), 1u) << firstDescription(errors);
      EXPECT_EQ(errors.front().code(), RawforgeErrors::timesUnknown);
      EXPECT_THAT(errors.front().description(), ::testing::HasSubstr("the retention times of 4 spectra are unknown"));
      errors.clear();
    }
    ASSERT_TRUE(errors.empty()) << firstDescription(errors);
    ASSERT_TRUE(operation->importedChroID().has_value());
    const std::size_t fragments = static_cast<std::size_t>(
        std::count_if(expected.begin(), expected.end(), [](const IndependentScan& s) { return s.level >= 2; }));
    EXPECT_EQ(count(FragmentSpectrum::entityName), fragments);
    if (outcome->second == MzXMLSampleOutcome::nullSpectra) {
      EXPECT_EQ(count(Spectrum::entityName), fragments + 2);
      continue;
    }
    EXPECT_EQ(count(Spectrum::entityName), expected.size());
    const std::vector<StoredSpectrum> stored = storedSpectra();
    std::vector<double> storedSums;
    std::vector<double> storedStarts;
    for (const StoredSpectrum& spectrum : stored) {
      double sum = 0;
      for (const XYPoint& point : spectrum.points) sum += point.y;
      storedSums.push_back(sum);
      storedStarts.push_back(spectrum.startX2 * 60.0);
    }
    std::vector<double> fileSums;
    std::vector<double> fileStarts;
    for (const IndependentScan& s : expected) {
      fileSums.push_back(s.storedSum(s.level == 1 ? *operation->spectrumModel() : *operation->fragmentSpectrumModel()));
      fileStarts.push_back(outcome->second == MzXMLSampleOutcome::timesUnknown ? 0.0 : s.seconds);
    }
    if (file.filename() == "MzXMLFile_3_64bit.mzXML") fileStarts = {1.0, 121.0, 3661.0};
    std::sort(fileStarts.begin(), fileStarts.end());
    ASSERT_EQ(storedStarts.size(), fileStarts.size());
    for (std::size_t i = 0; i < fileStarts.size(); ++i) EXPECT_NEAR(storedStarts[i], fileStarts[i], 1e-3) << i;
    std::sort(storedSums.begin(), storedSums.end());
    std::sort(fileSums.begin(), fileSums.end());
    ASSERT_EQ(storedSums.size(), fileSums.size());
    for (std::size_t i = 0; i < fileSums.size(); ++i)
      EXPECT_NEAR(storedSums[i], fileSums[i], 1e-4 * std::max(1.0, std::abs(fileSums[i]))) << i;
  }
}

}  // namespace
}  // namespace tessivane
