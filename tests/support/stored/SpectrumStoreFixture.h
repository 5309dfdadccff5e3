// SpectrumStoreFixture - a store with the system's model, a data library and spectra on a known grid.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string_view>
#include <vector>

#include "foundations/DataLibrary.h"
#include "numerics/spectrum/SpectrumModel.h"
#include "platform/store/ManagedObjectContext.h"
#include "stored/SpectrumSingle.h"
#include "stored/TessivaneModel.h"
#include "support/foundations/TestProcessDelegate.h"

namespace tessivane::testing {

class SpectrumStoreFixture : public ::testing::Test {
protected:
  void SetUp() override {
    delegate.openStore(tessivaneModel());
    Expected<std::shared_ptr<DataLibrary>> made = DataLibrary::create();
    ASSERT_TRUE(made.has_value()) << made.error().message();
    delegate.setDataLibrary(*made);
  }

  ManagedObjectContext& context() { return delegate.managedObjectContext(); }
  DataLibrary& library() { return *delegate.dataLibrary(); }

  // The grid x = c0 + c1 i.
  static std::shared_ptr<SpectrumModel> linearGrid(double c0, double c1) {
    auto model = std::make_shared<SpectrumModel>();
    model->setXAxisModelCoefficients({c0, c1});
    return model;
  }

  // A new spectrum on the grid x = 0.01 i, unsaved.
  SpectrumSingle& newSpectrum(std::string_view entityName = SpectrumSingle::entityName) {
    Expected<SpectrumSingle*> spectrum = context().insertNewObject<SpectrumSingle>(entityName);
    EXPECT_TRUE(spectrum.has_value()) << spectrum.error().message();
    (*spectrum)->setMySpectrumModel(linearGrid(0.0, 0.01));
    return **spectrum;
  }

  // A spectrum whose points are set in memory only (no file); startX and endX are the points' ends.
  // Its model has no x axis, so its x uncertainty is 0.05.
  SpectrumSingle& spectrumWithPoints(std::vector<XYPoint> points) {
    SpectrumSingle& spectrum = newSpectrum();
    spectrum.setMySpectrumModel(std::make_shared<SpectrumModel>());
    if (!points.empty()) {
      spectrum.setStartX(points.front().x);
      spectrum.setEndX(points.back().x);
    }
    spectrum.setDataArray(std::move(points));
    return spectrum;
  }

  std::filesystem::path inLibrary(std::string_view relativePath) {
    Expected<std::filesystem::path> location = library().URLForRelativePath(relativePath);
    EXPECT_TRUE(location.has_value());
    return location.value_or(std::filesystem::path());
  }

  TestProcessDelegate delegate;
};

}  // namespace tessivane::testing
