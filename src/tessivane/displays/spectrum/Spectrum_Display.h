// Spectrum_Display - the pane of a spectrum in a data collection window. It owns no spectrum data:
// it stacks the manager's layers with three of its own as sibling transparent widgets, from the
// bottom: the selection layer, the curve (the manager's graph view, master of the data-to-view
// transform), the x axis, the y axis, the info layer (labels and link markers), the title line
// and the front layer over the whole pane. The layers are placed by rules/SpectrumPaneLayout for
// the pane's size: the y axis down the left edge, the x axis along the bottom, the title line at
// the top and the curve between them; a curve narrower or lower than 5 points keeps its range.
//
// A resize places the layers at once and hides the info layer; once resizing has rested for
// resizeRestSeconds the labels and the x axis are drawn once. The selections go with the window's
// restorable state under "selectionViewDrawElements". Entering a window, the pane gives its view
// entity the manager's data collection 0.5 s later.
//
// What the pane shows changes through it as well: another spectrum, the run's placeholder, and a
// spectrum summed over a time range in the background under a tinted front layer (an acquired
// spectrum is never overwritten by a sum: the pane first shows a new display-only spectrum of the
// run); only the newest request's results are shown.
//
// Input: a press that no pane control takes goes by region (x axis, y axis, curve), modifier keys
// and click count to one action method; the wheel over the curve of a pane that is not magnified
// goes to the curve's wheel action; the arrows step through the run's spectra (held, they walk the
// marker in the linked chromatogram or map pane and show the spectrum reached at the release), or
// with Option or Control slide or shift the shown range; a pinch scales the curve while it lasts
// and draws the range it came to at its end, after pushing the former onto the view history. The
// zoom steps and the strip's scroll slider also zoom and move in data. In the curve a drag selects (Shift adds, a long click clears,
// anything within 0.3 s leaves the selections), an Option drag zooms, a double click goes back
// through the view history and a Command drag measures; along the axes drags zoom one axis and
// double clicks fit or reset it. Drags are gestures that draw their feedback into the front layer
// (the bands into the selection layer); subclasses replace single actions.
//
// Overlays lie over the curve in views of their own that follow its coordinates; the movable one
// lies on top in a draggable Overlay. The pull-down at the top right chooses it ("None" resets
// it) and the slider at the bottom right sets its opacity; both are made with the first overlay,
// go with the last and show while the pointer is over them.
//
// Files: layers, layout, title, tool tips, state and lifecycle here; SpectrumDisplayInput.cpp the
// routing of input and the arrow actions; SpectrumDisplayActions.cpp the drags and double clicks;
// SpectrumDisplayMeasuring.cpp the measuring; SpectrumDisplayScrolling.cpp the wheel;
// SpectrumDisplaySelections.cpp the selections and the panes made of them;
// SpectrumDisplayCommands.cpp the context menu, the commands and the script commands;
// SpectrumDisplayLabels.cpp the movable labels of peaks and free text (graph/SpectrumLabel);
// SpectrumDisplayShownSpectrum.cpp what the pane shows, the summed spectrum with its tint and
// smoothing; SpectrumDisplayOverlays.cpp the overlays' views and controls;
// Spectrum_DisplayZoomSteps.cpp the zoom steps, the pinch and the strip's items;
// SpectrumDisplayIonChromatograms.cpp the multiple-ion chromatograms. Main thread only.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <QtCore/QPointer>
#include <QtWidgets/QSlider>
#include <QtWidgets/QToolButton>
#include <QtGui/QTransform>

#include "foundations/Interval.h"
#include "platform/observe/Subscription.h"
#include "platform/store/ManagedObjectID.h"
#include "stored/extraction/ExtractionDisplayBlocks.h"
#include "tessivane/displays/framework/DisplayPane.h"
#include "tessivane/displays/framework/SpectrumPaneAccess.h"
#include "tessivane/displays/framework/SpectrumPanelOpener.h"
#include "tessivane/displays/framework/rules/WheelPan.h"
#include "tessivane/displays/graph/LabelHost.h"
#include "tessivane/displays/graph/rules/LabelRecord.h"
#include "tessivane/displays/spectrum/rules/SpectrumInputDispatch.h"
#include "tessivane/displays/spectrum/rules/SpectrumPaneLayout.h"
#include "tessivane/ui/MainMenu.h"
#include "tessivane/ui/ModifierMap.h"
#include "tessivane/ui/RestorableResponder.h"

class QDialog;

namespace tessivane {

struct DragInfo;

class Chromatogram;
class DrawElement;
class UndoManager;
class DelayedTaskScheduler;
class Gesture;
class Link;
class ManagedObjectContext;
class Operation;
class SpectrumAdding;
class SpectrumSingle;
class SpectrumGraph_DisplayManager;
class SpectrumLabel;
class Spectrum_DisplayManager;

class Spectrum_Display : public DisplayPane, public RestorableResponder, public SpectrumPaneAccess, public LabelHost {
public:
  static constexpr std::string_view selectionViewDrawElementsKey = "selectionViewDrawElements";
  // How long resizing must rest before the labels are drawn again.
  static constexpr double resizeRestSeconds = 0.2;
  // How long after entering a window the view entity is given its data collection.
  static constexpr double dataCollectionDelaySeconds = 0.5;

  // The start of a sum of the run's spectra from t1 to t2: the display block gets the points (on the
  // main queue), completion runs on the main queue after the work; the answer can be cancelled.
  using SpectrumSummer = std::function<std::shared_ptr<SpectrumAdding>(
      Chromatogram& run, double t1, double t2, SpectrumDisplayBlock displayBlock, std::shared_ptr<Operation> completion)>;

  // scheduler: where the pane's delayed work runs; it must outlive the pane.
  Spectrum_Display(Spectrum_DisplayManager& manager, DelayedTaskScheduler& scheduler);
  ~Spectrum_Display() override;

  // ---- Layers
  DrawContainer* viewOfSpectrum() const;
  DrawContainer* viewOfXAxis() const;
  DrawContainer* viewOfYAxis() const;
  DrawContainer* viewOfSpectrumInfo() const;
  DrawContainer* viewOfSpectrumSelection() const { return selectionView_; }
  DrawContainer* viewOfFrontSelection() const { return frontView_; }
  DrawContainer* viewOfInfoText() const { return infoTextView_; }
  Spectrum_DisplayManager& spectrumDisplayManager() const { return manager_; }
  // A sequence pane's linker ("LabelFragmentIons"), dragged from inside the application only, is
  // accepted while it offers copy or link; its drop links the sequence pane to this one both ways
  // ("SequenceLink"), so that its selected ions are labelled here.
  bool acceptsSequenceDrag(const DragInfo& info) const;
  bool performSequenceDrop(const DragInfo& info);

  // ---- Drops (SpectrumDisplayDrops.cpp)
  // Whether the drag offers one of the pane's drop types; the subclasses take their own.
  virtual bool offersDropType(const DragInfo& info) const;
  // The link operation when the drop would be taken, else none; the info popover says what it does.
  virtual std::uint32_t draggingEntered(const DragInfo& info);
  // Links the dragged pane, or sets the references, norm protein or markers of the shown spectrum's
  // run; true when it took effect.
  bool performDragOperation(const DragInfo& info) override;
  // After a spectrum or sequence pane's drag: the cursors of this pane and the source are reset.
  virtual void concludeDragOperation(const DragInfo& info);
  // The curve, both axes and a movable overlay zoomed to bounds (m/z and intensity).
  void scaleSpectrumViewsToDataBounds(const Rect& bounds);

  // ---- Regions (pane coordinates, y up), as the last layout left them
  const Rect& spectrumDisplayRegion() const { return spectrumRegion_; }
  const Rect& xAxisDisplayRegion() const { return xAxisRegion_; }
  const Rect& yAxisDisplayRegion() const { return yAxisRegion_; }

  // ---- Layout
  // Places the layers for the pane's size, fits the curve to the displayed range (not while it is
  // collapsed) and brings the axes and the info layer along.
  void layoutSpectrumPane();
  bool isResizing() const { return resizing_; }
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

  // ---- What the pane shows (SpectrumDisplayShownSpectrum.cpp)
  void displaySpectrum(SpectrumSingle* spectrum);
  virtual void displayNullSpectrum();
  // Sums the shown spectrum's run from t0 to t1 into a display-only spectrum and shows it as it
  // arrives; when the sum is complete the pane shows focus (start, width; at least 1.0 wide) when
  // given and the linked chromatogram and map panes redraw their markers. A spectrum without run
  // sums nothing. A newer request, another spectrum shown meanwhile, or the pane going, drops the
  // results of an older one.
  virtual void displaySpectrumFromTimeToTime(double t0, double t1, std::optional<Interval> focus);
  bool isSumming() const { return sumInFlight_; }
  // How sums are started; the run's summing by default. Tests put their own.
  void setSpectrumSummer(SpectrumSummer summer) { summer_ = std::move(summer); }
  // Smooths the shown spectrum with the undo manager of the pane's window.
  void smoothSpectrum();

  // ---- Selections (SpectrumDisplaySelections.cpp): bands in the selection layer, newest first,
  // each over an m/z range and -2 to +2 times the spectrum's largest intensity magnitude (at least 1)
  void addSelectionFromXToX(double x1, double x2);
  void setSelectionFromXToX(double x1, double x2) override;
  void removeAllSelections();
  void selectAll();
  // (lowest m/z, width in m/z) of each selection, newest first.
  std::vector<Interval> getSelectionRanges() const;
  // With exactly one selection: a new spectrum pane of its range in the row below, the selections
  // emptied; with more an alert says so and nothing changes; with none nothing happens.
  void createSubviewFromSelection();
  // The manager of a pane showing the shown spectrum's points from a to b (a new display-only
  // spectrum), or nullptr when none could be made (logged).
  std::shared_ptr<Spectrum_DisplayManager> generateSubviewFromXToX(double a, double b);
  // A data table pane of the selected points (newest selection first) left of the pane; the
  // selections stay.
  void createDataDisplayFromSelection();

  // ---- Commands (SpectrumDisplayCommands.cpp)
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
  // The work flow panel and the select-and-scale sheet; nullptr until the panels registered.
  static SpectrumPanelOpener* spectrumPanels();
  // Answers the pane while it lives, then nullptr.
  SpectrumPanelOpener::PaneResolver paneResolver();
  void prepareViewForCopyWithUndo(UndoManager& undo) override;
  void exportChromatogramMZMLFile();

  // ---- Protein masses (SpectrumDisplayProteinMasses.cpp)
  // The ions of the selected ranges, in the order of the selections: each range's highest drawn
  // point, else the drawn point closest to its middle (none where that is the zero point).
  std::vector<XYPoint> ionsOfSelections() const;
  // Projects the protein masses of the charge series among the selected ions (at least two ranges of
  // two different peaks, else an alert says so); the selections go in every case.
  void calculateProteinMass();
  void deleteProjectedProteinMasses();
  // The sheet of a typed mass to project.
  void defineProjectedProteinMass();
  // The shown spectrum's run forgets its normalisation protein.
  void resetNormProtein();
  // The sheet of the mass range of a protein spectrum from the one selected range (none or several:
  // an alert); its OK rebuilds the protein spectrum in a new pane below.
  void defineProteinMassReconstruction();
  // Cancels the running reconstruction of the shown trace.
  void stopReconstruction();

  // ---- Exports and centroiding (SpectrumDisplayExports.cpp)
  // The MGF list of the fragment spectra of the shown spectrum's run, the spectrum as text, its models
  // as a spectrum description file, each after a save panel.
  void exportMascotMGFFile();
  void saveSpectrum();
  void saveSpectrumModel();
  // The models of the spectrum shown now into file: its run's MS1 and fragment models, or its own.
  bool saveSpectrumModelTo(const std::filesystem::path& file);
  // Centroids the shown spectrum into a new stored spectrum (see centroidedCopyOfSpectrum) opened in a
  // pane right of this one. An already centroided spectrum is told so; a failed centroiding is
  // presented as error 99; a spectrum without centroids gives nothing; a failed save takes the new
  // spectrum and its file back and is told.
  void centroidSpectrum();
  // How the centroided spectrum's context is saved; the context's own save by default.
  using ContextSave = std::function<Expected<void>(ManagedObjectContext& context)>;
  void setContextSave(ContextSave save) { contextSave_ = std::move(save); }

  // ---- The shared sheets (SpectrumDisplaySheets.cpp)
  // The chromatogram sheet, in its fragment form for a run with parallel fragmentation; a spectrum
  // of no run (or, for the fragment form, of a run without it) gets alert B1 instead.
  void displayChromatogramPanel(bool fragment);
  // The spectrum sheet; a spectrum of no run or of a run without MS1 spectra gets alert B2 instead.
  void displaySpectrumPanel();
  void zoomPanel();
  void selectScalePanel();
  // Shows the x range typed into the zoom sheet (blank fields: the shown range's ends, in the order
  // typed), and its y range when both y fields are filled; a field that is no number changes nothing.
  void zoomSpectrumFromPanel(const QDialog& sheet);
  // Sums run's MS1 spectra over the time range typed into the spectrum sheet (blank start: the first
  // spectrum; blank end: 1.8 spacings later; clamped to the run). A run without MS1 spectra leaves
  // the pane as it is and gets alert B2.
  void displaySpectrumFromPanelWithChromatogram(Chromatogram* run, const QDialog& sheet);
  // Shows the chromatogram sheet's choice (its return code, the fragment form or not) of run for the
  // pane that asked: the chromatogram panes set it when they are registered.
  using ChromatogramSheetResult = std::function<void(Spectrum_Display& requester, Chromatogram& run, int returnCode,
                                                     bool fragment, const QDialog& sheet)>;
  static void setChromatogramSheetResult(ChromatogramSheetResult result);
  // The run of the shown spectrum, or nullptr.
  Chromatogram* chromatogramOfShownSpectrum() const;

  // ---- Script commands (SpectrumDisplayCommands.cpp), arguments as the script interface evaluates
  // them: "xRange" a record {"location", "length"} (addSelection also a list of them)
  // The URI of the shown spectrum; empty without one.
  std::string dataObject() const;
  // Shows location to location + length, or the whole spectrum when a field is missing.
  void displayRange(const Value::Dictionary& arguments);
  // Adds a selection for each record with both fields; the others are skipped (logged).
  void addSelection(const Value::Dictionary& arguments);
  void removeSelections() { removeAllSelections(); }

  // ---- Labels (SpectrumDisplayLabels.cpp): SpectrumLabel children of the pane over the info layer
  // One label at the highest point of each selected range that has points (its m/z, and with
  // "ManualYLabeling" "(m/z; intensity)"), anchored on the magnified curve; the selections go.
  void labelSelectedPeaks();
  // A label of text at x, three quarters up the displayed intensities; nothing for an empty text.
  void addTextLabel(const std::string& text, double x);
  void removeAllLabels();
  std::vector<SpectrumLabel*> labels() const;
  LabelRecords collectLabels() const;
  // Labels for the records, each on the pane's background, placed and following the curve.
  void insertLabels(const LabelRecords& records);
  // Places every label again (after a layout).
  void moveLabelsToLocations();
  // The script commands: "xRange" a record or a list of them; "info" and "xPosition".
  void addLabel(const Value::Dictionary& arguments);
  void addTextLabel(const Value::Dictionary& arguments);
  void removeLabels() { removeAllLabels(); }
  // What the labels ask of their pane.
  const void* labelCoordinateMaster() const override;
  QTransform labelDataToViewTransformation() const override;
  DrawContainer* labelPlacementLayer() const override;
  Rect labelDataRange() const override;
  LabelDataPoint labelDataPointOfText(std::string_view text) const override;
  void labelsChanged() override;
  // What the first number of a label's text means: the m/z here (exactly this class), the time on a
  // chromatogram-spectrum pane.
  virtual SpectrumLabelPane labelPaneKind() const;

  // ---- Measuring (SpectrumDisplayMeasuring.cpp)
  struct MeasurementValues {
    float deltaX = 0.0F;
    float deltaY = 0.0F;
    float integral = 0.0F;
    float ySum = 0.0F;
  };
  // The values of a rectangle in the curve's view points: its width in m/z, its height in
  // intensity, the integral and the sum of intensities over its m/z range.
  virtual MeasurementValues calculateDataValuesFromSelection(const Rect& inSpectrumView) const;
  // ---- What the collection window asks of the pane (SpectrumDisplayAccess.cpp)
  Rect displayedDataBounds() const override;
  double spectrumStartX() const override;
  double spectrumEndX() const override;
  double xUncertaintyAtX(double x) const override;
  double drawingWidth() const override;
  bool showsChromatogramTrace() const override;
  RepresentedObject shownSpectrum() const override;
  // The slider's moves: the displayed width kept around centre, or width around the centre of the
  // one selection (else of the displayed range), drawn with room for the labels.
  void shiftX(double centre, bool released) override;
  void scaleX(double width, bool released) override;
  // A curve of spectrum laid over the pane's, following its displayed range; scaled against it (and
  // opaque) when a factor is given. Nothing for a spectrum that is gone.
  static constexpr std::string_view overlayViewNib = "OverlayView";
  void addOverlayWithSpectrum(const RepresentedObject& spectrum, std::optional<double> dynamicScaleFactor) override;
  // What the calibration work flow and the select-and-scale sheet ask: the selections oldest first,
  // each from -2 to +2 times the band height; the shown range, magnifiers and points of the curve.
  std::vector<Rect> selectionDataBounds() const override;
  void drawSpectrumFromXToX(double x1, double x2, bool consideringLabels) override;
  void redrawSpectrum() override;
  std::vector<Rect> magnifiers() const override;
  void setMagnifiers(std::vector<Rect> magnifiers) override;
  XYPoint highestDrawnPointBetween(double x1, double x2) const override;
  double weightedAverageBetween(double x1, double x2) const override;
  std::vector<XYPoint> yExtremaBetween(double x1, double x2) const override;
  std::shared_ptr<const SpectrumModel> spectrumModel() const override;
  // Stores model where the shown spectrum's model comes from (its run's, else its own) and decodes
  // its points again under it.
  void saveChangedSpectrumModel(std::shared_ptr<const SpectrumModel> model) override;
  QWidget* paneWindow() const override;
  UndoManager* windowUndoManager() const override;

  // ---- Overlays (SpectrumDisplayOverlays.cpp)
  static constexpr const char* setTopOverlayTitle = "Set Top Overlay";
  static constexpr const char* noOverlayTitle = "None";
  static constexpr const char* untitledOverlayTitle = "Spectrum";
  static constexpr int transparencySteps = 1000;
  // Takes every overlay out, with undo on the collection's undo manager.
  void removeAllOverlays();
  // The overlay's view over the curve and its item in the pull-down (the controls made with the
  // first), or both taken out.
  void addViewOfOverlay(SpectrumGraph_DisplayManager& overlay);
  void removeViewOfOverlay(SpectrumGraph_DisplayManager& overlay);
  // Gives the overlay a draggable Overlay view (movable) or a plain container, in the same place.
  void exchangeViewOfOverlay(SpectrumGraph_DisplayManager& overlay, bool movable);
  // The slider follows the movable overlay's opacity, or rests without one.
  void movableOverlayChanged();
  QToolButton* overlayPopUpButton() const { return overlayPopUpButton_; }
  QSlider* overlayTransparencySlider() const { return overlayTransparencySlider_; }
  // Over the controls' area the controls show; elsewhere they hide.
  void setPointerOverOverlayControls(bool over);

  // ---- Input (SpectrumDisplayInput.cpp)
  bool mouseDown(const GestureEvent& press) override;
  void actionMouseDownInXAxisRegion(const GestureEvent& press);
  void actionMouseDownInYAxisRegion(const GestureEvent& press);
  virtual void actionMouseDownInSpectrumRegion(const GestureEvent& press);
  // A change of the modifier keys with the pointer at widgetPosition.
  virtual void flagsChanged(LogicalModifiers modifiers, QPointF widgetPosition);
  // The arrow actions.
  virtual void actionForRightArrowFunctionKey(const GestureEvent& press);
  virtual void actionForLeftArrowFunctionKey(const GestureEvent& press);
  virtual void actionForAltRightArrowFunctionKey();
  virtual void actionForAltLeftArrowFunctionKey();
  virtual void actionForControlRightArrowFunctionKey();
  virtual void actionForControlLeftArrowFunctionKey();
  // ---- Zoom steps, the pinch and the strip (Spectrum_DisplayZoomSteps.cpp): the shown range
  // zoomed in data coordinates, so that axes, labels and points are drawn anew for it
  static constexpr std::string_view shiftXSelector = "shiftX:";
  // The base pane's items, with the scroll slider ("shiftX") after the pane group's own.
  std::optional<TouchBarItem> touchBarMakeItemForIdentifier(const TouchBar& bar, std::string_view identifier) override;
  // In: the middle 70 % of the shown range, no narrower than twice the x uncertainty at the
  // spectrum's end. Out: 0.2143 of the width more on each side, within the spectrum. Both place the
  // labels and leave the view history alone; nothing without a spectrum.
  void zoomXIn(QObject* sender) override;
  void zoomXOut(QObject* sender) override;
  // The scroll slider's range (the spectrum's x range) and value (the middle of the shown range),
  // read once as the item is made; unchanged without a spectrum.
  void configureShiftSlider(TouchBarItem& slider) const;
  // The strip's scroll slider moved: the shown range centred on its value. Released, the slider is
  // aimed at the pane grid's set-up of its own spectrum slider.
  void shiftXFromStripSlider(QObject* sender);
  void pinch(PinchPhase phase, double delta, QPointF widgetPosition) override;
  bool pinchesByWheel() const override { return true; }
  // The pinch, magnification being its total so far (0: unchanged). While it lasts the curve and the
  // layers that follow it are only scaled in x about the fingers; when it ends having changed the
  // size, the shown range goes onto the view history and the range the scaled bounds showed is drawn.
  void handleMagnification(PinchPhase phase, double magnification, QPointF widgetPosition);
  // The bounds of the curve's view during a pinch; none outside one.
  std::optional<Rect> pinchBounds() const;

  // ---- Multiple-ion chromatograms (SpectrumDisplayIonChromatograms.cpp)
  static constexpr std::string_view multipleIonChromatogramSelector = "multipleIonChromatogram:";
  static constexpr const char* noSelectionsMessage = "No selections in spectrum found";
  static constexpr const char* noSelectionsInformation =
      "Multiple ion chromatograms are constructed from several m/z ranges. These ranges can be chosen by pressing the "
      "shift-key when selecting regions.";
  // The chromatogram of all selected m/z ranges together in the linked "IonChromatogram" pane, made
  // right of the first pane of the first row when there is none. No selections: an alert.
  virtual void multipleIonChromatogram();

  // ---- Fragment spectra and chromatograms from a click (SpectrumDisplayFragments.cpp)
  // The fragment spectrum of the shown spectrum's time, for a spectrum of a run with parallel
  // fragmentation, in the pane linked "FragSpec" (made above this one when missing).
  virtual void displayCorrespondingFragmentSpectrum();
  // The fragment spectrum, nearest the shown spectrum's time, of the precursor closest to the
  // highest point of the one selected range; an alert when not exactly one range with points is
  // selected or no precursor is found.
  void displayFragmentSpectrumForSelectedPrecursor();
  // The extracted ion chromatogram of fromX to toX around the shown spectrum's time in the pane
  // linked "ChromSpec" (made above this one when missing); nothing for a spectrum of no run.
  void displayChromatogramOfMzRange(double fromX, double toX);
  // The m/z range (start, width) of a rectangle of the front layer's view coordinates.
  Interval dataRangeOfFrontViewRect(const Rect& frontViewRect) const;

protected:
  // The m/z ranges of the selected regions whose drawing is a path, in the selection layer's order;
  // none when the layer holds something that is no drawn primitive or checks (the subclass's own,
  // run before anything is said) fail. No selections: the alert, and none.
  std::optional<std::vector<Interval>> ionChromatogramRanges(const std::function<bool()>& checks);
  // A warning alert as a sheet of the pane's window, application-modal without one.
  void presentWarning(const QString& message, const QString& informative);

  // The actions a press starts. Those that follow the mouse answer the gesture that tracks it over
  // the region until the release; nothing when the action is over at once. Empty here.
  virtual std::unique_ptr<Gesture> actionMouseDownInXAxisRegion_(const GestureEvent& press);
  virtual void actionMouseDownInXAxisRegion_DoubleClick(const GestureEvent& press);
  virtual std::unique_ptr<Gesture> actionMouseDownInYAxisRegion_(const GestureEvent& press);
  virtual void actionMouseDownInYAxisRegion_DoubleClick(const GestureEvent& press);
  virtual void actionMouseDownInYAxisRegion_AltDoubleClick(const GestureEvent& press);
  virtual std::unique_ptr<Gesture> actionMouseDownInSpectrumRegion_(const GestureEvent& press);
  virtual void actionMouseDownInSpectrumRegion_DoubleClick(const GestureEvent& press);
  virtual std::unique_ptr<Gesture> actionMouseDownInSpectrumRegion_Alt(const GestureEvent& press);
  virtual std::unique_ptr<Gesture> actionMouseDownInSpectrumRegion_Cmd(const GestureEvent& press);
  virtual std::unique_ptr<Gesture> actionMouseDownInSpectrumRegion_AltCmd(const GestureEvent& press);
  virtual void actionMouseDownInSpectrumRegion_AltCmdShift(const GestureEvent& press);
  // A drag over the curve ended with a selection from x1 to x2 (x1 <= x2, in data). Nothing here.
  virtual void selectionDragEnded(double /*x1*/, double /*x2*/) {}
  // The wheel over the curve of a pane that is not magnified: the drawings slide while it turns, the
  // range they slid to is drawn once it rests (SpectrumDisplayScrolling.cpp).
  virtual void actionScrollWheelInSpectrumRegion(QPointF deltaInPoints, LogicalModifiers modifiers);

  // The pane that shows the spectrum sheet's sum of run: this pane when it is exactly a spectrum
  // pane, else a new spectrum pane in the row below the active pane; nullptr when none was made.
  virtual Spectrum_Display* spectrumSheetTarget(Chromatogram& run);
  Spectrum_Display* insertSpectrumPaneBelowActivePane(SpectrumSingle* placeholder);

  // ---- Sums (SpectrumDisplayShownSpectrum.cpp)
  // Starts a sum: display gets the points, completion runs after them (both on the main queue); the
  // answer can be cancelled, none when the sum ran at once or did not start.
  using SumStarter = std::function<std::shared_ptr<Operation>(SpectrumDisplayBlock display, std::shared_ptr<Operation> completion)>;
  // The spectrum of entity a sum of run goes into: the shown one when it is a display-only spectrum
  // of that entity; an acquired spectrum is kept as it is and a new display-only spectrum of the run
  // is shown instead. nullptr, presented, when none could be made.
  SpectrumSingle* containerForSum(Chromatogram& run, std::string_view entity);
  // Tints the front layer, shows the title of container (the shown spectrum) and starts the sum,
  // whose points go into container; at its end the tint goes, focus is shown and the linked markers
  // are redrawn. A newer request, another spectrum shown meanwhile, or the pane going, drops it.
  void startSum(SpectrumSingle& container, const SumStarter& start, std::optional<Interval> focus);
  // The markers of the linked chromatogram and map panes drawn anew (after a sum).
  virtual void redrawLinkedMarkers();
  void trackIn(std::unique_ptr<Gesture> gesture, const GestureEvent& press, const Rect& paneRegion);
  Rect wholePane() const { return Rect{0.0, 0.0, static_cast<double>(width()), static_cast<double>(height())}; }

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

  // A point of the pane's widget in the pane's coordinates (y up).
  Point panePointOf(QPointF widgetPosition) const;
  // A point of the pane's widget in container's view coordinates.
  Point viewPointIn(const DrawContainer& container, QPointF widgetPosition) const;
  // A rectangle of one layer's view coordinates in another's.
  Rect convertRect(const Rect& rect, const DrawContainer& from, const DrawContainer& to) const;

private:
  // A drag over an axis region: the band between the press and the pointer follows it; a release
  // later than a click commits the band.
  using AxisBand = std::function<Rect(const Spectrum_Display& pane, Point anchor, Point at)>;
  using AxisBandCommit = std::function<void(Spectrum_Display& pane, const Rect& band)>;
  std::unique_ptr<Gesture> axisDragGesture(const GestureEvent& press, AxisBand bandBetween, AxisBandCommit commit);
  void stackLayers();
  void placeLayers(const SpectrumPaneLayout::Frames& frames);
  void fitCurve(const SpectrumPaneLayout::Frames& frames);
  void followCurve(const SpectrumPaneLayout::Frames& frames);
  QRect widgetRectOf(const Rect& paneRect) const;
  Rect widgetRegion(const Rect& paneRegion) const;
  void beginLiveResize();
  void endLiveResize();
  void scheduleResizeRestCheck();
  void scheduleDataCollection();
  void keyDown(QKeyEvent& event);
  void walkSpectra(bool forward, const GestureEvent& press);
  void moveShownRange(double fraction, bool toTheRight);
  void showSummedPoints(std::uint64_t generation, const std::string& name, const std::vector<double>& mzValues,
                        const std::vector<double>& intensities);
  void finishSum(std::uint64_t generation, std::optional<Interval> focus);
  void abandonSum();
  void setFrontTint(bool tinted);
  double selectionBandHalfHeight() const;
  std::shared_ptr<DrawElement> selectionBand(double x1, double x2, double halfHeight) const;
  void selectionsChanged(const Rect& viewArea);
  void pushShownRange();
  std::vector<DrawContainer*> scrolledLayers() const;
  void slideScrolledLayers(Point slide);
  void wheelScrollTick();
  void scheduleWheelScrollTick();

  Spectrum_DisplayManager& manager_;
  DelayedTaskScheduler& scheduler_;
  QPointer<DrawContainer> selectionView_;
  QPointer<DrawContainer> infoTextView_;
  QPointer<DrawContainer> frontView_;
  Rect spectrumRegion_;
  Rect xAxisRegion_;
  Rect yAxisRegion_;
  bool resizing_ = false;
  std::uint64_t resizeGeneration_ = 0;
  SpectrumSummer summer_;
  std::shared_ptr<Operation> runningSum_;
  std::uint64_t sumGeneration_ = 0;
  std::optional<ManagedObjectID> sumContainer_;
  bool sumInFlight_ = false;
  // A pinch under way: the curve's size, the fingers' x in it, and each scaled layer with its
  // transform at the start.
  struct Pinch {
    double width = 0.0;
    double height = 0.0;
    double x0 = 0.0;
    std::vector<std::pair<QPointer<DrawContainer>, QTransform>> layers;
  };
  std::optional<Pinch> pinch_;
  double pinchMagnification_ = 0.0;
  void beginPinch(QPointF widgetPosition);
  void scalePinchedLayers(double magnification, QPointF widgetPosition);
  void restorePinchedLayers();
  void endPinch(double magnification);
  bool restoredFromWindow_ = false;
  // While the wheel turns: the scroll, and each sliding layer with its transform at the start.
  std::optional<WheelPan> wheelScroll_;
  std::vector<std::pair<QPointer<DrawContainer>, QTransform>> wheelScrolledLayers_;
  std::uint64_t wheelScrollGeneration_ = 0;
  void attachViewOfOverlay(SpectrumGraph_DisplayManager& overlay);
  void detachViewOfOverlay(SpectrumGraph_DisplayManager& overlay);
  void overlayControlsHover(QPointF widgetPosition);
  void setupOverlayControlElements();
  void removeOverlayControlElements();
  void placeOverlayViewsAndControls();
  QPointer<QToolButton> overlayPopUpButton_;
  QPointer<QSlider> overlayTransparencySlider_;
  Subscription movableAlphaObservation_;
  ContextSave contextSave_;
  bool pointerOverOverlayControls_ = false;
};

}  // namespace tessivane
