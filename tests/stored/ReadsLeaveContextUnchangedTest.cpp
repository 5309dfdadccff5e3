// Queries of spectra and traces are reads: a context that only reads saved objects has no changes
// afterwards, also where the answer is derived (a missing time, a trace's grid) or missing (a
// model without a peak shape).
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "numerics/spectrum/SpectrumModel.h"
#include "stored/ChromatogramSpectrum.h"
#include "support/stored/SyntheticRunStoreTest.h"

namespace tessivane {
namespace {

// A model on the grid of spec's m/z axis without a peak shape.
std::shared_ptr<const SpectrumModel> shapelessModel(const testing::MzGrid& grid) {
  auto model = std::make_shared<SpectrumModel>();
  model->setXAxisModelCoefficients({grid.firstMz, grid.spacing});
  return model;
}

class ReadsLeaveContextUnchangedTest : public testing::SyntheticRunStoreTest {
protected:
  void SetUp() override {
    SyntheticRunStoreTest::SetUp();
    testing::SyntheticRunSpec spec;
    spec.startTimes = testing::evenStartTimes(12, 1.0, 0.1);
    spec.mzSigma = 0.02;  // peaks of several grid points, for the characterisation
    spec.ions = {testing::SyntheticIon{.mz = 401.0, .apexTime = 1.5, .fragments = {{150.0, 0.5}}}};
    spec.fragmentSpectra = true;
    testing::SyntheticRun built = savedRun(spec);
    ASSERT_NE(built.run, nullptr);
    built.run->setSpectrumModel(shapelessModel(spec.grid));
    built.run->setFragmentSpectrumModel(shapelessModel(spec.fragmentGrid));
    auto* trace = *context().insertNewObject<ChromatogramSpectrum>("ChromatogramSpectrum");
    trace->setChromatogramDerived(built.run);
    save();
    spectrumID_ = built.spectra[5]->objectID();
    fragmentID_ = built.fragmentSpectra[5]->objectID();
    traceID_ = trace->objectID();
  }

  // The object of id in the main context, with every object loaded before forgotten.
  template <typename T> T* fresh(const std::optional<ManagedObjectID>& id) {
    context().reset();
    Expected<ManagedObject*> object = context().existingObjectWithID(id.value());
    EXPECT_TRUE(object.has_value()) << object.error().description();
    return dynamic_cast<T*>(object.value_or(nullptr));
  }

  std::optional<ManagedObjectID> spectrumID_;
  std::optional<ManagedObjectID> fragmentID_;
  std::optional<ManagedObjectID> traceID_;
};

TEST_F(ReadsLeaveContextUnchangedTest, EveryQueryOnSavedObjects) {
  struct Case {
    std::string name;
    std::function<void()> query;
  };
  const std::vector<Case> cases{
      {"a fragment spectrum's acquisition time",
       [&] { EXPECT_GT(fresh<FragmentSpectrum>(fragmentID_)->acquisitionTime(), 1.0); }},
      {"a fragment spectrum's peak extension at a maximum",
       [&] { EXPECT_FALSE(fresh<FragmentSpectrum>(fragmentID_)->peakExtensionWithMaximumAtX(150.0).has_value()); }},
      {"a fragment spectrum's peak extension at a centroid",
       [&] { EXPECT_FALSE(fresh<FragmentSpectrum>(fragmentID_)->peakExtensionWithCentroidAtX(150.0).has_value()); }},
      {"an MS1 spectrum's peak extensions",
       [&] {
         Spectrum* spectrum = fresh<Spectrum>(spectrumID_);
         EXPECT_FALSE(spectrum->peakExtensionWithMaximumAtX(401.0).has_value());
         EXPECT_FALSE(spectrum->peakExtensionWithCentroidAtX(401.0).has_value());
       }},
      {"a trace's time grid",
       [&] {
         ChromatogramSpectrum* trace = fresh<ChromatogramSpectrum>(traceID_);
         EXPECT_DOUBLE_EQ(trace->spectrumModel()->xForIndex(0), 0.0);
         EXPECT_NEAR(trace->xUncertaintyAtX(1.0), 0.1, 1e-6);
       }},
  };
  for (const Case& c : cases) {
    c.query();
    EXPECT_FALSE(context().hasChanges()) << c.name;
  }
}

// What the queries no longer do, a caller that may change the spectrum and its run asks for.
TEST_F(ReadsLeaveContextUnchangedTest, TheModelLearnsItsPeakShapeWhenAskedToChange) {
  auto* spectrum = fresh<Spectrum>(spectrumID_);
  const std::shared_ptr<const SpectrumModel> before = spectrum->spectrumModel();
  ASSERT_TRUE(spectrum->checkSpectrumModelIntegrity().has_value());
  EXPECT_TRUE(spectrum->peakExtensionWithMaximumAtX(401.0).has_value());
  EXPECT_TRUE(context().hasChanges()) << "the run's model is stored anew";
  EXPECT_FALSE(before->peakExtensionWithMaximumAtX(401.0).has_value()) << "a model handed out is never changed";
}

}  // namespace
}  // namespace tessivane
