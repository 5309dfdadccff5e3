// SpectrumPanePoints - replacing the points of a spectrum pane's shown spectrum, and smoothing them
// with undo. Owned by the pane's manager; main thread only.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Error.h"
#include "platform/store/ManagedObjectID.h"

namespace tessivane {

class ReportSink;
class Spectrum_DisplayManager;
class UndoManager;

class SpectrumPanePoints {
public:
  explicit SpectrumPanePoints(Spectrum_DisplayManager& manager);

  // Replaces the shown spectrum's points, writing them under dataFileName beside its present file
  // (a trace takes deltaXMin as its smallest x step when given), and shows them over the x range
  // shown when the spectrum was not the four-point placeholder and its new points cover that
  // range, else whole. A failed write leaves the points as they were, logged and answered.
  Expected<void> redisplaySpectrumWithXValues(std::span<const double> xValues, std::span<const double> yValues,
                                              std::string_view dataFileName, std::optional<double> deltaXMin);

  // Smooths the shown spectrum (Savitzky-Golay over 5 points, polynomial of order 2) into a file
  // named "<file>_smoothed". An acquired (permanent) spectrum is left untouched: a stored copy is
  // smoothed and shown. With an undo manager the change is undone ("Smoothing") and redone. A
  // spectrum of 5 points or fewer, or a failed smoothing or write, is reported to sink as error
  // 100 and changes nothing.
  static constexpr std::int64_t smoothingBoxWidth = 5;
  static constexpr std::int64_t smoothingPolynomialOrder = 2;
  static constexpr std::string_view smoothingActionName = "Smoothing";
  static constexpr std::string_view smoothingErrorMessage = "Error when smoothing a spectrum.";
  void smoothSpectrum(UndoManager* undo, ReportSink& sink);
  // What a smoothing replaced: the spectrum shown before (a permanent one), or the points and file
  // name the smoothed spectrum had.
  struct SmoothingUndoData {
    std::optional<ManagedObjectID> spectrumID;
    std::vector<double> xValues;
    std::vector<double> yValues;
    std::string spectrumDataFileName;
  };
  void undoSmoothSpectrumWithData(const SmoothingUndoData& data, UndoManager* undo, ReportSink& sink);

private:
  Spectrum_DisplayManager& manager_;
};

}  // namespace tessivane
