// Spectrum_Display - the pane of a spectrum in a data collection window. It owns no spectrum data:
// it stacks the manager's layers with three of its own (SpectrumDisplayLayers) and places them for
// its size (SpectrumDisplayLayout). The selections go with the window's restorable state under
// "selectionViewDrawElements".
//
// What the pane shows changes through it as well: another spectrum, the run's placeholder, and a
// spectrum summed over a time range in the background under a tinted front layer (an acquired
// spectrum is never overwritten by a sum: the pane first shows a new display-only spectrum of the
// run); only the newest request's results are shown.
//
// Input (SpectrumDisplayInput): a press that no pane control takes goes by region (x axis, y axis,
// curve), modifier keys and click count to one action of the input's table; the wheel over the
// curve of a pane that is not magnified goes to the curve's wheel action; the arrows step through
// the run's spectra (held, they walk the marker in the linked chromatogram or map pane and show the
// spectrum reached at the release), or with Option or Control slide or shift the shown range; a
// pinch scales the curve while it lasts
// and draws the range it came to at its end, after pushing the former onto the view history. The
// zoom steps and the strip's scroll slider also zoom and move in data. In the curve a drag selects (Shift adds, a long click clears,
// anything within 0.3 s leaves the selections), an Option drag zooms, a double click goes back
// through the view history and a Command drag measures; along the axes drags zoom one axis and
// double clicks fit or reset it. Drags are gestures that draw their feedback into the front layer
// (the bands into the selection layer); subclasses replace single actions in the input's table.
//
// Overlays lie over the curve in views of their own that follow its coordinates; the movable one
// lies on top in a draggable Overlay. The pull-down at the top right chooses it ("None" resets
// it) and the slider at the bottom right sets its opacity; both are made with the first overlay,
// go with the last and show while the pointer is over them.
//
// Title, tool tips, state, lifecycle, the context menu and the commands are here, and the actions
// the pane's input starts.
// Roles of their own, owned by the pane: SpectrumDisplayLayers (the layers and their coordinates),
// SpectrumDisplayLayout (where the layers lie, and resizing), SpectrumDisplayInput (the routing of
// presses, the wheel and keys to actions), SpectrumDisplaySelections (the selections and the panes
// made of them), SpectrumDisplayLabels (the movable labels of peaks and free text),
// SpectrumDisplayOverlays (the overlays' views and controls), SpectrumDisplayMeasuring (the
// Command drag), SpectrumDisplaySums (the spectra summed over a time range), SpectrumDisplayDrops
// (drops of panes and protein rows), SpectrumDisplayProteinMasses (the protein masses),
// SpectrumDisplayFragments (fragment spectra and chromatograms from a click) and
// SpectrumDisplayIonChromatograms (the multiple-ion chromatograms), SpectrumDisplayScrolling (the
// wheel), SpectrumDisplayPinch (the pinch), SpectrumDisplayZoomSteps (the zoom steps and the
// strip's scroll slider), SpectrumDisplayZoomDrags (the zooming drags and double clicks) and
// SpectrumDisplayWalking (the arrow keys), SpectrumDisplayExports (the exports and the centroided
// copy), SpectrumDisplaySheets (the shared sheets), SpectrumDisplayAccess (what the collection
// window and its panels ask), SpectrumDisplayScripts (the script commands) and
// SpectrumDisplayCopyLook (the look of a copy). Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "foundations/Interval.h"
#include "tessivane/displays/framework/DisplayPane.h"
#include "tessivane/displays/framework/SpectrumPaneAccess.h"
#include "tessivane/displays/framework/SpectrumPanelOpener.h"
#include "tessivane/displays/graph/rules/LabelDataScan.h"
#include "tessivane/ui/MainMenu.h"
#include "tessivane/ui/RestorableResponder.h"

namespace tessivane {

struct DragInfo;

class Chromatogram;
class UndoManager;
class DelayedTaskScheduler;
class SpectrumDisplayAccess;
class SpectrumDisplayCopyLook;
class SpectrumDisplayDrops;
class SpectrumDisplayExports;
class SpectrumDisplayFragments;
class SpectrumDisplayInput;
class SpectrumDisplayIonChromatograms;
class SpectrumDisplayLabels;
class SpectrumDisplayLayers;
class SpectrumDisplayLayout;
class SpectrumDisplayMeasuring;
class SpectrumDisplayOverlays;
class SpectrumDisplayPinch;
class SpectrumDisplayProteinMasses;
class SpectrumDisplayScripts;
class SpectrumDisplayScrolling;
class SpectrumDisplaySelections;
class SpectrumDisplaySheets;
class SpectrumDisplaySums;
class SpectrumDisplayWalking;
class SpectrumDisplayZoomDrags;
class SpectrumDisplayZoomSteps;
class SpectrumSingle;
class Spectrum_DisplayManager;

class Spectrum_Display : public DisplayPane, public RestorableResponder, public SpectrumPaneAccessHolder {
public:
  // scheduler: where the pane's delayed work runs; it must outlive the pane.
  Spectrum_Display(Spectrum_DisplayManager& manager, DelayedTaskScheduler& scheduler);
  ~Spectrum_Display() override;

  Spectrum_DisplayManager& spectrumDisplayManager() const { return manager_; }

  // ---- The roles the pane owns
  SpectrumDisplayLayers& layers() const { return *layers_; }
  SpectrumDisplayLayout& paneLayout() const { return *layout_; }
  SpectrumDisplayInput& input() const { return *input_; }
  SpectrumDisplaySelections& selections() const { return *selections_; }
  SpectrumDisplayLabels& labels() const { return *labels_; }
  SpectrumDisplayOverlays& overlays() const { return *overlays_; }
  SpectrumDisplaySums& sums() const { return *sums_; }
  SpectrumDisplayDrops& drops() const { return *drops_; }
  SpectrumDisplayProteinMasses& proteinMasses() const { return *proteinMasses_; }
  SpectrumDisplayFragments& fragments() const { return *fragments_; }
  SpectrumDisplayIonChromatograms& ionChromatograms() const { return *ionChromatograms_; }
  SpectrumDisplayPinch& pinching() const { return *pinch_; }
  SpectrumDisplayZoomSteps& zoomSteps() const { return *zoomSteps_; }
  SpectrumDisplayExports& exports() const { return *exports_; }
  SpectrumDisplaySheets& sheets() const { return *sheets_; }
  // The selections or labels changed: the window writes its restorable state soon.
  void restorableStateChanged() { invalidateRestorableState(*this); }
  // ---- Drops (SpectrumDisplayDrops here; the subclasses take their own first)
  // Whether the drag offers one of the pane's drop types.
  virtual bool offersDropType(const DragInfo& info) const;
  // The link operation when the drop would be taken, else none.
  virtual std::uint32_t draggingEntered(const DragInfo& info);
  // true when the drop took effect.
  bool performDragOperation(const DragInfo& info) override;
  virtual void concludeDragOperation(const DragInfo& info);

  // ---- Title and information
  void displayTitleOfContent() override;
  // The base pane's rows, then the spectrum pane's twenty, with the keys named as the user presses
  // them.
  std::vector<AssistantEntry> generateAssistantInfoText() override;
  CreationInfo creationInfo() const override;
  std::string_view paneClassName() const override { return "Spectrum_Display"; }
  // The exports write the shown spectrum, proposed under its descriptive name.
  ManagedObject* exportedObject() const override;
  std::string exportedObjectName() const override;
  // The text of the tool tip at a widget position ("displayInfoMessages" off: none).
  virtual QString toolTipAt(QPointF widgetPosition) const;
  // "Displayed:<kind>, name: <name>" with the parts the spectrum has.
  std::string info() const;
  void setBackgroundColor(const QColor& color) override;

  // ---- Restorable state: the selections
  Value::Dictionary encodeRestorableState() const override;
  void restoreState(const Value::Dictionary& state) override;

  // ---- What the pane shows
  void displaySpectrum(SpectrumSingle* spectrum);
  virtual void displayNullSpectrum();
  // Sums the shown spectrum's run from t0 to t1 into a display-only spectrum and shows it as it
  // arrives; when the sum is complete the pane shows focus (start, width; at least 1.0 wide) when
  // given and the linked chromatogram and map panes redraw their markers. A spectrum without run
  // sums nothing. A newer request, another spectrum shown meanwhile, or the pane going, drops the
  // results of an older one.
  virtual void displaySpectrumFromTimeToTime(double t0, double t1, std::optional<Interval> focus);
  // The markers of the linked chromatogram and map panes drawn anew (after a sum).
  virtual void redrawLinkedMarkers();
  // Smooths the shown spectrum with the undo manager of the pane's window.
  void smoothSpectrum();

  // ---- Commands
  static constexpr std::string_view calibrateSpectrumSelector = "calibrateSpectrum:";
  // What the m/z calibration work flow answers along the responder chain.
  static constexpr std::string_view calibrationFlowSelector = "calibrationFlow:";
  void generateContextMenu() override;
  // The pane's own part of its context menu (title, selector sent along the responder chain); the
  // base pane's items follow.
  struct ContextMenuItem {
    const char* title;
    std::string selector;
  };
  void installContextMenu(const std::vector<ContextMenuItem>& items);
  // The commands of the View menu's spectrum submenu: the sheets, smoothing, calibration and
  // centroiding, the panes made of the selections, the protein masses and the exports.
  static const std::vector<MainMenu::ViewCommand>& menuCommands();
  bool respondsToAction(std::string_view selector) const override;
  bool validateAction(std::string_view selector) const override;
  void performAction(std::string_view selector, QObject* sender) override;
  // The topmost overlay first, else the pane (through the outermost pane that holds it).
  void cutPane();
  // Starts the calibration work flow over the pane in the work flow panel.
  void startCalibrationWorkFlow();
  // The work flow panel and the select-and-scale sheet of the pane's window services; nullptr
  // without them, or until the panels registered.
  SpectrumPanelOpener* spectrumPanels() const;
  // Answers the pane while it lives, then nullptr.
  SpectrumPanelOpener::PaneResolver paneResolver();
  void prepareViewForCopyWithUndo(UndoManager& undo) override;


  // ---- The shared sheets (SpectrumDisplaySheets)
  // The pane that shows the spectrum sheet's sum of run: this pane when it is exactly a spectrum
  // pane, else a new spectrum pane in the row below the active pane; nullptr when none was made.
  virtual Spectrum_Display* spectrumSheetTarget(Chromatogram& run);
  // The run of the shown spectrum, or nullptr.
  Chromatogram* chromatogramOfShownSpectrum() const;

  // ---- Script commands (SpectrumDisplayScripts)
  SpectrumDisplayScripts& scripts() const { return *scripts_; }

  // ---- Labels (SpectrumDisplayLabels)
  // What the first number of a label's text means: the m/z here (exactly this class), the time on a
  // chromatogram-spectrum pane.
  virtual SpectrumLabelPane labelPaneKind() const;

  // ---- Measuring
  struct MeasurementValues {
    float deltaX = 0.0F;
    float deltaY = 0.0F;
    float integral = 0.0F;
    float ySum = 0.0F;
  };
  // The values of a rectangle in the curve's view points that the Command drag shows
  // (SpectrumDisplayMeasuring): its width in m/z, its height in intensity, the integral and the sum
  // of intensities over its m/z range.
  virtual MeasurementValues calculateDataValuesFromSelection(const Rect& inSpectrumView) const;
  // ---- What the collection window and its panels ask of the pane (SpectrumDisplayAccess)
  SpectrumPaneAccess& spectrumPaneAccess() const override;
  static constexpr std::string_view overlayViewNib = "OverlayView";

  // ---- Input (SpectrumDisplayInput)
  bool mouseDown(const GestureEvent& press) override;
  // A drag over the curve ended with a selection from x1 to x2 (x1 <= x2, in data). Nothing here.
  virtual void selectionDragEnded(double /*x1*/, double /*x2*/) {}
  // ---- Zoom steps, the pinch and the strip (SpectrumDisplayZoomSteps, SpectrumDisplayPinch): the
  // shown range zoomed in data coordinates, so that axes, labels and points are drawn anew for it
  static constexpr std::string_view shiftXSelector = "shiftX:";
  // The base pane's items, with the scroll slider ("shiftX") after the pane group's own.
  std::optional<TouchBarItem> touchBarMakeItemForIdentifier(const TouchBar& bar, std::string_view identifier) override;
  void zoomXIn(QObject* sender) override;
  void zoomXOut(QObject* sender) override;
  void pinch(PinchPhase phase, double delta, QPointF widgetPosition) override;
  bool pinchesByWheel() const override { return true; }

  // ---- Linked panes shown from the pane: the multiple-ion chromatogram of the selections
  // (SpectrumDisplayIonChromatograms) and the fragment spectrum of the shown spectrum's time
  // (SpectrumDisplayFragments)
  static constexpr std::string_view multipleIonChromatogramSelector = "multipleIonChromatogram:";
  virtual void multipleIonChromatogram();
  virtual void displayCorrespondingFragmentSpectrum();
  // A warning alert as a sheet of the pane's window, application-modal without one.
  void presentWarning(const QString& message, const QString& informative);

protected:
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void keyReleaseEvent(QKeyEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  bool event(QEvent* event) override;
  // A drag the pane takes (offersDropType) handed to its drop handlers; false for every other event
  // and drag, which go on as before.
  bool handlePaneDrag(QEvent* event);


private:
  // The store of the shown objects holds at least one run, so that the run dialogs have one to offer.
  bool storeHoldsAChromatogram() const;

  Spectrum_DisplayManager& manager_;
  bool restoredFromWindow_ = false;
  std::unique_ptr<SpectrumDisplayLayers> layers_;
  std::unique_ptr<SpectrumDisplaySelections> selections_;
  std::unique_ptr<SpectrumDisplayLabels> labels_;
  std::unique_ptr<SpectrumDisplayOverlays> overlays_;
  std::unique_ptr<SpectrumDisplayMeasuring> measuring_;
  std::unique_ptr<SpectrumDisplaySums> sums_;
  std::unique_ptr<SpectrumDisplayDrops> drops_;
  std::unique_ptr<SpectrumDisplayProteinMasses> proteinMasses_;
  std::unique_ptr<SpectrumDisplayFragments> fragments_;
  std::unique_ptr<SpectrumDisplayIonChromatograms> ionChromatograms_;
  std::unique_ptr<SpectrumDisplayScrolling> scrolling_;
  std::unique_ptr<SpectrumDisplayPinch> pinch_;
  std::unique_ptr<SpectrumDisplayZoomSteps> zoomSteps_;
  std::unique_ptr<SpectrumDisplayZoomDrags> zoomDrags_;
  std::unique_ptr<SpectrumDisplayWalking> walking_;
  std::unique_ptr<SpectrumDisplayExports> exports_;
  std::unique_ptr<SpectrumDisplaySheets> sheets_;
  std::unique_ptr<SpectrumDisplayAccess> access_;
  std::unique_ptr<SpectrumDisplayScripts> scripts_;
  std::unique_ptr<SpectrumDisplayCopyLook> copyLook_;
  std::unique_ptr<SpectrumDisplayLayout> layout_;
  // Last: its actions hold the roles above.
  std::unique_ptr<SpectrumDisplayInput> input_;
};

}  // namespace tessivane
