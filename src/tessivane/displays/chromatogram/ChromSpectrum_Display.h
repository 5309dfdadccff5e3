// ChromSpectrum_Display - the chromatogram pane: a spectrum pane (Spectrum_Display) that shows one
// trace of a run, intensity over retention time. Its manager is the spectrum pane's, made for the
// nib "ChromSpectrumView"; the pane's chromatogram is read from the shown trace on every use, never
// kept, so that a replaced trace is followed at once.
//
// Changed from the spectrum pane: the drop types, the assistant rows and the context menu, the tool
// tip over the curve, the quantity transmitter (a display that shows a quantitative ion
// chromatogram here hears the integral the user measures), and the markers of linked spectra (time
// bands in the info layer, ChromatogramTimeMarkers).
//
// What the pane shows - the run's stored traces, a given trace, and traces reconstructed in the
// background under a tint - is its role ChromSpectrumReconstruction. Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tessivane/displays/ErrorCodes.h"
#include "tessivane/displays/common/ChromatogramTracePane.h"
#include "tessivane/displays/spectrum/LinkedMarkerDrawer.h"
#include "tessivane/displays/spectrum/Spectrum_Display.h"

class QWidget;

namespace tessivane {

class ChromSpectrumDrops;
class ChromSpectrumMatchedSpectrum;
class ChromSpectrumReconstruction;
class ChromSpectrumWalking;
class ChromatogramSpectrum;
class MarkerFragmentGroup;
class ReportSink;
class Spectrum;

class ChromSpectrum_Display : public Spectrum_Display, public LinkedMarkerDrawer, public ChromatogramTracePane {
public:
  static constexpr std::string_view chromatogramRegion = "Chromatogram";
  // The tags of the chromatogram sheet's fields: lower and upper m/z, m/z of a peak maximum.
  static constexpr int lowerMzFieldTag = 1;
  static constexpr int upperMzFieldTag = 2;
  static constexpr int peakMzFieldTag = 7;
  static constexpr std::string_view peptideChromatogramErrorMessage = "Error when generating a peptide chromatogram.";

  // Called with the integral measured over the shown trace and the range's lower and upper time.
  using QuantityTransmitter = std::function<void(float quantity, double lowerTime, double upperTime)>;

  ChromSpectrum_Display(Spectrum_DisplayManager& manager, DelayedTaskScheduler& scheduler);
  ~ChromSpectrum_Display() override;

  // The pasteboard types the pane takes, in the order a drop picks them; the spectrum pane's own
  // types are not among them.
  static const std::vector<std::string_view>& dropTypeNames();
  const std::vector<QString>& registeredDropTypes() const { return dropTypes_; }

  // ---- Drops (ChromSpectrumDrops): links of other panes, quantification of search results,
  // protein groups and ion groups, references, markers, precursors and norm proteins of the run.
  bool offersDropType(const DragInfo& info) const override;
  std::uint32_t draggingEntered(const DragInfo& info) override;
  bool performDragOperation(const DragInfo& info) override;

  // The pane's chromatogram: the shown trace's run; none without trace or run.
  Chromatogram* chromatogram() const;
  ChromatogramSpectrum* shownTrace() const;

  // ---- Structure
  // The spectrum pane's rows, then the chromatogram pane's fifteen; the menu is made anew with them.
  std::vector<AssistantEntry> generateAssistantInfoText() override;
  // The first number of a label's text is the time here (exactly this class).
  SpectrumLabelPane labelPaneKind() const override;
  // Full Range, Label Peaks, Remove Labels, Spectrum..., Show Normalization, Reset Norm-Protein, then
  // the pane items.
  void generateContextMenu() override;
  QString toolTipAt(QPointF widgetPosition) const override;
  const QuantityTransmitter& quantityTransmitter() const { return quantityTransmitter_; }
  void setQuantityTransmitter(QuantityTransmitter transmitter) { quantityTransmitter_ = std::move(transmitter); }

  // ---- Commands on the run and the matched spectrum (ChromSpectrumMatchedSpectrum)
  static constexpr std::string_view showMatchedSpectrumSelector = "showMatchedSpectrum:";
  static constexpr std::int64_t matchedSpectrumErrorCode = DisplaysErrorCodes::code("matchedSpectrumNotShown");
  // Centroiding, the separation graph and the normalisation commands act on the pane's run; the
  // spectrum pane's commands follow.
  std::string_view paneClassName() const override { return "ChromSpectrum_Display"; }
  bool respondsToAction(std::string_view selector) const override;
  bool validateAction(std::string_view selector) const override;
  void performAction(std::string_view selector, QObject* sender) override;
  ChromSpectrumMatchedSpectrum& matchedSpectrum() const { return *matchedSpectrum_; }
  // The measured values over the rectangle's time range; a quantity transmitter hears the
  // integral with the range's bounds.
  MeasurementValues calculateDataValuesFromSelection(const Rect& inSpectrumView) const override;

  // ---- Markers of linked spectra (LinkedMarkerDrawer)
  void redrawLinkMarkers() override;
  void drawLinkMarkerForSpectrum(SpectrumSingle& spectrum, Link& link) override;

  // ---- What the pane shows (ChromSpectrumReconstruction): stored, given and reconstructed traces.
  ChromSpectrumReconstruction& reconstruction() const { return *reconstruction_; }
  void displayNullSpectrum() override;
  void displayChromatogramSpectrum(ChromatogramSpectrum* trace) override;
  void displayChromatogramFromXToX(double fromX, double toX, std::optional<double> aroundTimePoint,
                                   std::shared_ptr<Operation> completion = nullptr) override;
  void displayFragmentChromatogramFromXToX(double fromX, double toX, PrecursorSelection* precursor,
                                           std::optional<double> aroundTimePoint,
                                           std::shared_ptr<Operation> completion = nullptr) override;
  void displayChromatogramFromXRanges(std::vector<Interval> windows, std::optional<Interval> timeRange) override;
  void displayFragmentChromatogramFromXRanges(std::vector<Interval> windows, std::optional<Interval> timeRange,
                                              PrecursorSelection* precursor,
                                              std::shared_ptr<Operation> completion = nullptr) override;

  // ---- Spectra from the trace (ChromSpectrumWalking)
  // Which spectra a time range of the trace leads to: those of the trace's own level (MS1 spectra
  // for an MS1 trace, the fragment spectra of its precursor for a fragment trace), or those of the
  // other level acquired at the same time (parallel fragmentation).
  enum class LinkedSpectrum { ofTheTrace, parallel };
  ChromSpectrumWalking& traceWalking() const { return *traceWalking_; }

  // Whether a reconstruction's tint is on.
  bool isReconstructing() const;
  // Where errors are presented; the run's context's by default.
  void setReportSink(ReportSink* sink) { reportSink_ = sink; }
  ReportSink& reportSink() const;

protected:
  // The spectrum sheet's sum goes to the linked spectrum pane, made below this one when missing.
  Spectrum_Display* spectrumSheetTarget(Chromatogram& run) override;
  // A selected time range is measured for the quantity transmitter: the integral of the shown trace
  // over it.
  void selectionDragEnded(double x1, double x2) override;

private:
  // The chromatogram pane's entries of the input's table: an Option-Command line chooses a time
  // range, with Shift that of the parallel spectrum (for a run with parallel fragmentation only); a
  // double click goes back to the former time range. The arrows of a fragment trace walk the linked
  // fragment spectrum pane through the fragment spectra of the trace's precursor; those of other
  // traces walk the linked spectrum pane.
  void replaceInputActions();

  std::vector<QString> dropTypes_;
  std::unique_ptr<ChromSpectrumDrops> drops_;
  QuantityTransmitter quantityTransmitter_;
  ReportSink* reportSink_ = nullptr;
  std::unique_ptr<ChromSpectrumReconstruction> reconstruction_;
  std::unique_ptr<ChromSpectrumWalking> traceWalking_;
  std::unique_ptr<ChromSpectrumMatchedSpectrum> matchedSpectrum_;
};

}  // namespace tessivane
