// Real files of every XML format imported as a user imports them: centroided runs stored with the
// spectrum model of a description file keep every centroid, files without a spectrum to store are
// refused with the reason, spectra left out are counted in the reply, a run of one MS1 spectrum
// imports, fragment scans before the first MS1 scan of an mzXML file are kept, and every run of
// several MS1 spectra gets its first map.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "numerics/spectrum/SpectrumModel.h"
#include "platform/xml/XMLParser.h"
#include "rawforge/ChromatogramImportCompletion.h"
#include "rawforge/FileSpectra.h"
#include "rawforge/FormatImportTestFixture.h"
#include "rawforge/ImportSpectrumModel.h"
#include "rawforge/MZDataImportOperation.h"
#include "rawforge/MZDataParserSpectrumExtractor.h"
#include "rawforge/MZMLImportOperation.h"
#include "rawforge/MZMLParserSpectrumExtractor.h"
#include "rawforge/MZXMLImportOperation.h"
#include "rawforge/MZXMLParserSpectrumExtractor.h"
#include "rawforge/MzDataTestRun.h"
#include "rawforge/MzMLTestRun.h"
#include "rawforge/MzXMLTestRun.h"
#include "rawforge/RawforgeErrors.h"
#include "stored/Chromatogram.h"
#include "stored/FragmentSpectrum.h"
#include "stored/Spectrum.h"
#include "stored/runs/ChromatogramMapData.h"
#include "support/TestData.h"

namespace tessivane {
namespace {

using ::testing::HasSubstr;
using testing::ms1;
using testing::ms2;
using testing::MzMLTestPrecursor;
using testing::MzMLTestSpectrum;
using testing::StoredSpectrum;

using Format = testing::SpectraFormat;
using testing::FileSpectra;
using testing::spectraOfFile;

// Whether the stored points are the centroids of the sample on a grid of 0.01: every centroid of an
// intensity other than 0 lies within half a step of a stored point, and every stored point is one
// of the centroids within half a step of it, with its intensity in single precision.
bool storedAsCentroids(const std::vector<XYPoint>& stored, const SpectrumSample& sample, std::string& why) {
  constexpr double halfStep = 0.005 + 1e-7;
  std::vector<XYPoint> centroids;
  for (std::size_t i = 0; i < sample.yValues.size(); ++i)
    if (sample.yValues[i] != 0) centroids.push_back({(*sample.xValues)[i], sample.yValues[i]});
  double largest = 0;
  for (const XYPoint& c : centroids) largest = std::max(largest, std::abs(c.y));
  for (const XYPoint& c : centroids) {
    const bool kept =
        std::any_of(stored.begin(), stored.end(), [&](const XYPoint& p) { return std::abs(p.x - c.x) <= halfStep; });
    if (!kept) {
      why = fmt::format("the centroid at m/z {} has no stored point", c.x);
      return false;
    }
  }
  for (const XYPoint& p : stored) {
    if (std::abs(p.y) < 1e-30) continue;  // the companion of a lone centroid
    const bool isCentroid = std::any_of(centroids.begin(), centroids.end(), [&](const XYPoint& c) {
      return std::abs(p.x - c.x) <= halfStep && std::abs(p.y - c.y) <= 3 * largest * 1.2e-7;
    });
    if (!isCentroid) {
      why = fmt::format("the stored point ({}, {}) is no centroid of the file", p.x, p.y);
      return false;
    }
  }
  return true;
}

// Each stored spectrum of a kind with data is the centroids of a spectrum of the file, each file
// spectrum taken once.
void expectCentroidsKept(std::vector<StoredSpectrum> stored, std::vector<SpectrumSample> samples) {
  std::erase_if(samples, [](const SpectrumSample& s) { return s.ySum == 0 || !s.xValues; });
  // The four points of a spectrum without data are not compared.
  std::erase_if(stored, [](const StoredSpectrum& s) {
    return s.points.size() == 4 && s.points[0].y == 1.0 && s.points[3].y == 1.0 &&
           std::abs(s.points[1].y - 0.001) < 1e-6 && std::abs(s.points[2].y - 0.001) < 1e-6;
  });
  ASSERT_EQ(stored.size(), samples.size());
  std::vector<bool> used(samples.size(), false);
  for (std::size_t i = 0; i < stored.size(); ++i) {
    std::string why;
    bool matched = false;
    for (std::size_t k = 0; k < samples.size() && !matched; ++k) {
      if (used[k] || !storedAsCentroids(stored[i].points, samples[k], why)) continue;
      used[k] = matched = true;
    }
    EXPECT_TRUE(matched) << "stored spectrum " << i << " at " << stored[i].startX2 << " with "
                         << stored[i].points.size() << " points: " << why;
  }
}

// A description's grid for centroided spectra is anchored below the sampled spectra only where that
// is lower than where it began: a spectrum that was not sampled may hold lower m/z, which a grid
// beginning above them would move to its first point.
TEST(ImportSpectrumModel, ADescriptionsGridNeverBeginsAboveWhereItBegan) {
  const std::vector<std::vector<double>> x{{300.0, 310.0, 320.0}};
  const std::vector<std::vector<double>> y{{5.0, 6.0, 7.0}};
  SpectrumModel centroided = SpectrumModel::centroidedSpectrumModel();
  ASSERT_TRUE(ImportSpectrumModel::determineAxis(centroided, x, y, true));
  EXPECT_NEAR(centroided.xForIndex(0), 0.5, 1e-9) << "the shipped grid keeps its start";
  SpectrumModel gridless;
  gridless.setPeakDescription(SpectrumModel::standardSpectrumModel().peakDescription());
  ASSERT_TRUE(ImportSpectrumModel::determineAxis(gridless, x, y, true));
  EXPECT_EQ(gridless.xAxisModelCoefficients(), (std::vector<double>{0.0, 0.01}));
  SpectrumModel fromRun = SpectrumModel::standardSpectrumModel();
  fromRun.setXAxisModelCoefficients({500.0, 0.005});
  ASSERT_TRUE(ImportSpectrumModel::determineAxis(fromRun, x, y, true));
  EXPECT_EQ(fromRun.xAxisModelCoefficients(), (std::vector<double>{290.0, 0.005})) << "anchored down below the data";
}

class RealFileImportTest : public testing::FormatImportTestFixture {
protected:
  std::shared_ptr<SlicedFormatImportOperation> importFile(
      const std::filesystem::path& file, Format format,
      const std::function<void(SlicedFormatImportOperation&)>& set = {}) {
    const auto run = [&]<typename Import>(std::shared_ptr<Import> operation) {
      if (set) set(*operation);
      return std::shared_ptr<SlicedFormatImportOperation>(importWith<Import>(file, {}, operation));
    };
    if (format == Format::mzXML) return run(std::make_shared<MZXMLImportOperation>());
    if (format == Format::mzData) return run(std::make_shared<MZDataImportOperation>());
    return run(std::make_shared<MZMLImportOperation>());
  }
};

// A description file's model (the standard one) for centroided spectra: every centroid keeps its
// m/z within half a step of the standard grid and its intensity, point for point against the file.
// (FileConverter_8_output.mzData is left out: its made-up spectra start at m/z 0, below the grid.)
TEST_F(RealFileImportTest, CentroidedFilesKeepEveryCentroidWithTheModelOfADescriptionFile) {
  // A description file of earlier versions holds the standard peak description without the grid.
  SpectrumModel gridless;
  gridless.setPeakDescription(SpectrumModel::standardSpectrumModel().peakDescription());
  const struct {
    const char* file;
    Format format;
    bool gridlessDescription = false;
  } files[] = {
      {"massdata/example.mzML", Format::mzML},          {"massdata/dta_example.mzML", Format::mzML},
      {"massdata/one_scan.mzML", Format::mzML},         {"massdata/MzXMLFile_3_64bit.mzXML", Format::mzXML},
      {"massdata/test.mzXML", Format::mzXML},           {"xml/MzXMLFile_1.mzXML", Format::mzXML},
      {"massdata/MzDataFile_1.mzData", Format::mzData}, {"massdata/test.mzXML", Format::mzXML, true},
  };
  for (const auto& [name, format, gridlessDescription] : files) {
    SCOPED_TRACE(fmt::format("{}{}", name, gridlessDescription ? " (description without grid)" : ""));
    testing::SpectrumStoreFixture::TearDown();
    SetUp();
    const std::filesystem::path file = testing::testDataPath(name);
    // The model goes through its archive, as it does from a description file.
    const SpectrumModel standard =
        SpectrumModel::modelWithArchivedData(
            (gridlessDescription ? gridless : SpectrumModel::standardSpectrumModel()).archivedData())
            .value();
    auto operation = importFile(file, format, [&](SlicedFormatImportOperation& op) {
      op.setIsMSCentroided(true);
      op.setIsMSMSCentroided(true);
      op.setSpectrumModel(std::make_shared<SpectrumModel>(standard));
      op.setFragmentSpectrumModel(std::make_shared<SpectrumModel>(standard));
    });
    ASSERT_TRUE(operation->importedChroID().has_value()) << firstDescription(operation->errors());
    const FileSpectra expected = spectraOfFile(file, format);
    std::vector<StoredSpectrum> stored = storedSpectra();
    std::vector<StoredSpectrum> ms1Spectra;
    std::vector<StoredSpectrum> fragments;
    for (StoredSpectrum& s : stored) (s.fragment ? fragments : ms1Spectra).push_back(std::move(s));
    if (!expected.spectra.empty()) expectCentroidsKept(ms1Spectra, expected.spectra);
    expectCentroidsKept(fragments, expected.fragmentSpectra);
  }
}

// Files without a spectrum that can be stored, and files that are not mzML at all: refused with an
// error that names the file and says why; nothing is stored and the import is not cancelled, so
// that the other files of a request go on.
TEST_F(RealFileImportTest, FilesWithoutASpectrumToStoreAreRefusedWithTheReason) {
  const std::string mzML099 =
      "<?xml version=\"1.0\"?>\n<mzML xmlns=\"http://psi.hupo.org/schema_revision/mzML_0.99.1\" version=\"0.99.1\">\n"
      "<run id=\"r\"><spectrumList count=\"1\">\n"
      "<spectrum id=\"S1\" scanNumber=\"1\" msLevel=\"1\"><spectrumDescription><cvParam cvLabel=\"MS\" "
      "accession=\"MS:1000127\" name=\"centroid mass spectrum\" value=\"\"/></spectrumDescription></spectrum>\n"
      "</spectrumList></run>\n</mzML>\n";
  const struct {
    std::filesystem::path file;
    const char* reason;
  } cases[] = {
      {testing::testDataPath("massdata/mini.chrom.mzML"), "chromatograms only"},
      {testing::testDataPath("massdata/MzMLFile_2_minimal.mzML"), "holds no spectrum"},
      {testing::testDataPath("xml/IndexedmzMLFile_2_broken.mzML"), "holds no spectrum"},
      {testing::testDataPath("massdata/empty_spec.mzML"), "none of its spectra holds a data point"},
      {testing::testDataPath("massdata/empty.mzML"), "is not an mzML file"},
      {writeFile("note.mzML", "Remember: the run of Tuesday was re-measured.\n"), "is not an mzML file"},
      {writeFile("levels.mzML", testing::mzMLTestRun({[] {
                   MzMLTestSpectrum s = ms1(1.0);
                   s.level = 3;
                   return s;
                 }()})),
       "1 spectra of MS level 3 or more"},
      {writeFile("prerelease.mzML", mzML099), "pre-release mzML schema 0.99.1"},
  };
  for (const auto& [file, reason] : cases) {
    SCOPED_TRACE(file.filename().string());
    testing::SpectrumStoreFixture::TearDown();
    SetUp();
    auto operation = importFile(file, Format::mzML);
    ASSERT_EQ(operation->errors().size(), 1u) << firstDescription(operation->errors());
    const Error error = operation->errors().front();
    EXPECT_EQ(error.code(), RawforgeErrors::fileNotImported);
    EXPECT_THAT(error.description(), HasSubstr(file.filename().string()));
    EXPECT_THAT(error.description(), HasSubstr(reason));
    EXPECT_FALSE(operation->isCancelled());
    EXPECT_FALSE(operation->importedChroID().has_value());
    // Nothing in the store; the import request removes the run's folder, which it made.
    EXPECT_EQ(count(Chromatogram::entityName), 0u);
    EXPECT_EQ(count(Spectrum::entityName), 0u);
    EXPECT_EQ(count("PrecursorSelection"), 0u);
  }
}

// Spectra of MS level 3 and more are left out in every format, and the reply says how many; an
// mzXML file keeps the fragment scans written before its first MS1 scan.
TEST_F(RealFileImportTest, SpectraLeftOutAreCountedInEveryFormatAndEarlyFragmentsKept) {
  std::vector<MzMLTestSpectrum> written;
  written.push_back(ms2(0.5, {MzMLTestPrecursor{.mz = 420.0}}));  // before the first MS1 spectrum
  for (int cycle = 0; cycle < 4; ++cycle) {
    written.push_back(ms1(1.0 + cycle));
    written.push_back(ms2(1.2 + cycle, {MzMLTestPrecursor{.mz = 500.0 + cycle}}));
    MzMLTestSpectrum ms3 = ms2(1.4 + cycle, {MzMLTestPrecursor{.mz = 300.0 + cycle}});
    ms3.level = 3;
    written.push_back(ms3);
  }
  const struct {
    Format format;
    std::string text;
    const char* name;
  } files[] = {
      {Format::mzML, testing::mzMLTestRun(written), "levels.mzML"},
      {Format::mzXML, testing::mzXMLTestRun(written), "levels.mzXML"},
      {Format::mzData, testing::mzDataTestRun(written), "levels.mzData"},
  };
  for (const auto& [format, text, name] : files) {
    SCOPED_TRACE(name);
    testing::SpectrumStoreFixture::TearDown();
    SetUp();
    auto operation = importFile(writeFile(name, text), format);
    ASSERT_TRUE(operation->importedChroID().has_value()) << firstDescription(operation->errors());
    const std::vector<Error> leftOut = errorsOfCode(*operation, RawforgeErrors::spectraLeftOut);
    ASSERT_EQ(leftOut.size(), 1u) << firstDescription(operation->errors());
    EXPECT_THAT(leftOut[0].description(), HasSubstr("4 spectra of MS level 3 or more were left out"));
    EXPECT_THAT(leftOut[0].description(), HasSubstr(name));
    EXPECT_FALSE(operation->isCancelled());
    EXPECT_EQ(count(FragmentSpectrum::entityName), 5u) << "the fragment spectrum before the first MS1 spectrum too";
    EXPECT_EQ(count(Spectrum::entityName), 4u + 5u) << "four MS1 spectra and the fragment spectra";
  }
}

// A run of one MS1 spectrum imports: only the characterisation of its separation and its first map
// are given up, and the reply says why.
TEST_F(RealFileImportTest, ARunOfOneMS1SpectrumImports) {
  for (const char* name : {"massdata/one_scan.mzML", "massdata/peakpicker_tutorial_2.mzML"}) {
    SCOPED_TRACE(name);
    testing::SpectrumStoreFixture::TearDown();
    SetUp();
    auto operation = importFile(testing::testDataPath(name), Format::mzML);
    ASSERT_TRUE(operation->importedChroID().has_value()) << firstDescription(operation->errors());
    EXPECT_FALSE(operation->isCancelled());
    const std::vector<Error> errors = operation->errors();
    ASSERT_EQ(errors.size(), 2u) << firstDescription(errors);
    EXPECT_EQ(errors[0].code(), ChromatogramImportCompletion::separationNotCharacterizedCode);
    EXPECT_THAT(errors[0].description(), HasSubstr("the run has 1 MS1 spectrum"));
    EXPECT_EQ(errors[1].code(), ChromatogramImportCompletion::firstMapNotMadeCode);
    EXPECT_THAT(errors[1].description(), HasSubstr("the run has 1"));
    EXPECT_EQ(count(Chromatogram::entityName), 1u);
    ASSERT_EQ(storedSpectra().size(), count(Spectrum::entityName));
    EXPECT_GE(storedSpectra().front().points.size(), 2u);
  }
}

// Every real run of two MS1 spectra or more gets its first map, with no error about it: the map
// spans the run's time, from before its first MS1 spectrum to after its last (most of these runs
// start seconds or minutes in), and holds intensities.
TEST_F(RealFileImportTest, EveryRunOfSeveralMS1SpectraGetsItsFirstMap) {
  const struct {
    const char* file;
    Format format;
  } files[] = {
      {"massdata/MzMLFile_1.mzML", Format::mzML},
      {"massdata/example.mzML", Format::mzML},
      {"xml/tiny.pwiz.1.1.mzML", Format::mzML},
      {"massdata/FileConverter_26_output.mzXML", Format::mzXML},
      {"massdata/MzXMLFile_3_64bit.mzXML", Format::mzXML},
      {"xml/MzXMLFile_1.mzXML", Format::mzXML},
      {"massdata/DummySeederTestData.mzData", Format::mzData},
      {"massdata/MzDataFile_1.mzData", Format::mzData},
      {"massdata/FileConverter_8_output.mzData", Format::mzData},
  };
  for (const auto& [name, format] : files) {
    SCOPED_TRACE(name);
    testing::SpectrumStoreFixture::TearDown();
    SetUp();
    auto operation = importFile(testing::testDataPath(name), format);
    ASSERT_TRUE(operation->importedChroID().has_value()) << firstDescription(operation->errors());
    std::vector<double> starts;
    for (const StoredSpectrum& s : storedSpectra())
      if (!s.fragment && s.startX2 >= 0) starts.push_back(s.startX2);  // tiny.pwiz has one without a time
    ASSERT_GE(starts.size(), 2u);
    EXPECT_THAT(errorsOfCode(*operation, ChromatogramImportCompletion::firstMapNotMadeCode), ::testing::IsEmpty())
        << firstDescription(errorsOfCode(*operation, ChromatogramImportCompletion::firstMapNotMadeCode));
    (void)context().performAndWait([&] {
      context().reset();
      auto* run =
          dynamic_cast<Chromatogram*>(context().existingObjectWithID(*operation->importedChroID()).value_or(nullptr));
      ASSERT_NE(run, nullptr);
      ASSERT_TRUE(run->mapData().has_value());
      const ChromatogramMapData map = ChromatogramMapData::fromDictionary(*run->mapData());
      ASSERT_GT(map.mapSize.width, 0u);
      ASSERT_GT(map.mapSize.height, 0u);
      ASSERT_EQ(map.cells.size(), map.mapSize.height * (map.mapSize.width + 1));
      EXPECT_GT(map.xyRange.width, 0.0);
      constexpr double singlePrecision = 1e-6;
      EXPECT_LE(map.xyRange.y, starts.front() + singlePrecision);
      EXPECT_GE(map.xyRange.y + map.xyRange.height, starts.back() - singlePrecision);
      EXPECT_GT(*std::max_element(map.cells.begin(), map.cells.end()), 0.0f) << "the map holds intensities";
    });
  }
}

}  // namespace
}  // namespace tessivane
