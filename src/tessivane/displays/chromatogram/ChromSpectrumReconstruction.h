// ChromSpectrumReconstruction - what the chromatogram pane shows: the run's stored traces, a given
// trace, and traces reconstructed in the background. A reconstruction cancels the one before it,
// shows a new empty trace of the run at once under a tinted front layer, and fills it when the
// points come; the tint ends when the completion chain runs (reconstruction, error report, the
// caller's operation, the pane's), also when the reconstruction was cancelled or failed or could not
// start. Points come only into the trace made for them, never into one shown since. Completions and
// points come back on the main queue of the pane's environment. Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "foundations/Interval.h"
#include "tessivane/displays/chromatogram/ChromatogramReconstructionStarter.h"

class QWidget;

namespace tessivane {

class Chromatogram;
class ChromatogramSpectrum;
class ChromSpectrum_Display;
class MainQueue;
class ManagedObjectID;
class MarkerFragmentGroup;
class Operation;
class PrecursorSelection;
class Spectrum;
class Spectrum_Display;

class ChromSpectrumReconstruction {
public:
  // pane is the chromatogram pane whose trace is shown and filled.
  explicit ChromSpectrumReconstruction(ChromSpectrum_Display& pane);
  ChromSpectrumReconstruction(const ChromSpectrumReconstruction&) = delete;
  ChromSpectrumReconstruction& operator=(const ChromSpectrumReconstruction&) = delete;

  // ---- Stored and given traces. Without a run (none given: the pane's) nothing changes.
  void displayTotalIonChromatogramWithChromatogram(Chromatogram* run);
  void displayBasePeakChromatogramWithChromatogram(Chromatogram* run);
  // Only for a run with parallel fragmentation.
  void displayTotalIonFragmentChromatogramWithChromatogram(Chromatogram* run);
  void displayBasePeakFragmentChromatogramWithChromatogram(Chromatogram* run);
  // A new empty trace of the pane's run, over the time range shown (whole before the first drawing).
  void displayNullSpectrum();
  // trace, over the time range shown when it covers it and the pane did not show the empty panel
  // trace, else whole.
  void displayChromatogramSpectrum(ChromatogramSpectrum* trace);

  // ---- Reconstructed traces; the points come later. completion (may be null) runs before the
  // pane's own end of the reconstruction.
  void displayChromatogramFromXToX(double fromX, double toX, std::optional<double> aroundTimePoint,
                                   std::shared_ptr<Operation> completion = nullptr);
  void displayFragmentChromatogramFromXToX(double fromX, double toX, PrecursorSelection* precursor,
                                           std::optional<double> aroundTimePoint,
                                           std::shared_ptr<Operation> completion = nullptr);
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
  void displayChromatogramFromXRanges(std::vector<Interval> windows, std::optional<Interval> timeRange);
  void displayFragmentChromatogramFromXRanges(std::vector<Interval> windows, std::optional<Interval> timeRange,
                                              PrecursorSelection* precursor,
                                              std::shared_ptr<Operation> completion = nullptr);
  // The fragment ions of the group's marker, each a window where the fragment model has a peak.
  void displayFragmentIonsChromatogramWithChromatogram(Chromatogram* run, MarkerFragmentGroup* group,
                                                       std::optional<double> aroundTimePoint,
                                                       std::shared_ptr<Operation> completion = nullptr);

  // ---- The chromatogram sheet
  // The sheet's choice: the m/z range from the fields tagged 1, 2 and 7 of sheet.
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
  // The pane the spectrum sheet's sum goes to: the linked spectrum pane, made below this one when
  // missing.
  Spectrum_Display* spectrumSheetTarget(Chromatogram& run);

  // Whether a reconstruction's tint is on.
  bool isReconstructing() const { return tinted_; }
  // How reconstructions are started; the stored layer's by default. Tests put their own.
  void setReconstructionStarter(ChromatogramReconstructionStarter starter) { starter_ = std::move(starter); }

private:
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
  MainQueue& mainQueue() const;
  // A caller's operation runs also when no reconstruction starts, so that what waits for it goes on.
  void runCallersCompletion(const std::shared_ptr<Operation>& completion) const;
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

  ChromSpectrum_Display& pane_;
  ChromatogramReconstructionStarter starter_;
  bool tinted_ = false;
};

}  // namespace tessivane
