// PrecursorSelectionSimulation - the data-dependent acquisition of an LC-MS instrument simulated
// over the MS1 spectra of a run: in each spectrum, like a top-N method, the most intense peaks of
// an m/z window that pass the intensity thresholds, whose isotope pattern gives an acceptable
// charge and that are not excluded are selected; each selection costs the time of one fragment
// spectrum, during which the following MS1 spectra are not examined, and excludes its isotope
// pattern for a set time.
//
// One simulation walks one run on one thread; the peptide model and the fit work objects are made
// once and reused for every spectrum.
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "numerics/XYPoint.h"
#include "numerics/chemistry/PeptideModel.h"
#include "numerics/spectrum/FitWorkObjects.h"
#include "platform/core/Error.h"
#include "operations/precursors/PrecursorExclusionList.h"
#include "operations/precursors/PrecursorSelectionSettings.h"
#include "operations/precursors/SelectedPrecursor.h"

namespace tessivane {

class PrecursorSelectionSpectra;
class SpectrumAccess;
class SpectrumModel;

class PrecursorSelectionSimulation {
public:
  // The threshold of the isotope extensions that exclude a precursor's pattern.
  static constexpr double isotopeExtensionThreshold = 0.1;
  // How far (m/z) on either side of a peak its charge determination may read points: beyond its
  // widest cluster (seven isotopes of charge 1, the model's two extra spacings and a peak width).
  static constexpr double chargeDeterminationReach = 12.0;

  // The points a charge determination of the peak at index reads, with one point more on each
  // side, and the peak's index among them: the determination gives the same answer on them as on
  // all points and does not copy a whole spectrum for each charge it tries.
  static std::pair<std::span<const XYPoint>, std::size_t> pointsAroundPeak(std::span<const XYPoint> points,
                                                                           std::size_t index);

  struct WalkResult {
    std::size_t spectraInvestigated = 0;
    // The time spent on the investigated spectra.
    std::chrono::nanoseconds calculationTime{0};
  };
  // How the charge of the peak at point index and its first isotope's m/z are found: nothing when
  // no charge scored. The peptide model's determination unless another is set.
  using ChargeDetermination = std::function<Expected<std::optional<std::int64_t>>(
      const PeptideModel& model, std::size_t index, std::span<const XYPoint> points, double& firstIsotope,
      FitWorkObjects& workObjects)>;
  // Told after each investigated spectrum how many spectra have been passed (investigated or
  // skipped); answers false to end the walk there.
  using StepObserver = std::function<bool(std::size_t spectraPassed)>;

  // The permanent exclusions of settings are placed at once. Requires: model not null.
  PrecursorSelectionSimulation(PrecursorSelectionSettings settings, std::shared_ptr<const SpectrumModel> model);

  // Walks spectra from the first, examining each one the simulated instrument reaches. An error
  // when the fit work objects cannot be made (no spectrum is examined then). Errors met on single
  // spectra or candidates are kept in errors().
  [[nodiscard]] Expected<WalkResult> walk(PrecursorSelectionSpectra& spectra, const StepObserver& observer);

  // The precursors selected in one spectrum starting at t, in the order of their fragment spectra.
  // The dynamic exclusions must have been expired for t.
  std::vector<SelectedPrecursor> selectPrecursorsFromSpectrum(const std::shared_ptr<const SpectrumAccess>& spectrum,
                                                              std::span<const XYPoint> points, double t);
  // Excludes the isotope pattern of each precursor selected at t up to t + the exclusion time.
  void excludeSelectedPrecursors(std::span<const SelectedPrecursor> precursors, double t);

  void setChargeDetermination(ChargeDetermination determination) { chargeDetermination_ = std::move(determination); }

  const PrecursorSelectionSettings& settings() const { return settings_; }
  // Every selection of the walk, in order.
  const std::vector<SelectedPrecursor>& selectedPrecursors() const { return selectedPrecursors_; }
  const std::vector<Error>& errors() const { return errors_; }
  const PrecursorExclusionList& exclusions() const { return exclusions_; }
  PrecursorExclusionList& exclusions() { return exclusions_; }

private:
  struct Candidate {
    double mz = 0.0;
    double intensity = 0.0;
    std::uint64_t gridIndex = 0;
  };
  // Made once, at the first use.
  [[nodiscard]] Expected<void> allocateWorkObjects();
  // The points of the window at or above the threshold that are not excluded, most intense first;
  // anyAtThreshold tells whether the window had a point at or above the threshold at all.
  std::vector<Candidate> candidatesOfWindow(std::span<const XYPoint> points, const GridIndexSet& excluded,
                                            bool& anyAtThreshold) const;
  static void sortMostIntenseFirst(std::vector<Candidate>& candidates);
  // The charge (0 when none could be given) and first isotope of the peak at point index; nothing
  // after an error, which is kept, and the peak is then no candidate any more in this spectrum.
  std::optional<std::pair<std::int64_t, double>> chargeAndFirstIsotope(std::size_t index,
                                                                       std::span<const XYPoint> points,
                                                                       GridIndexSet& excluded);
  float fragmentationTime(double t, std::size_t order) const;
  std::uint64_t gridIndex(double mz) const;

  PrecursorSelectionSettings settings_;
  std::shared_ptr<const SpectrumModel> model_;
  std::shared_ptr<const SpectrumAccess> nullSpectrum_;
  PeptideModel peptideModel_;
  std::optional<FitWorkObjects> workObjects_;
  PrecursorExclusionList exclusions_;
  std::vector<SelectedPrecursor> selectedPrecursors_;
  std::vector<Error> errors_;
  ChargeDetermination chargeDetermination_;
};

}  // namespace tessivane
