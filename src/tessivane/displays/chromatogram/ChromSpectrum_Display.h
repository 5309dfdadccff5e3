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
// What the pane shows (ChromSpectrumReconstruction.cpp): the run's stored traces, a given trace,
// and traces reconstructed in the background. A reconstruction cancels the one before it, shows a
// new empty trace of the run at once under a tinted front layer, and fills it when the points
// come; the tint ends when the completion chain runs (reconstruction, error report, the caller's
// operation, the pane's), also when the reconstruction was cancelled or failed or could not start.
// Points come only into the trace made for them, never into one shown since. Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/store/ManagedObjectID.h"
#include "tessivane/displays/ErrorCodes.h"
#include "tessivane/displays/chromatogram/ChromatogramReconstructionStarter.h"
#include "tessivane/displays/common/ChromatogramTracePane.h"
#include "tessivane/displays/spectrum/LinkedMarkerDrawer.h"
#include "tessivane/displays/spectrum/Spectrum_Display.h"

class QWidget;

namespace tessivane {

class ChromSpectrumDrops;
class ChromSpectrumMatchedSpectrum;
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

  // ---- Stored and given traces (ChromSpectrumReconstruction.cpp). Without a run nothing changes.
  void displayTotalIonChromatogramWithChromatogram(Chromatogram* run);
  void displayBasePeakChromatogramWithChromatogram(Chromatogram* run);
  // Only for a run with parallel fragmentation.
  void displayTotalIonFragmentChromatogramWithChromatogram(Chromatogram* run);
  void displayBasePeakFragmentChromatogramWithChromatogram(Chromatogram* run);
  // A new empty trace of the pane's run, over the time range shown (whole before the first drawing).
  void displayNullSpectrum() override;
  // trace, over the time range shown when it covers it and the pane did not show the empty panel
  // trace, else whole.
  void displayChromatogramSpectrum(ChromatogramSpectrum* trace) override;

  // ---- Reconstructed traces; the points come later. completion (may be null) runs before the
  // pane's own end of the reconstruction.
  void displayChromatogramFromXToX(double fromX, double toX, std::optional<double> aroundTimePoint,
                                   std::shared_ptr<Operation> completion = nullptr) override;
  void displayFragmentChromatogramFromXToX(double fromX, double toX, PrecursorSelection* precursor,
                                           std::optional<double> aroundTimePoint,
                                           std::shared_ptr<Operation> completion = nullptr) override;
  // Makes run the pane's chromatogram (the shown trace is derived from it) and extracts from it.
  void displayMZChromatogramWithChromatogram(Chromatogram* run, double fromX, double toX,
                                             std::optional<double> aroundTimePoint,
                                             std::shared_ptr<Operation> completion = nullptr);
  // The isotope windows of the peptide's model; a model error is presented as error 103 and nothing
  // changes. A charge of 0 or a peptide without windows changes nothing.
  void displayPeptideChromatogramWithChromatogram(Chromatogram* run, std::optional<double> mass,
                                                  std::int64_t chargeState, double degreeOf18OLabel,
                                                  std::optional<double> aroundTimePoint,
                                                  std::shared_ptr<Operation> completion = nullptr);
  // Several m/z windows (start, width), sorted by start; none changes nothing. timeRange: none for the
  // run's time span.
  void displayChromatogramFromXRanges(std::vector<Interval> windows, std::optional<Interval> timeRange) override;
  void displayFragmentChromatogramFromXRanges(std::vector<Interval> windows, std::optional<Interval> timeRange,
                                              PrecursorSelection* precursor,
                                              std::shared_ptr<Operation> completion = nullptr) override;
  // The fragment ions of the group's marker, each a window where the fragment model has a peak.
  void displayFragmentIonsChromatogramWithChromatogram(Chromatogram* run, MarkerFragmentGroup* group,
                                                       std::optional<double> aroundTimePoint,
                                                       std::shared_ptr<Operation> completion = nullptr);
  // The chromatogram sheet's choice: the m/z range from the fields tagged 1, 2 and 7 of sheet.
  void displayChromatogramFromPanelWithChromatogram(Chromatogram* run, const QWidget& sheet);
  void displayFragmentChromatogramFromPanelWithChromatogram(Chromatogram* run, const QWidget& sheet);
  // Asks for the m/z range in the shared chromatogram sheet over the pane's window; its choice is
  // shown for run as showChromatogramSheetResult says.
  void displayChromatogramPanel(Chromatogram* run, bool fragment);
  // The chromatogram sheet's choice for run: OK (1) the typed m/z range, 2 the base peak and 3 the
  // total ion trace, of the fragment spectra in the fragment form; anything else nothing.
  void showChromatogramSheetResult(Chromatogram* run, int returnCode, bool fragment, const QWidget& sheet);
  // The chromatogram pane that shows a chromatogram sheet's choice asked for by requester: the
  // requester when it is exactly a chromatogram pane, else its partner over "ChromSpec" (fragment
  // form: "ChromFragSpec"), else a new, unlinked chromatogram pane in the row below; nullptr when
  // none could be made.
  static ChromSpectrum_Display* chromatogramPaneForSheet(Spectrum_Display& requester, Chromatogram& run, bool fragment);

  // ---- Spectra from the trace (ChromSpectrumWalking)
  // Which spectra a time range of the trace leads to: those of the trace's own level (MS1 spectra
  // for an MS1 trace, the fragment spectra of its precursor for a fragment trace), or those of the
  // other level acquired at the same time (parallel fragmentation).
  enum class LinkedSpectrum { ofTheTrace, parallel };
  ChromSpectrumWalking& traceWalking() const { return *traceWalking_; }

  // Whether a reconstruction's tint is on.
  bool isReconstructing() const { return tinted_; }
  // How reconstructions are started; the stored layer's by default. Tests put their own.
  void setReconstructionStarter(ChromatogramReconstructionStarter starter) { starter_ = std::move(starter); }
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

  enum class InfoLayer { kept, cleared };
  enum class MapMarker { refreshed, left };
  struct TraceStart {
    Chromatogram* run = nullptr;
    TraceReconstructionRequest request;
    double windowStart = 0.0;  // "startX2" and "endX2" of the new trace
    double windowEnd = 0.0;
    PrecursorSelection* tracePrecursor = nullptr;  // of a fragment trace whose operation gets none
    std::string selectionInfo;
    std::optional<std::string> spectrumName;
    bool cancelsRunning = true;
    InfoLayer infoLayer = InfoLayer::kept;
    MapMarker mapMarker = MapMarker::refreshed;
    std::shared_ptr<Operation> completion;
  };
  void startSingleWindow(Chromatogram* run, double fromX, double toX, PrecursorSelection* precursor, bool fragment,
                         std::optional<double> aroundTimePoint, std::shared_ptr<Operation> completion);
  void startReconstruction(TraceStart start);
  void showStoredTrace(ChromatogramSpectrum* trace, MapMarker mapMarker);
  ChromatogramSpectrum* showEmptyTraceOf(Chromatogram& run);
  ChromatogramSpectrum* insertEmptyPanelTrace(Chromatogram& run, const Spectrum& first, bool fragment);
  void clearInfoLayerFeedback();
  void fillNewTrace(ChromatogramSpectrum& trace, const TraceStart& start);
  std::shared_ptr<Operation> tintEnd(MapMarker mapMarker);
  void showReconstructedPoints(const ManagedObjectID& trace, const std::string& name, const std::vector<double>& times,
                               const std::vector<double>& intensities, double deltaXMin);
  void cancelRunningReconstruction();
  void setReconstructionTint(bool tinted);
  void refreshMapLinkMarker();
  void displayFromPanel(Chromatogram* run, const QWidget& sheet, bool fragment);

  std::vector<QString> dropTypes_;
  std::unique_ptr<ChromSpectrumDrops> drops_;
  QuantityTransmitter quantityTransmitter_;
  ChromatogramReconstructionStarter starter_;
  ReportSink* reportSink_ = nullptr;
  bool tinted_ = false;
  std::unique_ptr<ChromSpectrumWalking> traceWalking_;
  std::unique_ptr<ChromSpectrumMatchedSpectrum> matchedSpectrum_;
};

}  // namespace tessivane
