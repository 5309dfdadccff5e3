// Spectrum_DisplayManager - the manager of a spectrum pane: the curve of SpectrumGraph_DisplayManager
// drawn in its graph view, with the x and y axes, the overlay curves laid over it, label-aware y
// ranges, following the displayed range of panes linked by "XAxis" and "XYAxis", the pane's title,
// its saved state, mutation into another pane of its kind, and the one pasteboard type under which
// it is dragged ("ChromatogramLinkage", "FragmentLinkage" or "SpectrumLinkage" by the exact class
// of the shown spectrum; the drag carries the URIs of the view and the spectrum only).
//
// One class serves MS1 spectra ("SpectrumView"), chromatogram traces ("ChromSpectrumView") and
// fragment spectra ("FragSpectrumView"); the nib names tell them apart. Its pane (view()) is a
// Spectrum_Display, which stacks the graph view, the axes and the info layer; before the pane is
// made they can be drawn on their own. The overlays (SpectrumPaneOverlays.cpp) are curves of their
// own over the pane's, following its displayed range. Main thread only.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <QtCore/QPointer>

#include "foundations/Interval.h"
#include "numerics/XYPoint.h"
#include "tessivane/displays/graph/rules/LabelRecord.h"
#include "tessivane/displays/spectrum/LinkedMarkerDrawer.h"
#include "tessivane/displays/spectrum/SpectrumGraph_DisplayManager.h"
#include "tessivane/displays/spectrum/rules/LabelAwareRange.h"
#include "tessivane/displays/spectrum/rules/SpectrumPaneTexts.h"
#include "tessivane/displays/spectrum/rules/TraceRecalculation.h"

namespace tessivane {

class Axis_DisplayManager;
class Chromatogram;
class DelayedTaskScheduler;
class Operation;
class ProteinMassReportPanel;
class ReportSink;
class Spectrum_Display;
class SpectrumInfo_DisplayManager;
class SpectrumPaneSequences;
class UndoManager;

// A protein mass projected into the spectrum: computed from a charge series (with its ions,
// ascending m/z) or typed by the user (deviation 0, no ions).
struct ProjectedProteinMass {
  double proteinMass = 0.0;
  double proteinMassStandardDeviation = 0.0;
  std::optional<std::vector<XYPoint>> supportingDataPoints;
  friend bool operator==(const ProjectedProteinMass&, const ProjectedProteinMass&) = default;
};

class Spectrum_DisplayManager : public SpectrumGraph_DisplayManager, public LinkedMarkerDrawer {
public:
  static constexpr std::string_view className = "Spectrum_DisplayManager";
  static constexpr std::string_view spectrumViewNib = "SpectrumView";
  static constexpr std::string_view chromSpectrumViewNib = "ChromSpectrumView";
  static constexpr std::string_view fragSpectrumViewNib = "FragSpectrumView";
  static constexpr std::string_view xAxisDisplayManagerKey = "xAxisDisplayManager";
  static constexpr std::string_view yAxisDisplayManagerKey = "yAxisDisplayManager";
  static constexpr std::string_view overlaysKey = "overlays";
  static constexpr std::string_view projectedProteinMassesKey = "projectedProteinMasses";
  static constexpr std::string_view spectrumLabelsKey = "spectrumLabels";
  // The older form of the labels, read through "SpectrumLabelTransformer" when "spectrumLabels" is missing.
  static constexpr std::string_view spectrumLabelDataKey = "spectrumLabelData";
  static constexpr std::string_view timeAxisLabel = "Time [min]";
  static constexpr std::string_view massToChargeAxisLabel = "Mass to Charge m/z";
  static constexpr std::string_view intensityAxisLabel = "Intensity [ions/s]";
  // A centroided spectrum drawn expanded ("modelSpectrum") shows each centroid as its model peak,
  // whose points carry the centroid's intensity (an area) between them: its heights are a
  // profile's, not the centroids' intensities, and the axis says so.
  static constexpr std::string_view expandedIntensityAxisLabel = "Intensity [ions/s], expanded profile";

  explicit Spectrum_DisplayManager(std::string nibName = std::string(spectrumViewNib), SpectrumSingle* spectrum = nullptr);
  ~Spectrum_DisplayManager() override;

  // The reconstruction of the shown trace that runs or ran last (none before the first); the pane's
  // stop action cancels it.
  const std::shared_ptr<Operation>& reconstructionOperation() const { return reconstructionOperation_; }
  void setReconstructionOperation(std::shared_ptr<Operation> operation) { reconstructionOperation_ = std::move(operation); }

  // The markers of linked spectra are the pane's to draw (a chromatogram pane draws them).
  void redrawLinkMarkers() override;
  void drawLinkMarkerForSpectrum(SpectrumSingle& spectrum, Link& link) override;

  // ---- Views and parts
  // The container the curve is drawn in (frame 0, 0, 100, 100 when made).
  DrawContainer* graphView();
  void setGraphView(DrawContainer* container) { setCurveView(container); }
  DrawContainer* curveView() override;
  Axis_DisplayManager& xAxisDisplayManager() const { return *xAxis_; }
  Axis_DisplayManager& yAxisDisplayManager() const { return *yAxis_; }
  SpectrumInfo_DisplayManager& infoDisplayManager() const { return *info_; }
  // The pane's side of the sequences linked to its spectrum view (made on first use).
  SpectrumPaneSequences& linkedSequences();
  // The layer of the selected x ranges (one draw element per range, its path in data coordinates),
  // made on first use and following the graph view's coordinates; the pane view shows it beneath
  // the curve.
  DrawContainer* spectrumSelectionView();
  DrawContainer* spectrumSelectionViewIfLoaded() const { return selectionView_; }
  const std::vector<std::shared_ptr<SpectrumGraph_DisplayManager>>& overlays() const { return overlays_; }
  // Replaces the list: the old overlays stop following the pane and leave it, the new ones follow
  // and, with the pane made, show in it. No movable overlay stays.
  void setOverlays(std::vector<std::shared_ptr<SpectrumGraph_DisplayManager>> overlays);

  // ---- Overlays (SpectrumPaneOverlays.cpp)
  static constexpr std::string_view overlayViewNib = "OverlayView";
  static constexpr std::string_view removeOverlayActionName = "Remove Overlay";
  // A curve of spectrum laid over the pane's (opaque and scaled against it with a factor); none for
  // a spectrum that is gone.
  std::shared_ptr<SpectrumGraph_DisplayManager> addOverlayWithSpectrum(SpectrumSingle* spectrum,
                                                                       std::optional<double> dynamicScaleFactor);
  // Lays overlay on top with its opacity kept within (0, 1] and the next colour of the stack; nothing
  // for none or one already laid over.
  void addOverlay(std::shared_ptr<SpectrumGraph_DisplayManager> overlay,
                  double opacity = SpectrumGraph_DisplayManager::defaultOverlayOpacity);
  // Takes overlay out (its view entity deleted); with an undo manager, Undo lays its spectrum over
  // again with its scale factor and Redo takes the top overlay out again.
  void removeOverlay(std::shared_ptr<SpectrumGraph_DisplayManager> overlay, UndoManager* undo);
  void removeAllOverlays(UndoManager* undo);
  // The overlay that lies on top in a draggable view, or none.
  const std::shared_ptr<SpectrumGraph_DisplayManager>& movableOverlay() const { return movableOverlay_; }
  // Moves overlay to the top and makes it the movable one; none resets it. Overlays are taken by
  // value: callers pass elements of overlays(), which these change.
  void setMovableOverlay(std::shared_ptr<SpectrumGraph_DisplayManager> overlay);
  // When the movable overlay's spectrum or its run is about to be deleted every overlay goes; any
  // other overlay whose spectrum or run goes is taken out alone. No undo: what it showed is gone.
  void dataLibraryObjectsWillBeDeleted(const std::vector<ManagedObject*>& objects) override;
  // After a zoom the overlays' views are laid anew.
  void zoomOfViewDidEnd() override;
  // What a removal keeps to lay the spectrum over again.
  // What brings a removed overlay back, also after its spectrum was deleted.
  struct OverlayUndoData {
    SpectrumRestoration spectrum;
    std::optional<double> dynamicScaleFactor;
  };
  void undoRemoveOverlayWithData(const OverlayUndoData& data, UndoManager* undo);
  const std::vector<Rect>& axisIntervalStack() const { return axisIntervalStack_; }
  void setAxisIntervalStack(std::vector<Rect> stack) { axisIntervalStack_ = std::move(stack); }
  const std::optional<std::vector<ProjectedProteinMass>>& projectedProteinMasses() const { return projectedProteinMasses_; }
  void setProjectedProteinMasses(std::optional<std::vector<ProjectedProteinMass>> masses);

  // ---- Protein masses (SpectrumPaneProteinMasses.cpp)
  // Searches ions (ascending m/z) for charge series, shows the report in the info panel and makes the
  // series found the projected masses (none found: an empty list). Fewer than two ions do nothing.
  void projectProteinMassFromIons(const std::vector<XYPoint>& ions);
  // The report panel, made on the first report; nullptr before.
  ProteinMassReportPanel* infoPanel() const;
  // A typed mass becomes the only projected mass (deviation 0) and the info layer is redrawn.
  void projectTypedProteinMass(double mass);
  // Rebuilds the protein spectrum of masses mass1 to mass2 from m/z x1 to x2 (each pair in either
  // order) of the shown spectrum into a new display-only spectrum, shown in a new pane in a row of its
  // own below the pane. The error says why nothing was made: a range of no finite numbers or no
  // masses above 0, or an axis of too many grid points; the spectrum's model, its store or file.
  static constexpr std::string_view reconstructedNameSuffix = ", reconstructed";
  [[nodiscard]] Expected<SpectrumSingle*> reconstructProteinSpectrum(double mass1, double mass2, double x1, double x2);
  // The labels: those of the pane once it is loaded, else those kept for it (read from an archive,
  // or carried over from a replaced pane), which the pane takes when it is made.
  LabelRecords labelRecords() const;
  void setStoredLabels(LabelRecords labels);
  LabelRecords takeStoredLabels() { return std::exchange(storedLabels_, {}); }

  // ---- Drawing
  void drawSpectrum() override;
  void drawSpectrumFromXToX(double fromX, double toX) override;
  void drawSpectrumFromXToXConsideringLabels(double fromX, double toX, bool labels);
  void drawSpectrumFromXToXFromYToYConsideringLabels(double fromX, double toX, double fromY, double toY, bool labels);
  void redrawSpectrum() override;
  void viewSpecificModification(DrawContainer::Drawables& elements) override;
  double dynamicScaleValue() const override { return 0.0; }
  void setDisplayedDataBounds(const Rect& bounds) override;
  void setDisplayedDataBoundsConsideringLabels(const Rect& bounds);
  // The labels of the pane, placed (none until the pane is loaded).
  virtual std::vector<PlacedLabel> placedLabels() const;

  // Shows another spectrum: over the x range shown when the pane did not show its run's four-point
  // placeholder and the new spectrum covers that range (with labels), else whole.
  void displaySpectrum(SpectrumSingle* spectrum);
  // Shows the placeholder of the shown spectrum's run over the x range shown (whole before the
  // first drawing); nothing for a spectrum without run.
  void displayNullSpectrum();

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

  // Where the pane's delayed work runs (the deferred collection, the end of a resize, gestures'
  // timers): the scheduler set, else the event loop's timers, made on first use.
  DelayedTaskScheduler& delayedTaskScheduler();
  void setDelayedTaskScheduler(DelayedTaskScheduler* scheduler) { scheduler_ = scheduler; }

  // How the shown trace or spectrum is derived again from its source.
  Recalculation recalculationOfShownSpectrum() const;
  // Derives a base peak, total ion or empty trace again from its run, shows it and draws it over
  // the displayed x range; answers what is left for the pane view to start (an extracted-ion trace
  // or a summed spectrum), NoRecalculation when done or when nothing applies.
  Recalculation recalculateSpectrum();

  // ---- Linked panes, title, mutation
  void observeLinkedDisplayedDataBounds(Link& link, DisplayPane_DisplayManager& observed) override;
  std::string titleOfContent() const override;
  bool hasMSMSChromatogramMenu() const override;
  void mutateToViewController(DisplayPane_DisplayManager& other) override;

  // ---- Archives, copies and the pasteboard
  std::string_view archiveTag() const override { return className; }
  void encodeState(KeyedArchiver& archiver) const override;
  Expected<void> decodeState(KeyedUnarchiver& unarchiver) override;
  // A copy as the curve copies itself, with copies of the axes, the info layer, overlays, interval
  // stack and masses.
  std::shared_ptr<Spectrum_DisplayManager> copySpectrumPane() const;
  std::string_view linkageType() const override;
  Data pasteboardData() const override;
  // The exact class of the shown spectrum.
  std::optional<ShownSpectrumClass> shownSpectrumClass() const;
  // The view type of a pane showing the spectrum's class.
  std::string_view paneNibOfShownSpectrum() const;

  bool isOfClassOrSubclassOf(const DisplayPane_DisplayManager& other) const override;

  // ---- Linked multiple-ion chromatograms (SpectrumPaneIonChromatograms.cpp); each range is (lower
  // m/z, width)
  // The chromatogram of all ranges together in the chromatogram pane at an end of the first
  // "IonChromatogram" link (the source before the target), else in a new one linked so. Nothing
  // without a shown spectrum of a run.
  void showLinkedIonChromatogram(const std::vector<Interval>& ranges);
  // One fragment chromatogram of the ranges per precursor selection of the shown fragment spectrum,
  // the selections ordered by m/z: the i-th into the chromatogram pane of the i-th
  // "IonChromatogram" link as the links were before, the others into new linked panes. Nothing
  // without a fragment spectrum with precursor selections.
  void showLinkedFragmentChromatograms(const std::vector<Interval>& ranges);

protected:
  void spectrumViewChanged() override;
  // The spectrum pane (Spectrum_Display).
  DisplayPane* makeView() override;

private:
  // A new chromatogram pane of run's empty trace right of the first pane of the first row, linked
  // "IonChromatogram" both ways; nullptr (logged) when the manager is in no grid or no empty trace
  // can be made.
  DisplayPane* makeLinkedIonChromatogramPane(Chromatogram& run);
  void attachParts();
  // The axis titles of the pane's view type and spectrum: time or m/z along x, intensity (of an
  // expanded profile for a centroided spectrum drawn expanded) along y.
  void titleAxes();
  void followByOverlay(const std::shared_ptr<SpectrumGraph_DisplayManager>& overlay);
  void stopFollowingByOverlay(const SpectrumGraph_DisplayManager& overlay);
  Spectrum_Display* loadedPane() const;
  void alignAxisViewsWithCurve();
  void remakeLinksOf(DisplayPane_DisplayManager& other);

  std::shared_ptr<Axis_DisplayManager> xAxis_;
  std::shared_ptr<Axis_DisplayManager> yAxis_;
  std::shared_ptr<SpectrumInfo_DisplayManager> info_;
  std::unique_ptr<SpectrumPaneSequences> linkedSequences_;
  std::vector<std::shared_ptr<SpectrumGraph_DisplayManager>> overlays_;
  std::shared_ptr<SpectrumGraph_DisplayManager> movableOverlay_;
  std::vector<std::pair<const SpectrumGraph_DisplayManager*, Subscription>> overlaysFollowing_;
  std::vector<Rect> axisIntervalStack_;
  std::optional<std::vector<ProjectedProteinMass>> projectedProteinMasses_;
  LabelRecords storedLabels_;
  QPointer<DrawContainer> graphView_;
  QPointer<DrawContainer> selectionView_;
  DelayedTaskScheduler* scheduler_ = nullptr;
  std::unique_ptr<DelayedTaskScheduler> ownScheduler_;
  std::shared_ptr<Operation> reconstructionOperation_;
  QPointer<ProteinMassReportPanel> infoPanel_;
};

}  // namespace tessivane
