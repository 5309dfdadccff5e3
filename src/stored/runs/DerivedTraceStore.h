// DerivedTraceStore - stores a trace that a display derives from a run (a quantitative ion
// chromatogram, for one) as a ChromatogramSpectrum of the run with a data points file of its own,
// and lets go of one nobody shows.
//
// The file is named by the caller's stem and the row's key (derivedDataFileName), so no two traces
// share a file; it is written, and flushed to the disk, before the row can be saved. When the trace
// cannot be made or its points cannot be written, the row is deleted again, one line is logged and
// the caller gets nothing, so a display never shows a trace without its points as if it had none.
// Nothing is saved here. Used on the queue of the run's context (the main thread for panes).
#pragma once

#include <optional>
#include <span>
#include <string>

#include "platform/core/Error.h"

namespace tessivane {

class Chromatogram;
class ChromatogramSpectrum;
class SpectrumSingle;

struct DerivedTraceContent {
  std::string fileStem{};  // the file's name before the row's key
  std::span<const double> xValues{};
  std::span<const double> yValues{};
  // Kept as single-precision numbers, as traces keep their m/z window.
  std::optional<double> startX2{};
  std::optional<double> endX2{};
  std::optional<std::string> selectionInfo{};
  std::optional<std::string> spectrumName{};
};

class DerivedTraceStore {
public:
  // A new trace of run (derived from it, with its polarity) holding content; the error, logged
  // once and with nothing left behind, when it cannot be made or written.
  [[nodiscard]] static Expected<ChromatogramSpectrum*> storeTrace(Chromatogram& run, const DerivedTraceContent& content);

  // Deletes trace (its file goes with the deleting save) when it was made for display (neither
  // permanent nor acquired) and no view shows it; true when it was deleted.
  static bool discardUnlessShown(SpectrumSingle* trace);
};

}  // namespace tessivane
