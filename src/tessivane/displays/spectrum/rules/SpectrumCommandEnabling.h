// SpectrumCommandEnabling - when a spectrum pane's commands are enabled, in the context menu and in
// the application's menus: a command whose condition does not hold is disabled; otherwise the base
// pane decides. Commands without a condition of their own always pass.
#pragma once

#include <cstddef>
#include <string_view>

namespace tessivane::SpectrumCommandEnabling {

// What the conditions look at.
struct PaneFacts {
  std::size_t selections = 0;
  bool chromatogramPane = false;       // a chromatogram pane or one of its kinds
  bool exactlySpectrumPane = false;    // the spectrum pane itself, none of its kinds
  bool reconstructionRunning = false;  // the manager's reconstruction has not finished
  bool hasLabels = false;              // a peak label stands in the pane
  bool spectrumHasRun = false;         // the shown spectrum belongs to a chromatogram
  bool storeHasChromatograms = false;  // the store of the shown objects holds a chromatogram
  bool hasProjectedMasses = false;
  bool parallelFragmentation = false;  // the run was acquired with parallel fragmentation
};

// False when selector's condition does not hold.
bool passesCondition(std::string_view selector, const PaneFacts& facts);

}  // namespace tessivane::SpectrumCommandEnabling
