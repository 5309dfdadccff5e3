// RunsTestSupport - a store with the system's model for the tests of runs in time, with helpers
// that insert runs, spectra and precursor selections into its main context.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "platform/store/ManagedObjectContext.h"
#include "platform/store/PersistentContainer.h"
#include "stored/Chromatogram.h"
#include "stored/FragmentSpectrum.h"
#include "stored/PrecursorSelection.h"
#include "stored/StoredTestSupport.h"
#include "support/TemporaryFolder.h"

namespace tessivane::testing {

// Gives each test its own store file in a temporary folder and helpers that insert linked objects
// into its main context. A derived fixture that overrides SetUp has to call this one before using
// any helper, because the context comes from the container opened here. The helpers only insert;
// nothing reaches the store until save is called.
class RunStoreTest : public ::testing::Test {
protected:
  void SetUp() override {
    container_ = openStoredModelContainer(folder_.path() / "TessivaneStore.tessivane");
    ASSERT_NE(container_, nullptr);
  }

  ManagedObjectContext& context() { return container_->viewContext(); }

  void save() {
    Expected<void> saved = context().save();
    // A failure ends only this function; the calling test records it and goes on.
    ASSERT_TRUE(saved.has_value()) << saved.error().description();
  }

  Chromatogram* newRun() { return *context().insertNewObject<Chromatogram>("Chromatogram"); }

  // A null run is allowed and gives a selection that belongs to no run.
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
    // Start and end are equal, so the spectrum stands for a single point in time.
    spectrum->setEndX2(start);
    spectrum->setPrecursorChromatogram(run);
    for (PrecursorSelection* precursor : precursors)
      EXPECT_TRUE(spectrum->mutablePrecursorSelections().insert(precursor).has_value());
    return spectrum;
  }

  // Declared before the container so that it is destroyed after it: the store closes before its
  // folder goes.
  TemporaryFolder folder_;
  std::unique_ptr<PersistentContainer> container_;
};

}  // namespace tessivane::testing
