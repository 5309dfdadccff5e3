// SpectrumModelArchiveTest - the model's keyed archive: round trips, what is not written, and
// damaged archives.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "numerics/spectrum/SpectrumModel.h"
#include "platform/archive/KeyedArchiver.h"
#include "platform/archive/KeyedUnarchiver.h"

namespace tessivane {
namespace {

// Writes models to a keyed archive, reads them back and compares what they answer. The fullest
// model, with a calibrated quadratic axis, a peak shape and chromatographic widths, is the main
// subject of the round trips. Other tests look at the keys themselves: parts a model does not have
// must be absent from the archive, and foreign keys beside the model must not disturb it. Damaged
// archives are built by hand, key by key, and must give an error, whereas an unknown peak width
// kind is still read.
SpectrumModel fullModel() {
  SpectrumModel model = SpectrumModel::standardSpectrumModel();
  model.setXAxisModelCoefficients({std::sqrt(290.0), 1.2e-4});
  EXPECT_TRUE(model.setXForIndexSelector(xAxisFunctionNames::xForIndexQuadratic));
  EXPECT_TRUE(model.setIndexForXSelector(xAxisFunctionNames::indexForXQuadratic));
  model.massCalibration().setCalibrationPoints({{500.0, 500.2}});
  // Calibrating makes the calibrated coefficients differ from the plain ones, so a mix-up of the
  // two in the archive would be noticed.
  EXPECT_TRUE(model.massCalibration().calibrateSpectra());
  model.setChromatographicPeakWidthParameters({{1.0, 30.0, 60.0}, {0.2, 0.25, 0.3}, {0.0, 0.001, 0.0}});
  return model;
}

void expectSameModel(const SpectrumModel& read, const SpectrumModel& written) {
  EXPECT_EQ(read.xAxisModelCoefficients(), written.xAxisModelCoefficients());
  EXPECT_EQ(read.calibratedXAxisModelCoefficients(), written.calibratedXAxisModelCoefficients());
  EXPECT_EQ(read.xForIndexSelector(), written.xForIndexSelector());
  EXPECT_EQ(read.indexForXSelector(), written.indexForXSelector());
  EXPECT_EQ(read.typeOfXAxis(), written.typeOfXAxis());
  EXPECT_EQ(read.c0(), written.c0());
  EXPECT_EQ(read.peakDescription(), written.peakDescription());
  EXPECT_EQ(read.chromatographicPeakWidthParameters().yValues, written.chromatographicPeakWidthParameters().yValues);
  EXPECT_EQ(read.massCalibration().calibrationPoints(), written.massCalibration().calibrationPoints());
  // The width and the extension are worked out anew by the read model. Comparing them shows that
  // its width function and shape are usable, not just that the stored fields match.
  EXPECT_EQ(read.peakWidthAtX(800.0), written.peakWidthAtX(800.0));
  EXPECT_EQ(read.peakExtensionWithMaximumAtX(800.0), written.peakExtensionWithMaximumAtX(800.0));
}

TEST(SpectrumModelArchiveTest, RoundTripsEveryPart) {
  const SpectrumModel model = fullModel();
  Expected<SpectrumModel> read = SpectrumModel::modelWithArchivedData(model.archivedData());
  ASSERT_TRUE(read) << read.error().description();
  expectSameModel(*read, model);
  // The calibration read back belongs to the model that read it.
  read->massCalibration().setCalibrationPoints({{500.2, 500.3}});
  // Calibrating needs a model to act on; a calibration that was read but not attached to its new
  // owner would end in an error here.
  EXPECT_TRUE(read->massCalibration().calibrateSpectra());
}

TEST(SpectrumModelArchiveTest, WritesOnlyWhatTheModelHas) {
  const SpectrumModel standard = SpectrumModel::standardSpectrumModel();
  const Data bytes = standard.archivedData();
  Expected<KeyedUnarchiver> unarchiver = KeyedUnarchiver::create(bytes);
  ASSERT_TRUE(unarchiver);
  for (std::string_view key : {"SMxAxisModelCoefficients_calibrated", "chromatogramPeakWidth", "massCalibration"})
    EXPECT_FALSE(unarchiver->containsValueForKey(key)) << key;
  Expected<ArchiveValue> description = unarchiver->decodeValue("SMpeakDescription", {});
  ASSERT_TRUE(description);
  EXPECT_EQ(description->dictionaryValue()->size(), 5u);  // no cached extension or centroid
  // The same unarchiver is used after single keys were looked up, so reading the model does not
  // depend on being the first reader.
  Expected<SpectrumModel> read = SpectrumModel::initWithCoder(*unarchiver);
  ASSERT_TRUE(read);
  EXPECT_EQ(read->xForIndexSelector(), xAxisFunctionNames::xForIndexLinear);
  EXPECT_EQ(read->peakDescription(), standard.peakDescription());

  const SpectrumModel empty;
  Expected<KeyedUnarchiver> emptyArchive = KeyedUnarchiver::create(empty.archivedData());
  ASSERT_TRUE(emptyArchive);
  for (std::string_view key : {"SMxAxisModelCoefficients", "SMxForIndexSelector", "SMindexForXSelector"})
    EXPECT_FALSE(emptyArchive->containsValueForKey(key)) << key << ": a model without a grid step writes no grid";
  Expected<SpectrumModel> readEmpty = SpectrumModel::modelWithArchivedData(empty.archivedData());
  ASSERT_TRUE(readEmpty);
  // An empty model reads back as an empty model; missing keys are no error.
  EXPECT_FALSE(readEmpty->peakDescription().hasEntries());
  EXPECT_TRUE(readEmpty->xAxisModelCoefficients().empty());
}

// The m/z grid a model works with is the grid it has once archived and read back, also the
// standard model's, whose grid is in effect without coefficient data of its own.
TEST(SpectrumModelArchiveTest, TheGridInEffectIsTheGridReadBack) {
  // This model has calibrated coefficients but no plain ones, so the grid has to survive although
  // its usual source is empty.
  SpectrumModel calibratedOnly;
  calibratedOnly.setCalibratedXAxisModelCoefficients({300.0, 0.02});
  const struct {
    const char* what;
    SpectrumModel model;
  } cases[] = {
      {"standard", SpectrumModel::standardSpectrumModel()},
      {"quadratic, calibrated", fullModel()},
      {"calibrated coefficients only", calibratedOnly},
  };
  for (const auto& [what, model] : cases) {
    SCOPED_TRACE(what);
    Expected<SpectrumModel> read = SpectrumModel::modelWithArchivedData(model.archivedData());
    ASSERT_TRUE(read) << read.error().description();
    // The values 0 and 150.004 lie below the start of the quadratic grid and of the one that
    // begins at 300, so the answers outside the grid must agree as well.
    for (const double x : {0.0, 150.004, 400.0, 1234.567}) {
      EXPECT_EQ(read->indexForX(x), model.indexForX(x)) << x;
      EXPECT_DOUBLE_EQ(read->xUncertaintyAtX(x), model.xUncertaintyAtX(x)) << x;
    }
    for (const std::int64_t index : {0, 1, 40'000, 123'456})
      EXPECT_DOUBLE_EQ(read->xForIndex(index), model.xForIndex(index));
    // Without this check, two models that both lack a grid step could agree on 0 and pass.
    EXPECT_GT(read->xUncertaintyAtX(400.0), 0.0);
    EXPECT_EQ(read->peakDescription(), model.peakDescription());
  }
}

// The centroided model's grid steps by at most 1 ppm of the m/z from m/z 1 to 20000 (and by no less
// than 0.9 ppm), begins at m/z 0.5, holds m/z 5000 below 10^7 grid points (what a summed spectrum
// may span), and is read back from its archive, unlike the standard model's.
TEST(SpectrumModelArchiveTest, TheCentroidedModelKeepsItsFineGrid) {
  const SpectrumModel read =
      SpectrumModel::modelWithArchivedData(SpectrumModel::centroidedSpectrumModel().archivedData()).value();
  EXPECT_EQ(read.typeOfXAxis(), static_cast<std::int64_t>(XAxisKind::generic));
  EXPECT_NEAR(read.xForIndex(0), 0.5, 1e-9);
  // With steps of 1 ppm the way from 0.5 to 5000 takes about ln(10000) / 1e-6, or 9.2 million
  // points. The limit of ten million thus leaves little room for a finer grid.
  EXPECT_LT(read.indexForX(5000.0), 10'000'000u);
  EXPECT_TRUE(read.peakDescription().hasEigenPeak());
  for (double x : {1.0, 10.0, 157.1081, 1000.0, 5000.0, 20000.0}) {
    const auto index = static_cast<std::int64_t>(read.indexForX(x));
    const double step = read.xForIndex(index + 1) - read.xForIndex(index);
    // The step is measured at the grid point nearest to x, which may lie up to half a step above
    // it; the small extra factor allows for that. At 157.1081 the step must lie between about
    // 0.000141 and 0.000157.
    EXPECT_LE(step, 1e-6 * x * (1 + 1e-6)) << x;
    EXPECT_GE(step, 0.9e-6 * x) << x;
    // The index is that of the nearest grid point, so the way back to m/z misses x by no more than
    // half a step.
    EXPECT_LE(std::abs(read.xForIndex(index) - x), 0.5 * step * (1 + 1e-6)) << x;
  }
}

TEST(SpectrumModelArchiveTest, SitsBesideOtherKeysOfAnArchive) {
  const SpectrumModel model = fullModel();
  KeyedArchiver archiver;
  archiver.encodeString("chromatogramName", "run 7");
  // The model writes its keys straight into the archiver it is given, next to what is already
  // there, so its keys must differ from those of the surrounding object.
  model.encodeWithCoder(archiver);
  Expected<KeyedUnarchiver> unarchiver = KeyedUnarchiver::create(archiver.encodedData());
  ASSERT_TRUE(unarchiver);
  EXPECT_EQ(*unarchiver->decodeString("chromatogramName"), "run 7");
  Expected<SpectrumModel> read = SpectrumModel::initWithCoder(*unarchiver);
  ASSERT_TRUE(read);
  expectSameModel(*read, model);
}

TEST(SpectrumModelArchiveTest, DamagedArchivesAreErrors) {
  // One valid coefficient, so that in the cases with a wrong function name the name is what makes
  // the reading fail.
  const Data coefficients{0, 0, 0, 0, 0, 0, 0xf0, 0x3f};  // 1.0
  struct Case {
    const char* what;
    std::function<void(KeyedArchiver&)> write;
  };
  const Case cases[] = {
      {"unknown index-to-m/z function",
       [&](KeyedArchiver& a) {
         a.encodeData("SMxAxisModelCoefficients", coefficients);
         // A function name from an archive has to be one of the known axis functions; any other
         // text is an error and is not looked up further.
         a.encodeString("SMxForIndexSelector", "performSelector:");
         a.encodeString("SMindexForXSelector", "indexForX_linear:");
       }},
      {"unknown m/z-to-index function",
       [&](KeyedArchiver& a) {
         a.encodeData("SMxAxisModelCoefficients", coefficients);
         // The index-to-m/z name is left out here, so the error comes from the other direction
         // alone.
         a.encodeString("SMindexForXSelector", "indexForX_cubic:");
       }},
      {"coefficients of odd length",
       [&](KeyedArchiver& a) {
         // Three bytes are not a whole number of doubles.
         a.encodeData("SMxAxisModelCoefficients", Data{1, 2, 3});
       }},
      {"coefficients as a string", [&](KeyedArchiver& a) { a.encodeString("SMxAxisModelCoefficients", "1 2"); }},
      {"description as an array", [&](KeyedArchiver& a) { a.encodeValue("SMpeakDescription", ArchiveValue::Array{}); }},
      {"eigen peak as a number",
       [&](KeyedArchiver& a) {
         a.encodeValue("SMpeakDescription", ArchiveValue::Dictionary{{"yEigenPeak", 3.0}});
       }},
      {"width parameters as strings",
       [&](KeyedArchiver& a) {
         // The dictionaries are well formed down to the parameter list, so the check has to reach
         // the type of its single entry.
         a.encodeValue("SMpeakDescription",
                       ArchiveValue::Dictionary{{"peakWidthCalculatorID",
                                                 ArchiveValue::Dictionary{{"peakWidthCalculationID", "generic"},
                                                                          {"parameters", ArchiveValue::Array{"a"}}}}});
       }},
      {"calibration of another type", [&](KeyedArchiver& a) { a.encodeString("massCalibration", "none"); }},
  };
  for (const Case& c : cases) {
    KeyedArchiver archiver;
    c.write(archiver);
    EXPECT_FALSE(SpectrumModel::modelWithArchivedData(archiver.encodedData())) << c.what;
  }
  // These bytes are no archive at all, so reading fails before any key is looked up.
  EXPECT_FALSE(SpectrumModel::modelWithArchivedData(Data{0xff, 0x00, 0x13}));
}

TEST(SpectrumModelArchiveTest, AnUnknownWidthKindReadsAsAModelWithoutWidthFunction) {
  SpectrumModel model = SpectrumModel::standardSpectrumModel();
  PeakDescription description = model.peakDescription();
  // The model accepts a width kind it does not know and writes it to the archive unchanged.
  description.peakWidthCalculatorID = PeakWidthCalculatorID{"quartic", {1.0f}};
  model.setPeakDescription(description);
  Expected<SpectrumModel> read = SpectrumModel::modelWithArchivedData(model.archivedData());
  // Unlike an unknown axis function, an unknown width kind does not make the archive unreadable.
  ASSERT_TRUE(read);
  EXPECT_FALSE(read->peakWidthCalculation());
  // Without a width function the peak width falls back to twice the uncertainty of x on the grid,
  // so it stays above 0.
  EXPECT_NEAR(read->peakWidthAtX(500.0), 2.0 * read->xUncertaintyAtX(500.0), 1e-12);
}

}  // namespace
}  // namespace tessivane
