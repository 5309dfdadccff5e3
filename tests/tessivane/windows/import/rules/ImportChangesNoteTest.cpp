// Tests of what the MS data import window tells of a file before its import.
#include <gtest/gtest.h>

#include "numerics/spectrum/SpectrumModel.h"
#include "tessivane/windows/import/rules/ImportChangesNote.h"

namespace tessivane {
namespace {

// A centroid on the standard 0.01 grid moves by up to half a step, 50 ppm at m/z 100; the centroided
// model keeps it within 1 ppm; a description whose model holds no grid gets the standard one.
TEST(ImportChangesNote, TellsHowFarTheGridOfADescriptionMovesCentroids) {
  EXPECT_NEAR(ImportChangesNote::largestCentroidMovePPM(SpectrumModel::standardSpectrumModel()), 50.0, 1e-6);
  EXPECT_EQ(ImportChangesNote::largestCentroidMovePPM(SpectrumModel::centroidedSpectrumModel()), 1.0);
  SpectrumModel gridless;
  gridless.setPeakDescription(SpectrumModel::standardSpectrumModel().peakDescription());
  EXPECT_NEAR(ImportChangesNote::largestCentroidMovePPM(gridless), 50.0, 1e-6);
}

// A centroided file without a description is told that it needs one; a file of no known type has
// nothing to tell.
TEST(ImportChangesNote, NamesWhatAFileNeedsAndNothingForOtherFiles) {
  const Value::Dictionary run{{"typeOfData", "mzXML"}, {"isMSCentroided", "Yes"}, {"isMSMSCentroided", "Yes"}};
  const ImportChangesNote note = ImportChangesNote::ofRow(run, std::nullopt);
  EXPECT_EQ(note.shortText, "MS: centroided, no description; MS/MS: centroided, no description");
  const ImportChangesNote described =
      ImportChangesNote::ofRow(run, ImportChangesNote::Description{"Mine", 1.0, std::nullopt});
  EXPECT_EQ(described.shortText, "MS: centroids kept within 1 ppm; MS/MS: centroids moved up to 50 ppm");
  EXPECT_NE(described.longText.find("the standard grid (\"Mine\" has no model for them)"), std::string::npos);
  EXPECT_EQ(ImportChangesNote::ofRow({{"typeOfData", "unreckognized"}}, std::nullopt).shortText, "");
}

}  // namespace
}  // namespace tessivane
