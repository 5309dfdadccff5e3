// Runs imported from mzML files leave as valid indexed mzML holding the stored points exactly, and
// come back through our own mzML import as the same MS1 and fragment spectra: the same start times,
// the points on the new import's grid with their intensities, and the same precursors (m/z,
// charge, truncated intensity). The store keeps one point per grid point of the run's m/z axis, so
// input points that share a grid point leave the export as one, with the largest intensity.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include <fmt/format.h>

#include "numerics/spectrum/SpectrumModel.h"
#include "platform/core/Base64.h"
#include "rawforge/FormatImportTestFixture.h"
#include "rawforge/MZMLImportOperation.h"
#include "support/TestData.h"
#include "exchange/ChromatogramMzMLExport.h"
#include "exchange/MzMLExportTestSupport.h"

namespace tessivane {
namespace {

struct RoundTripPrecursor {
  double mz = 0;
  std::optional<std::int32_t> charge;
  double intensity = 0;
};

struct RoundTripSpectrum {
  double startX2 = 0;
  std::vector<XYPoint> points;
  std::vector<RoundTripPrecursor> precursors;
};

struct RoundTripRun {
  std::vector<RoundTripSpectrum> spectra;
  std::vector<RoundTripSpectrum> fragmentSpectra;
};

class MzMLExportRoundTripTest : public testing::FormatImportTestFixture {
protected:
  std::optional<ManagedObjectID> imported(const std::filesystem::path& file) {
    std::shared_ptr<MZMLImportOperation> operation = importWith<MZMLImportOperation>(file);
    EXPECT_TRUE(importErrors(*operation).empty()) << firstDescription(importErrors(*operation));
    return operation->importedChroID();
  }

  Chromatogram* run(const ManagedObjectID& id) {
    Expected<ManagedObject*> found = context().existingObjectWithID(id);
    EXPECT_TRUE(found.has_value());
    return found ? dynamic_cast<Chromatogram*>(*found) : nullptr;
  }

  std::vector<RoundTripSpectrum> spectraOf(const ManagedObjectID& id, std::string_view entity, std::string_view key) {
    std::vector<RoundTripSpectrum> spectra;
    FetchRequest request{.entityName = std::string(entity), .includesSubentities = false};
    request.predicate = Predicate::withFormat(std::string(key) + " == %@", {id}).value();
    request.sortDescriptors = {SortDescriptor{"startX2"}};
    Expected<ObjectList> found = context().executeFetchRequest(request);
    EXPECT_TRUE(found.has_value());
    for (ManagedObject* object : found.value_or(ObjectList{})) {
      auto* spectrum = static_cast<Spectrum*>(object);
      RoundTripSpectrum read{spectrum->startX2().value_or(-1), spectrum->dataArray(), {}};
      if (auto* fragment = dynamic_cast<FragmentSpectrum*>(spectrum)) {
        for (PrecursorSelection* selection : fragment->precursorSelections())
          read.precursors.push_back({selection->mz().value_or(0), selection->charge(), selection->intensity().value_or(0)});
        std::sort(read.precursors.begin(), read.precursors.end(),
                  [](const RoundTripPrecursor& a, const RoundTripPrecursor& b) { return a.mz < b.mz; });
      }
      spectra.push_back(std::move(read));
    }
    return spectra;
  }

  RoundTripRun runContent(const ManagedObjectID& id) {
    return {spectraOf(id, Spectrum::entityName, "chromatogramNative"),
            spectraOf(id, FragmentSpectrum::entityName, "precursorChromatogram")};
  }
};

// Through the store the points lie on the grid of each import's own spectrum model, which the new
// import fits to the exported points: each point it keeps lies on the grid point nearest to an
// exported point (nearer to it than to that point's neighbours); points that the new grid puts on
// one grid point are kept once. The store keeps an intensity after a gap offset by twice the
// spectrum's largest one, in single precision: to within 3 x 1.2e-7 of the largest. The points of
// fragment spectra are left out: the new import fits its fragment grid to few points, far coarser.
void expectSameSpectra(const std::vector<RoundTripSpectrum>& before, const std::vector<RoundTripSpectrum>& after,
                       bool comparePoints) {
  ASSERT_EQ(after.size(), before.size());
  for (std::size_t i = 0; i < before.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_NEAR(after[i].startX2, before[i].startX2, 5.1e-9) << "written with eight decimals";
    ASSERT_EQ(after[i].precursors.size(), before[i].precursors.size());
    for (std::size_t p = 0; p < before[i].precursors.size(); ++p) {
      EXPECT_NEAR(after[i].precursors[p].mz, before[i].precursors[p].mz, 1e-9);
      EXPECT_EQ(after[i].precursors[p].charge, before[i].precursors[p].charge);
      EXPECT_EQ(after[i].precursors[p].intensity, std::trunc(before[i].precursors[p].intensity));
    }
    const std::vector<XYPoint>& points = before[i].points;
    if (!comparePoints) continue;
    EXPECT_LE(after[i].points.size(), points.size());
    EXPECT_EQ(after[i].points.empty(), points.empty());
    double largest = 0;
    for (const XYPoint& point : points) largest = std::max(largest, std::fabs(point.y));
    for (const XYPoint& point : after[i].points) {
      auto nearest = std::min_element(points.begin(), points.end(), [&](const XYPoint& a, const XYPoint& b) {
        return std::fabs(a.x - point.x) < std::fabs(b.x - point.x);
      });
      ASSERT_NE(nearest, points.end());
      const std::size_t p = static_cast<std::size_t>(nearest - points.begin());
      const double left = p > 0 ? points[p].x - points[p - 1].x : HUGE_VAL;
      const double right = p + 1 < points.size() ? points[p + 1].x - points[p].x : HUGE_VAL;
      EXPECT_LT(std::fabs(point.x - points[p].x), 0.5 * std::min(left, right)) << point.x;
      EXPECT_NEAR(point.y, points[p].y, 3 * largest * 1.2e-7) << point.x;
    }
  }
}

// The arrays of one binary element of the file: one base64 line.
template <typename Value>
std::vector<double> decodedMzMLArray(const std::string& text) {
  Expected<Data> bytes = decodeBase64(text);
  EXPECT_TRUE(bytes.has_value());
  std::vector<double> values(bytes ? bytes->size() / sizeof(Value) : 0);
  for (std::size_t i = 0; i < values.size(); ++i) {
    Value value;
    std::memcpy(&value, bytes->data() + i * sizeof(Value), sizeof(Value));
    values[i] = value;
  }
  return values;
}

// The file holds the stored points exactly: m/z as 64-bit floats, intensities as 32-bit floats.
void expectStoredPointsInFile(const std::string& text, const RoundTripRun& run) {
  std::size_t ms1 = 0;
  std::size_t fragments = 0;
  for (std::size_t at = text.find("<spectrum "); at != std::string::npos; at = text.find("<spectrum ", at + 1)) {
    const std::string element = text.substr(at, text.find("</spectrum>", at) - at);
    const bool isFragment = element.find(R"(name="ms level" value="2")") != std::string::npos;
    const std::vector<RoundTripSpectrum>& stored = isFragment ? run.fragmentSpectra : run.spectra;
    const std::size_t position = isFragment ? fragments++ : ms1++;
    ASSERT_LT(position, stored.size());
    const std::size_t mzAt = element.find("<binary>");
    const std::vector<double> mz = decodedMzMLArray<double>(testing::mzMLTextBetween(element, "<binary>", "</binary>"));
    const std::vector<double> intensities =
        decodedMzMLArray<float>(testing::mzMLTextBetween(element, "<binary>", "</binary>", mzAt + 1));
    const std::vector<XYPoint>& points = stored[position].points;
    ASSERT_EQ(mz.size(), points.size()) << position;
    ASSERT_EQ(intensities.size(), points.size()) << position;
    for (std::size_t p = 0; p < points.size(); ++p) {
      EXPECT_EQ(mz[p], points[p].x);
      EXPECT_EQ(intensities[p], static_cast<float>(points[p].y));
    }
  }
  EXPECT_EQ(ms1, run.spectra.size());
  EXPECT_EQ(fragments, run.fragmentSpectra.size());
}

// The points of the spectra of one ms level of an mzML text (uncompressed arrays), in file order.
std::vector<std::vector<XYPoint>> mzMLSpectraOfLevel(const std::string& text, int level) {
  std::vector<std::vector<XYPoint>> spectra;
  const std::string levelTerm = fmt::format(R"(name="ms level" value="{}")", level);
  for (std::size_t at = text.find("<spectrum "); at != std::string::npos; at = text.find("<spectrum ", at + 1)) {
    const std::string element = text.substr(at, text.find("</spectrum>", at) - at);
    if (element.find(levelTerm) == std::string::npos) continue;
    EXPECT_EQ(element.find("MS:1000574"), std::string::npos) << "a compressed array";
    std::vector<double> mz;
    std::vector<double> intensities;
    for (std::size_t array = element.find("<binaryDataArray "); array != std::string::npos;
         array = element.find("<binaryDataArray ", array + 1)) {
      const std::string arrayElement = element.substr(array, element.find("</binaryDataArray>", array) - array);
      const std::string binary = testing::mzMLTextBetween(arrayElement, "<binary>", "</binary>");
      const bool is64Bit = arrayElement.find("MS:1000523") != std::string::npos;
      std::vector<double> values = is64Bit ? decodedMzMLArray<double>(binary) : decodedMzMLArray<float>(binary);
      (arrayElement.find("MS:1000514") != std::string::npos ? mz : intensities) = std::move(values);
    }
    EXPECT_EQ(mz.size(), intensities.size());
    std::vector<XYPoint>& points = spectra.emplace_back();
    for (std::size_t p = 0; p < std::min(mz.size(), intensities.size()); ++p) points.push_back({mz[p], intensities[p]});
  }
  return spectra;
}

// The points the store keeps of input points: one per grid index of model that an input point with
// an intensity falls on, at the grid point's m/z, with the largest of their intensities.
std::vector<XYPoint> pointsOnGrid(const std::vector<XYPoint>& input, const SpectrumModel& model,
                                  std::size_t& mergedAway) {
  std::vector<XYPoint> kept;
  std::optional<std::uint64_t> lastIndex;
  for (const XYPoint& point : input) {
    if (point.y == 0) continue;  // the import drops zero intensities
    const std::uint64_t index = model.indexForX(point.x);
    if (index == lastIndex) {
      kept.back().y = std::max(kept.back().y, point.y);
      ++mergedAway;
      continue;
    }
    kept.push_back({model.xForIndex(static_cast<std::int64_t>(index)), point.y});
    lastIndex = index;
  }
  return kept;
}

TEST_F(MzMLExportRoundTripTest, ExportHoldsEveryInputPointButThoseSharingAGridPoint) {
  const std::filesystem::path input = testing::testDataPath("massdata") / "generated-twin.mzML";
  const std::optional<ManagedObjectID> original = imported(input);
  ASSERT_TRUE(original.has_value());
  Chromatogram* chromatogram = run(*original);
  ASSERT_NE(chromatogram, nullptr);
  const std::filesystem::path file = folder_.path() / "exported-twin.mzML";
  const testing::MzMLExportOutcome outcome = testing::exportRunAsMzML(delegate.services(), *chromatogram, file);
  ASSERT_TRUE(outcome.success) << outcome.error->description();

  const std::string inputText = testing::mzMLFileText(input);
  const std::string exportText = testing::mzMLFileText(file);
  const std::pair<int, std::shared_ptr<const SpectrumModel>> levels[] = {{1, chromatogram->spectrumModel()},
                                                                         {2, chromatogram->fragmentSpectrumModel()}};
  std::size_t mergedAway = 0;
  for (const auto& [level, model] : levels) {
    SCOPED_TRACE(level);
    ASSERT_NE(model, nullptr);
    const std::vector<std::vector<XYPoint>> inputSpectra = mzMLSpectraOfLevel(inputText, level);
    const std::vector<std::vector<XYPoint>> exported = mzMLSpectraOfLevel(exportText, level);
    ASSERT_EQ(exported.size(), inputSpectra.size());
    for (std::size_t s = 0; s < inputSpectra.size(); ++s) {
      SCOPED_TRACE(s);
      const std::vector<XYPoint> expected = pointsOnGrid(inputSpectra[s], *model, mergedAway);
      ASSERT_EQ(exported[s].size(), expected.size());
      double largest = 0;
      for (const XYPoint& point : expected) largest = std::max(largest, std::fabs(point.y));
      for (std::size_t p = 0; p < expected.size(); ++p) {
        EXPECT_EQ(exported[s][p].x, expected[p].x);
        // An intensity before a gap is stored offset by twice the largest, in single precision.
        EXPECT_NEAR(exported[s][p].y, expected[p].y, 3 * largest * 1.2e-7) << expected[p].x;
      }
    }
  }
  EXPECT_GT(mergedAway, 0u) << "the run shows points that share a grid point";
}

TEST_F(MzMLExportRoundTripTest, ImportedRunsExportValidFilesThatImportTheSame) {
  for (const char* name : {"generated-twin.mzML", "MzMLFile_1.mzML", "Single_MS2_profileMode.mzML"}) {
    SCOPED_TRACE(name);
    const std::optional<ManagedObjectID> original = imported(testing::testDataPath("massdata") / name);
    ASSERT_TRUE(original.has_value());
    Chromatogram* chromatogram = run(*original);
    ASSERT_NE(chromatogram, nullptr);
    const std::filesystem::path file = folder_.path() / (std::string("exported-") + name);
    const testing::MzMLExportOutcome outcome = testing::exportRunAsMzML(delegate.services(), *chromatogram, file);
    ASSERT_TRUE(outcome.success) << outcome.error->description();
    EXPECT_EQ(testing::mzMLSchemaComplaints(file), "");
    const std::string text = testing::mzMLFileText(file);
    EXPECT_EQ(testing::checkedMzMLIndex(text).size(), static_cast<std::size_t>(outcome.spectra + outcome.fragmentSpectra));

    const RoundTripRun before = runContent(*original);
    expectStoredPointsInFile(text, before);
    EXPECT_EQ(outcome.spectra, static_cast<std::int64_t>(before.spectra.size()));
    EXPECT_EQ(outcome.fragmentSpectra, static_cast<std::int64_t>(before.fragmentSpectra.size()));
    const std::optional<ManagedObjectID> again = imported(file);
    ASSERT_TRUE(again.has_value());
    const RoundTripRun after = runContent(*again);
    expectSameSpectra(before.spectra, after.spectra, true);
    expectSameSpectra(before.fragmentSpectra, after.fragmentSpectra, false);
  }
}

}  // namespace
}  // namespace tessivane
