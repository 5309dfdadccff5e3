// Spectra of runs imported from mzML files, and a trace derived from a run, go out as ruvXML and as
// ruvTxt documents and come back into a second store with their points.
#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "SpectrumExchangeTestSupport.h"
#include "numerics/spectrum/SpectrumModelFile.h"
#include "rawforge/MZMLImportOperation.h"
#include "stored/ChromatogramSpectrum.h"
#include "stored/runs/ChromatogramDerivedTraces.h"
#include "support/TestData.h"
#include "exchange/RuvTxtDocumentWriter.h"
#include "exchange/RuvXMLDocumentWriter.h"
#include "exchange/SpectrumModelChooser.h"

namespace tessivane {
namespace {

enum class ExchangeFormat { ruvXML, ruvTxt };

// Answers the model file the test wrote, as the user would choose it.
class RoundTripModelChooser final : public SpectrumModelChooser {
public:
  explicit RoundTripModelChooser(std::filesystem::path file) : file_(std::move(file)) {}
  std::optional<std::filesystem::path> chooseSpectrumModelFile() override { return file_; }

private:
  std::filesystem::path file_;
};

class SpectrumExchangeRoundTripTest : public testing::SpectrumExchangeTestFixture,
                                      public ::testing::WithParamInterface<std::string_view> {
protected:
  // A centroided spectrum read from ruvTxt asks for a model file: the one its model is saved to.
  void offerModelFileOf(SpectrumSingle& spectrum) {
    const std::filesystem::path file = path(spectrum.entity().name() + ".dataModel");
    ASSERT_TRUE(SpectrumModelFile::write(file, spectrum.spectrumModel().get(), nullptr).has_value());
    SpectrumModelChooser::install(delegate.services(), std::make_shared<RoundTripModelChooser>(file));
  }

  Chromatogram* importedRun(const std::filesystem::path& file) {
    std::shared_ptr<MZMLImportOperation> operation = importWith<MZMLImportOperation>(file);
    EXPECT_TRUE(importErrors(*operation).empty()) << firstDescription(importErrors(*operation));
    std::optional<ManagedObjectID> id = operation->importedChroID();
    if (!id) return nullptr;
    Expected<ManagedObject*> found = context().existingObjectWithID(*id);
    return found ? dynamic_cast<Chromatogram*>(*found) : nullptr;
  }

  // The first spectrum of entity in the run (by start time) that has points.
  SpectrumSingle* firstWithPoints(Chromatogram& run, std::string_view entity, std::string_view runKey) {
    FetchRequest request{.entityName = std::string(entity), .includesSubentities = false};
    request.predicate = Predicate::withFormat(std::string(runKey) + " == %@", {run.objectID()}).value();
    request.sortDescriptors = {SortDescriptor{"startX2"}};
    Expected<ObjectList> found = context().executeFetchRequest(request);
    EXPECT_TRUE(found.has_value());
    for (ManagedObject* object : found.value_or(ObjectList{})) {
      auto* spectrum = static_cast<SpectrumSingle*>(object);
      if (spectrum->dataArray().size() >= 2) return spectrum;
    }
    return nullptr;
  }

  // Writes spectrum in format, reads it into the second store and answers the spectrum read.
  SpectrumSingle* roundTrip(SpectrumSingle& spectrum, ExchangeFormat format) {
    const std::string entity = spectrum.entity().name();
    const bool xml = format == ExchangeFormat::ruvXML;
    const std::filesystem::path document = path(entity + (xml ? ".ruvXML" : ".ruvTxt"));
    EXPECT_TRUE((xml ? writeRuvXMLDocument(spectrum, document) : writeRuvTxtDocument(spectrum, document)).has_value());
    const std::size_t before = secondSpectra(entity).size();
    Expected<void> read = xml ? readRuvXML(document) : readRuvTxt(document);
    EXPECT_TRUE(read.has_value()) << (read ? std::string() : read.error().description());
    std::vector<SpectrumSingle*> spectra = secondSpectra(entity);
    EXPECT_EQ(spectra.size(), before + 1);
    // Each spectrum read has a data file of its own; object IDs change when the second store saves.
    for (SpectrumSingle* candidate : spectra) {
      const std::optional<std::string> file = candidate->dataFileRelativePath();
      if (file && seenFiles_.insert(*file).second) return candidate;
    }
    return nullptr;
  }

  // ruvXML carries the model of the points: they come back on the same grid, the intensities as the
  // file keeps them (single precision, offset by twice the largest after a gap). ruvTxt carries the
  // points alone: the new model's grid is fitted to them, and each point comes back on the grid
  // point nearest to it, nearer than to its neighbours.
  static void expectSamePoints(const std::vector<XYPoint>& after, const std::vector<XYPoint>& before,
                               ExchangeFormat format) {
    double largest = 0;
    for (const XYPoint& point : before) largest = std::max(largest, std::fabs(point.y));
    const double yTolerance = 3 * largest * 1.2e-7;
    if (format == ExchangeFormat::ruvXML) {
      ASSERT_EQ(after.size(), before.size());
      for (std::size_t i = 0; i < before.size(); ++i) {
        EXPECT_EQ(after[i].x, before[i].x) << i;
        EXPECT_NEAR(after[i].y, before[i].y, yTolerance) << i;
      }
      return;
    }
    ASSERT_FALSE(after.empty());
    EXPECT_LE(after.size(), before.size());
    for (const XYPoint& point : after) {
      auto nearest = std::min_element(before.begin(), before.end(), [&](const XYPoint& a, const XYPoint& b) {
        return std::fabs(a.x - point.x) < std::fabs(b.x - point.x);
      });
      const std::size_t p = static_cast<std::size_t>(nearest - before.begin());
      const double left = p > 0 ? before[p].x - before[p - 1].x : HUGE_VAL;
      const double right = p + 1 < before.size() ? before[p + 1].x - before[p].x : HUGE_VAL;
      EXPECT_LT(std::fabs(point.x - before[p].x), 0.5 * std::min(left, right)) << point.x;
      EXPECT_NEAR(point.y, before[p].y, yTolerance) << point.x;
    }
  }

  std::set<std::string> seenFiles_;
};

TEST_P(SpectrumExchangeRoundTripTest, EachKindOfStoredSpectrumComesBackInBothFormats) {
  Chromatogram* run = importedRun(testing::fixturePath(std::string("mzml/") + std::string(GetParam())));
  ASSERT_NE(run, nullptr);
  std::vector<SpectrumSingle*> spectra;
  if (SpectrumSingle* ms1 = firstWithPoints(*run, Spectrum::entityName, "chromatogramNative")) spectra.push_back(ms1);
  if (SpectrumSingle* fragment = firstWithPoints(*run, FragmentSpectrum::entityName, "precursorChromatogram"))
    spectra.push_back(fragment);
  ChromatogramSpectrum* trace = totalIonChromatogram(*run);
  ASSERT_NE(trace, nullptr);
  spectra.push_back(trace);
  ASSERT_TRUE(context().save().has_value());
  EXPECT_GE(spectra.size(), 2u);

  for (SpectrumSingle* spectrum : spectra) {
    const std::vector<XYPoint> before = spectrum->dataArray();
    offerModelFileOf(*spectrum);
    ASSERT_GE(before.size(), 2u) << spectrum->entity().name();
    for (ExchangeFormat format : {ExchangeFormat::ruvXML, ExchangeFormat::ruvTxt}) {
      SCOPED_TRACE(spectrum->entity().name() + (format == ExchangeFormat::ruvXML ? " ruvXML" : " ruvTxt"));
      SpectrumSingle* read = roundTrip(*spectrum, format);
      ASSERT_NE(read, nullptr);
      EXPECT_TRUE(read->isPermanent());
      EXPECT_NE(read->dataFileRelativePath(), spectrum->dataFileRelativePath());
      expectSamePoints(read->dataArray(), before, format);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(MzMLFixtures, SpectrumExchangeRoundTripTest,
                         ::testing::Values(std::string_view("tiny.pwiz.1.1.mzML"), std::string_view("MzMLFile_1.mzML")),
                         [](const ::testing::TestParamInfo<std::string_view>& info) {
                           return info.index == 0 ? std::string("tinyPwiz") : std::string("MzMLFile1");
                         });

}  // namespace
}  // namespace tessivane
