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
// made they can be drawn on their own. The overlays (SpectrumPaneOverlays) are curves of their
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
#include "tessivane/displays/spectrum/SpectrumPaneOverlays.h"
#include "tessivane/displays/spectrum/rules/LabelAwareRange.h"
#include "tessivane/displays/spectrum/rules/SpectrumPaneTexts.h"
#include "tessivane/displays/spectrum/rules/TraceRecalculation.h"

namespace tessivane {

class Axis_DisplayManager;
class Chromatogram;
class DelayedTaskScheduler;
class Operation;
class ReportSink;
class Spectrum_Display;
class SpectrumInfo_DisplayManager;
class SpectrumPaneIonChromatograms;
class SpectrumPanePoints;
class SpectrumPaneProteinMasses;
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
  // The pane once it is made, else nullptr.
  Spectrum_Display* loadedPane() const;
  // The pane's side of the sequences linked to its spectrum view (made on first use).
  SpectrumPaneSequences& linkedSequences();
  // The layer of the selected x ranges (one draw element per range, its path in data coordinates),
  // made on first use and following the graph view's coordinates; the pane view shows it beneath
  // the curve.
  DrawContainer* spectrumSelectionView();
  DrawContainer* spectrumSelectionViewIfLoaded() const { return selectionView_; }
  // ---- Overlays (SpectrumPaneOverlays)
  static constexpr std::string_view overlayViewNib = "OverlayView";
  static constexpr std::string_view removeOverlayActionName = "Remove Overlay";
  SpectrumPaneOverlays& overlayCurves() const { return *overlays_; }
  const SpectrumPaneOverlays::Overlays& overlays() const { return overlays_->all(); }
  // The overlay that lies on top in a draggable view, or none.
  const std::shared_ptr<SpectrumGraph_DisplayManager>& movableOverlay() const { return overlays_->movableOverlay(); }
  // When the movable overlay's spectrum or its run is about to be deleted every overlay goes; any
  // other overlay whose spectrum or run goes is taken out alone.
  void dataLibraryObjectsWillBeDeleted(const std::vector<ManagedObject*>& objects) override;
  // After a zoom the overlays' views are laid anew.
  void zoomOfViewDidEnd() override;
  const std::vector<Rect>& axisIntervalStack() const { return axisIntervalStack_; }
  void setAxisIntervalStack(std::vector<Rect> stack) { axisIntervalStack_ = std::move(stack); }
  const std::optional<std::vector<ProjectedProteinMass>>& projectedProteinMasses() const { return projectedProteinMasses_; }
  void setProjectedProteinMasses(std::optional<std::vector<ProjectedProteinMass>> masses);

  // ---- Protein masses (SpectrumPaneProteinMasses)
  SpectrumPaneProteinMasses& proteinMasses() const { return *proteinMasses_; }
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

  // ---- The shown points and their smoothing (SpectrumPanePoints)
  SpectrumPanePoints& points() const { return *points_; }

  // Where the pane's delayed work runs (the deferred collection, the end of a resize, gestures'
  // timers): the environment's timers, else the event loop's, made on first use.
  DelayedTaskScheduler& delayedTaskScheduler();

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

  // ---- Linked multiple-ion chromatograms (SpectrumPaneIonChromatograms)
  SpectrumPaneIonChromatograms& ionChromatograms() const { return *ionChromatograms_; }

protected:
  void spectrumViewChanged() override;
  // The spectrum pane (Spectrum_Display).
  DisplayPane* makeView() override;

private:
  void attachParts();
  // The axis titles of the pane's view type and spectrum: time or m/z along x, intensity (of an
  // expanded profile for a centroided spectrum drawn expanded) along y.
  void titleAxes();
  void alignAxisViewsWithCurve();
  void remakeLinksOf(DisplayPane_DisplayManager& other);

  std::shared_ptr<Axis_DisplayManager> xAxis_;
  std::shared_ptr<Axis_DisplayManager> yAxis_;
  std::shared_ptr<SpectrumInfo_DisplayManager> info_;
  std::unique_ptr<SpectrumPaneSequences> linkedSequences_;
  std::unique_ptr<SpectrumPaneIonChromatograms> ionChromatograms_;
  std::unique_ptr<SpectrumPaneProteinMasses> proteinMasses_;
  std::unique_ptr<SpectrumPanePoints> points_;
  std::unique_ptr<SpectrumPaneOverlays> overlays_;
  std::vector<Rect> axisIntervalStack_;
  std::optional<std::vector<ProjectedProteinMass>> projectedProteinMasses_;
  LabelRecords storedLabels_;
  QPointer<DrawContainer> graphView_;
  QPointer<DrawContainer> selectionView_;
  std::unique_ptr<DelayedTaskScheduler> ownScheduler_;
  std::shared_ptr<Operation> reconstructionOperation_;
};

}  // namespace tessivane
