// PrecursorSelectionFakes - what the tests of the precursor selection simulations put in place of
// the user: panels that answer scripted choices and record what they were asked, a synthetic run
// of placed peptide isotope patterns, and the user defaults of a simulation on it.
#pragma once

#include <atomic>
#include <filesystem>
#include <mutex>
#include <ostream>
#include <optional>
#include <string>
#include <vector>

#include "numerics/chemistry/PeptideModel.h"
#include "platform/core/Value.h"
#include "platform/progress/ProgressManager.h"
#include "platform/settings/UserDefaults.h"
#include "support/stored/SyntheticRun.h"
#include "operations/precursors/PrecursorSelectionFiles.h"
#include "operations/precursors/PrecursorSelectionSettings.h"
#include "operations/precursors/SelectedPrecursor.h"

namespace tessivane {

// For failure messages: "m/z (first isotope) z=charge at time" per precursor.
inline void PrintTo(const SelectedPrecursor& precursor, std::ostream* out) {
  *out << precursor.maxIsotopeMZ << " (" << precursor.firstIsotopeMZ << ") z=" << precursor.chargeState << " I="
       << precursor.intensity << " at " << precursor.timeOfSelection;
}

}  // namespace tessivane

namespace tessivane::testing {

class ScriptedPrecursorSelectionFiles final : public PrecursorSelectionFiles {
public:
  std::optional<std::filesystem::path> fileToSave;
  std::vector<std::filesystem::path> filesToOpen;

  std::optional<std::filesystem::path> chooseFileToSave(const SaveFileRequest& request) override {
    std::lock_guard lock(mutex_);
    saveRequests.push_back(request);
    return fileToSave;
  }
  std::vector<std::filesystem::path> chooseFilesToOpen(const OpenFileRequest& request) override {
    std::lock_guard lock(mutex_);
    openRequests.push_back(request);
    return filesToOpen;
  }
  void openInDefaultApplication(const std::filesystem::path& file) override {
    std::lock_guard lock(mutex_);
    opened.push_back(file);
  }
  std::vector<std::filesystem::path> openedFiles() const {
    std::lock_guard lock(mutex_);
    return opened;
  }

  std::vector<SaveFileRequest> saveRequests;
  std::vector<OpenFileRequest> openRequests;
  std::vector<std::filesystem::path> opened;

private:
  mutable std::mutex mutex_;
};

// Presses its Cancel button once the indicator has moved, that is after the first spectrum.
class CancelAtFirstSpectrumProgress final : public ProgressManager {
protected:
  void present(const ProgressUpdate& update, const ProgressState&) override {
    if (update.kind == ProgressUpdate::Kind::indicatorValue) moved_ = true;
  }
  void presented(const ProgressUpdate*) override {
    if (moved_ && !cancelled_.exchange(true)) cancel();
  }

private:
  std::atomic<bool> moved_ = false;
  std::atomic<bool> cancelled_ = false;
};

// count spectra from first, 0.05 apart, on 395 to 415 m/z, holding five ions of charge 2 and 3
// that elute over the whole run.
inline SyntheticRunSpec placedPatternRun(std::size_t count, double first) {
  SyntheticRunSpec spec;
  spec.startTimes = evenStartTimes(count, first, 0.05);
  spec.grid = {395.0, 0.005, 4000};
  spec.mzSigma = 0.006;
  struct Placed {
    double mz;
    int charge;
    double height;
  };
  for (const Placed& ion : {Placed{398.2, 2, 90000}, Placed{401.7, 3, 80000}, Placed{405.3, 2, 70000},
                            Placed{408.8, 3, 60000}, Placed{412.1, 2, 50000}})
    spec.ions.push_back(peptideIon(ion.charge * (ion.mz - PeptideModel::protonMass), ion.charge, first + 0.5, 100.0,
                                   ion.height));
  return spec;
}

// The user's settings for a simulation on placedPatternRun, removed again at the end of the test.
class PlacedPatternDefaults {
public:
  PlacedPatternDefaults() {
    set(PrecursorSelectionSettings::mzLowKey, Value(395.0));
    set(PrecursorSelectionSettings::mzHighKey, Value(415.0));
    set(PrecursorSelectionSettings::intensityThresholdKey, Value(5000.0));
    set(PrecursorSelectionSettings::relativeIntensityThresholdKey, Value(1.0));
    set(PrecursorSelectionSettings::dynamicExclusionTimeKey, Value(0.6));
    set(PrecursorSelectionSettings::excludeSinglyChargedKey, Value(true));
    set(PrecursorSelectionSettings::preferedChargeStateKey, Value(std::int64_t{2}));
    set(PrecursorSelectionSettings::preselectedPrecursorsKey, Value(std::int64_t{4}));
    set(PrecursorSelectionSettings::acquisitionTimePerSpectrumKey, Value(1.5));
    set(PrecursorSelectionSettings::excludedPrecursorsKey, Value(std::string()));
  }
  ~PlacedPatternDefaults() {
    for (const std::string& key : keys_) (void)UserDefaults::standard().removeObjectForKey(key);
  }
  PlacedPatternDefaults(const PlacedPatternDefaults&) = delete;
  PlacedPatternDefaults& operator=(const PlacedPatternDefaults&) = delete;

  void set(std::string_view key, Value value) {
    keys_.emplace_back(key);
    (void)UserDefaults::standard().setObject(key, std::move(value));
  }

private:
  std::vector<std::string> keys_;
};

}  // namespace tessivane::testing
