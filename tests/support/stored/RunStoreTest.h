// RunStoreTest - a store with the system's model for the tests of runs in time, with helpers
// that insert runs, spectra and precursor selections into its main context.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "foundations/DataLibrary.h"
#include "platform/store/ManagedObjectContext.h"
#include "stored/Chromatogram.h"
#include "stored/FragmentSpectrum.h"
#include "stored/PrecursorSelection.h"
#include "stored/Spectrum.h"
#include "stored/TessivaneModel.h"
#include "support/foundations/TestProcessDelegate.h"

namespace tessivane::testing {

// The store of a test process delegate with a data library, for the objects that write files.
class RunStoreTest : public ::testing::Test {
protected:
  void SetUp() override {
    delegate_.openStore(tessivaneModel());
    Expected<std::shared_ptr<DataLibrary>> library = DataLibrary::create();
    ASSERT_TRUE(library.has_value()) << library.error().description();
    delegate_.setDataLibrary(*library);
  }

  ManagedObjectContext& context() { return delegate_.managedObjectContext(); }
  DataLibrary& library() { return *delegate_.dataLibrary(); }

  void save() {
    Expected<void> saved = context().save();
    ASSERT_TRUE(saved.has_value()) << saved.error().description();
  }

  Chromatogram* newRun() { return *context().insertNewObject<Chromatogram>("Chromatogram"); }

  PrecursorSelection* newSelection(Chromatogram* run, double mz = 500.0) {
    auto* selection = *context().insertNewObject<PrecursorSelection>("PrecursorSelection");
    selection->setChromatogram(run);
    selection->setMz(mz);
    return selection;
  }

  FragmentSpectrum* newFragmentSpectrum(Chromatogram* run, double start,
                                        const std::vector<PrecursorSelection*>& precursors) {
    auto* spectrum = *context().insertNewObject<FragmentSpectrum>("FragmentSpectrum");
    spectrum->setStartX2(start);
    spectrum->setEndX2(start);
    spectrum->setPrecursorChromatogram(run);
    for (PrecursorSelection* precursor : precursors)
      EXPECT_TRUE(spectrum->mutablePrecursorSelections().insert(precursor).has_value());
    return spectrum;
  }

  // MS1 spectra of the run at the given start times, each with a ySum and yMax, not linked.
  std::vector<Spectrum*> addSpectraAt(Chromatogram* run, const std::vector<double>& starts, double ySum = 100.0) {
    std::vector<Spectrum*> spectra;
    for (double start : starts) {
      auto* spectrum = *context().insertNewObject<Spectrum>("Spectrum");
      spectrum->setStartX2(start);
      spectrum->setEndX2(start);
      spectrum->setYSum(ySum + start);
      spectrum->setYMax((ySum + start) / 2);
      spectrum->setPolarity(false);
      spectrum->setChromatogramNative(run);
      spectra.push_back(spectrum);
    }
    return spectra;
  }

  TestProcessDelegate delegate_;
};

}  // namespace tessivane::testing
