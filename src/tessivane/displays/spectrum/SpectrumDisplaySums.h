// SpectrumDisplaySums - a spectrum pane's spectra summed over a time range of their run: the sum runs
// in the background under the tinted front layer, its points arrive in a display-only spectrum of
// the run (an acquired spectrum is never overwritten: the pane first shows a new display-only
// spectrum), and only the newest request's results are shown. Owned by its pane; main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "foundations/Interval.h"
#include "platform/store/ManagedObjectID.h"
#include "stored/extraction/ExtractionDisplayBlocks.h"

namespace tessivane {

class Chromatogram;
class DrawContainer;
class Operation;
class SpectrumAdding;
class SpectrumSingle;
class Spectrum_Display;
class Spectrum_DisplayManager;

class SpectrumDisplaySums {
public:
  // The start of a sum of the run's spectra from t1 to t2: the display block gets the points (on the
  // main queue), completion runs on the main queue after the work; the answer can be cancelled.
  using SpectrumSummer = std::function<std::shared_ptr<SpectrumAdding>(
      Chromatogram& run, double t1, double t2, SpectrumDisplayBlock displayBlock, std::shared_ptr<Operation> completion)>;
  // Starts a sum: display gets the points, completion runs after them (both on the main queue); the
  // answer can be cancelled, none when the sum ran at once or did not start.
  using SumStarter = std::function<std::shared_ptr<Operation>(SpectrumDisplayBlock display, std::shared_ptr<Operation> completion)>;

  // frontLayer: the pane's front layer, tinted while a sum runs; it outlives this.
  SpectrumDisplaySums(Spectrum_Display& pane, Spectrum_DisplayManager& manager, DrawContainer& frontLayer);

  // Sums the shown spectrum's run from t0 to t1 into a display-only spectrum and shows it as it
  // arrives; when the sum is complete the pane shows focus (start, width; at least 1.0 wide) when
  // given and redraws its linked markers. A spectrum without run sums nothing.
  void sumSpectraFromTimeToTime(double t0, double t1, std::optional<Interval> focus);
  bool isSumming() const { return sumInFlight_; }
  // How sums are started; the run's summing by default. Tests put their own.
  void setSpectrumSummer(SpectrumSummer summer) { summer_ = std::move(summer); }
  // The spectrum of entity a sum of run goes into: the shown one when it is a display-only spectrum
  // of that entity; an acquired spectrum is kept as it is and a new display-only spectrum of the run
  // is shown instead. nullptr, presented, when none could be made.
  SpectrumSingle* containerForSum(Chromatogram& run, std::string_view entity);
  // Tints the front layer, shows the title of container (the shown spectrum) and starts the sum,
  // whose points go into container; at its end the tint goes, focus is shown and the linked markers
  // are redrawn. A newer request, another spectrum shown meanwhile, or the pane going, drops it.
  void startSum(SpectrumSingle& container, const SumStarter& start, std::optional<Interval> focus);
  // Another spectrum is shown: a running sum's results have no place any more.
  void abandonSum();

private:
  void showSummedPoints(std::uint64_t generation, const std::string& name, const std::vector<double>& mzValues,
                        const std::vector<double>& intensities);
  void finishSum(std::uint64_t generation, std::optional<Interval> focus);
  void setFrontTint(bool tinted);

  Spectrum_Display& pane_;
  Spectrum_DisplayManager& manager_;
  DrawContainer& frontLayer_;
  SpectrumSummer summer_;
  std::shared_ptr<Operation> runningSum_;
  std::uint64_t sumGeneration_ = 0;
  std::optional<ManagedObjectID> sumContainer_;
  bool sumInFlight_ = false;
};

}  // namespace tessivane
