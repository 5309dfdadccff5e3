/*
 * Assembles the spectrum pane out of role objects and routes to them what Qt, the menus, the touch
 * bar and other panes ask for. The constructor makes the layers first, then the roles that draw
 * into them or lean on one another, and last the input, whose callbacks refer to the roles.
 * Commands travel as selector strings: menu items carry them, validateAction weighs them against
 * facts about the pane, and performAction picks the role or falls back to the base class. What is
 * shown lives in the manager, so display methods change the manager first and then redraw the
 * title from it.
 */
#include "tessivane/displays/spectrum/Spectrum_Display.h"

#include <QtCore/QPointer>
#include <QtGui/QHelpEvent>
#include <QtGui/QKeyEvent>
#include <QtGui/QMouseEvent>
#include <QtGui/QResizeEvent>
#include <QtGui/QWheelEvent>
#include <QtWidgets/QApplication>
#include <QtWidgets/QMenu>
#include <QtWidgets/QToolTip>
#include <cmath>
#include <typeinfo>
#include <utility>

#include "foundations/ProcessReportSink.h"
#include "platform/core/Log.h"
#include "platform/core/UndoManager.h"
#include "platform/ops/Operation.h"
#include "platform/settings/UserDefaults.h"
#include "platform/store/FetchRequest.h"
#include "platform/store/ManagedObjectContext.h"
#include "stored/Chromatogram.h"
#include "stored/Spectrum.h"
#include "stored/SpectrumSingle.h"
#include "stored/SpectrumView.h"
#include "stored/runs/ChromatogramDerivedTraces.h"
#include "tessivane/application/DelayedTaskScheduler.h"
#include "tessivane/displays/LogCategory.h"
#include "tessivane/displays/framework/Gesture.h"
#include "tessivane/displays/framework/GestureTracker.h"
#include "tessivane/displays/framework/Link.h"
#include "tessivane/displays/framework/PaneDropRouting.h"
#include "tessivane/displays/framework/PaneEnvironment.h"
#include "tessivane/displays/framework/PaneGridHost.h"
#include "tessivane/displays/framework/PaneModifierKeys.h"
#include "tessivane/displays/framework/SpectrumPanelOpener.h"
#include "tessivane/displays/framework/StoredObjectURI.h"
#include "tessivane/displays/framework/WindowServices.h"
#include "tessivane/displays/framework/rules/LinkKinds.h"
#include "tessivane/displays/graph/SpectrumLabel.h"
#include "tessivane/displays/spectrum/LinkedMarkerDrawer.h"
#include "tessivane/displays/spectrum/SpectrumDisplayAccess.h"
#include "tessivane/displays/spectrum/SpectrumDisplayCopyLook.h"
#include "tessivane/displays/spectrum/SpectrumDisplayDrops.h"
#include "tessivane/displays/spectrum/SpectrumDisplayExports.h"
#include "tessivane/displays/spectrum/SpectrumDisplayFragments.h"
#include "tessivane/displays/spectrum/SpectrumDisplayInput.h"
#include "tessivane/displays/spectrum/SpectrumDisplayIonChromatograms.h"
#include "tessivane/displays/spectrum/SpectrumDisplayLabels.h"
#include "tessivane/displays/spectrum/SpectrumDisplayLayers.h"
#include "tessivane/displays/spectrum/SpectrumDisplayLayout.h"
#include "tessivane/displays/spectrum/SpectrumDisplayMeasuring.h"
#include "tessivane/displays/spectrum/SpectrumDisplayOverlays.h"
#include "tessivane/displays/spectrum/SpectrumDisplayPinch.h"
#include "tessivane/displays/spectrum/SpectrumDisplayProteinMasses.h"
#include "tessivane/displays/spectrum/SpectrumDisplayScripts.h"
#include "tessivane/displays/spectrum/SpectrumDisplayScrolling.h"
#include "tessivane/displays/spectrum/SpectrumDisplaySelections.h"
#include "tessivane/displays/spectrum/SpectrumDisplaySheets.h"
#include "tessivane/displays/spectrum/SpectrumDisplaySums.h"
#include "tessivane/displays/spectrum/SpectrumDisplayWalking.h"
#include "tessivane/displays/spectrum/SpectrumDisplayZoomDrags.h"
#include "tessivane/displays/spectrum/SpectrumDisplayZoomSteps.h"
#include "tessivane/displays/spectrum/SpectrumGraph_DisplayManager.h"
#include "tessivane/displays/spectrum/SpectrumInfo_DisplayManager.h"
#include "tessivane/displays/spectrum/SpectrumPanePoints.h"
#include "tessivane/displays/spectrum/Spectrum_DisplayManager.h"
#include "tessivane/displays/spectrum/rules/SpectrumCommandEnabling.h"
#include "tessivane/displays/spectrum/rules/SpectrumInputDispatch.h"
#include "tessivane/displays/spectrum/rules/SpectrumSelectionRules.h"
#include "tessivane/drawing/DrawContainer.h"
#include "tessivane/drawing/DrawElement.h"
#include "tessivane/ui/Alert.h"
#include "tessivane/ui/ModifierMap.h"
#include "tessivane/ui/SentAction.h"
#include "tessivane/ui/rules/TouchBarIdentifiers.h"

namespace tessivane {

namespace Dispatch = SpectrumInputDispatch;
namespace ids = TouchBarIdentifiers;

namespace {

constexpr double defaultTitleFontSize = 9.0;

// The manager at the other end of the first link of kind, or none.
DisplayPane_DisplayManager* partnerOfFirstLink(DisplayPane_DisplayManager& manager, LinkKind kind) {
  // Links are grouped under the name of their kind. A kind that was never linked has no entry and
  // one whose links were removed may have an empty list; both mean no partner. Further links of
  // the same kind are not looked at.
  const ViewLinks& links = manager.viewLinks();
  const auto found = links.find(std::string(LinkKinds::stringFromTypeOfLinkage(LinkKinds::value(kind))));
  if (found == links.end() || found->second.empty()) return nullptr;
  const Link& link = *found->second.front();
  // The pane can be at either end of a link, so the partner is the end that is not this manager:
  // for a link from A to B, asking from B gives A and asking from A gives B.
  return link.sourceOfLinkManager() == &manager ? link.targetOfLinkManager() : link.sourceOfLinkManager();
}


constexpr const char* commandSelectorProperty = sentActionProperty;
// Selectors are compared as exact text in the menus, in enabling and in performAction, so a
// trailing colon is part of the name. This one has no colon, unlike the others in this group.
constexpr std::string_view fullRangeSelector = "drawSpectrum";
constexpr std::string_view selectAllSelector = "selectAll:";
constexpr std::string_view createSubviewSelector = "createSubviewFromSelection:";
constexpr std::string_view createDataDisplaySelector = "createDataDisplayFromSelection:";
constexpr std::string_view smoothSpectrumSelector = "smoothSpectrum:";
constexpr std::string_view exportMZMLSelector = "exportChromatogramMZMLFile:";
constexpr std::string_view chromatogramPanelSelector = "displayChromatogramPanel:";
constexpr std::string_view fragmentChromatogramPanelSelector = "displayFragmentChromatogramPanel:";
constexpr std::string_view spectrumPanelSelector = "displaySpectrumPanel:";
constexpr std::string_view zoomPanelSelector = "zoomPanel:";
constexpr std::string_view selectScalePanelSelector = "selectScalePanel:";
constexpr std::string_view labelSelectedPeaksSelector = "labelSelectedPeaks:";
constexpr std::string_view removeAllLabelsSelector = "removeAllLabels:";
constexpr std::string_view correspondingFragmentSpectrumSelector = "displayCorrespondingFragmentSpectrum:";
constexpr std::string_view selectedPrecursorFragmentSpectrumSelector = "displayFragmentSpectrumForSelectedPrecursor:";

// The protein mass, export, centroiding and ion chromatogram commands, each with what it does.
struct PaneCommand {
  // The lambdas of the table capture nothing and so convert to this plain function pointer, which
  // is what lets the table be constexpr. The pane comes in as the argument instead.
  std::string_view selector;
  void (*perform)(Spectrum_Display& pane);
};
// A row here is enough for a command to be both answered and performed, since isOwnCommand and
// performAction look it up in the same table. A menu entry needs its own row in the menu tables
// below.
constexpr PaneCommand spectrumCommands[] = {
    {"calculateProteinMass:", [](Spectrum_Display& pane) { pane.proteinMasses().calculateProteinMass(); }},
    {"defineProjectedProteinMass:", [](Spectrum_Display& pane) { pane.proteinMasses().defineProjectedProteinMass(); }},
    {"deleteProjectedProteinMasses:", [](Spectrum_Display& pane) { pane.proteinMasses().deleteProjectedProteinMasses(); }},
    {"defineProteinMassReconstruction:", [](Spectrum_Display& pane) { pane.proteinMasses().defineProteinMassReconstruction(); }},
    {"stopReconstruction:", [](Spectrum_Display& pane) { pane.proteinMasses().stopReconstruction(); }},
    {"resetNormProtein:", [](Spectrum_Display& pane) { pane.proteinMasses().resetNormProtein(); }},
    {"centroidSpectrum:", [](Spectrum_Display& pane) { pane.exports().centroidSpectrum(); }},
    {"saveSpectrum:", [](Spectrum_Display& pane) { pane.exports().saveSpectrum(); }},
    {"saveSpectrumModel:", [](Spectrum_Display& pane) { pane.exports().saveSpectrumModel(); }},
    {"exportMascotMGFFile:", [](Spectrum_Display& pane) { pane.exports().exportMascotMGFFile(); }},
    {Spectrum_Display::multipleIonChromatogramSelector, [](Spectrum_Display& pane) { pane.multipleIonChromatogram(); }},
};

// The result points into the static table and stays valid. Null tells performAction to try the
// base class.
const PaneCommand* spectrumCommand(std::string_view selector) {
  for (const PaneCommand& command : spectrumCommands)
    if (command.selector == selector) return &command;
  return nullptr;
}

// A selector that performAction compares by name has to be listed here as well, or
// respondsToAction leaves the answer to the base class. calibrationFlowSelector is not in the list
// because its answer depends on whether the panels can be reached; respondsToAction deals with it
// first.
bool isOwnCommand(std::string_view selector) {
  for (std::string_view own : {fullRangeSelector, selectAllSelector, createSubviewSelector, createDataDisplaySelector, smoothSpectrumSelector,
                               Spectrum_Display::calibrateSpectrumSelector, exportMZMLSelector, chromatogramPanelSelector,
                               fragmentChromatogramPanelSelector, spectrumPanelSelector, zoomPanelSelector,
                               selectScalePanelSelector, labelSelectedPeaksSelector, removeAllLabelsSelector,
                               correspondingFragmentSpectrumSelector, selectedPrecursorFragmentSpectrumSelector,
                               Spectrum_Display::shiftXSelector})
    if (own == selector) return true;
  return spectrumCommand(selector) != nullptr;
}

struct MenuItem {
  const char* title;
  std::string_view selector;
};

// The pane's own part of its context menu; the base's items follow.
constexpr MenuItem spectrumMenuItems[] = {
    {"Full Range", fullRangeSelector},
    {"Label Peaks", "labelSelectedPeaks:"},
    {"Remove Labels", "removeAllLabels:"},
    {"Actual Frag. Spec.", correspondingFragmentSpectrumSelector},
    {"Chromatogram...", chromatogramPanelSelector},
};

// The commands of the View menu's spectrum submenu, in groups.
struct ViewMenuItem {
  const char* title;
  std::string_view selector;
  // True on the first item of a group; items with false belong to the group already open. Smooth
  // Spectrum is true and the next two are false, so smoothing, calibrating and centroiding form
  // one group.
  bool startsGroup;
};
constexpr ViewMenuItem viewMenuItems[] = {
    {"Zoom...", zoomPanelSelector, false},
    {"Select and Scale...", selectScalePanelSelector, false},
    {"Smooth Spectrum", smoothSpectrumSelector, true},
    {"Calibrate Spectrum...", Spectrum_Display::calibrateSpectrumSelector, false},
    {"Centroid Spectrum", "centroidSpectrum:", false},
    {"Chromatogram...", chromatogramPanelSelector, true},
    {"Spectrum...", spectrumPanelSelector, false},
    {"Actual Frag. Spec.", correspondingFragmentSpectrumSelector, false},
    {"Frag. Spec. of Selected Precursor", selectedPrecursorFragmentSpectrumSelector, false},
    {"Subview of Selection", createSubviewSelector, true},
    {"Data Table of Selections", createDataDisplaySelector, false},
    {"Multiple Ion Chromatogram", Spectrum_Display::multipleIonChromatogramSelector, false},
    {"Calculate Protein Mass", "calculateProteinMass:", true},
    {"Project Protein Mass...", "defineProjectedProteinMass:", false},
    {"Delete Projected Protein Masses", "deleteProjectedProteinMasses:", false},
    {"Reconstruct Protein Spectrum...", "defineProteinMassReconstruction:", false},
    {"Stop Reconstruction", "stopReconstruction:", false},
    {"Reset Normalisation Protein", "resetNormProtein:", false},
    {"Export Spectrum as Text...", "saveSpectrum:", true},
    {"Save Spectrum Description...", "saveSpectrumModel:", false},
    {"Export Fragment Spectra as MGF...", "exportMascotMGFFile:", false},
    {"Export Chromatogram as mzML...", exportMZMLSelector, false},
};

// The selector of an item: the pane's own, or one of the base's.
std::string selectorOfItem(const QAction* action) {
  // The first property that is set wins. An item with neither gives an empty string, which the
  // enabling code in installContextMenu takes as a sign to leave the item alone.
  for (const char* property : {commandSelectorProperty, "selector"})
    if (const QVariant selector = action->property(property); selector.isValid()) return selector.toByteArray().toStdString();
  return {};
}

// The actions of the spectrum pane's input, each given to the role that does it.
struct InputRoles {
  // The struct only carries references into spectrumPaneActions and is a temporary of the
  // constructor's call. The roles themselves are owned by the pane.
  SpectrumDisplaySelections& selections;
  SpectrumDisplayZoomDrags& zoomDrags;
  SpectrumDisplayMeasuring& measuring;
  SpectrumDisplayFragments& fragments;
  SpectrumDisplayScrolling& scrolling;
  SpectrumDisplayWalking& walking;
};

// The callbacks outlive this function, so what they capture must too. Capturing a reference by
// reference binds to the object it refers to, hence to the role or layer and not to the local name
// or the temporary InputRoles. The pane has to keep those roles in place for as long as the input
// can call the actions.
SpectrumDisplayInput::Actions spectrumPaneActions(Spectrum_Display& pane, const InputRoles& roles) {
  QPointer<Spectrum_Display> self(&pane);
  SpectrumDisplayZoomDrags& zoomDrags = roles.zoomDrags;
  SpectrumDisplayWalking& walking = roles.walking;
  // The layers must exist before this function is called, as the front layer is dereferenced
  // without a test.
  DrawContainer& front = *pane.layers().viewOfFrontSelection();
  SpectrumDisplayInput::Actions actions;
  actions.xAxisDrag = [&zoomDrags](const GestureEvent& press) { return zoomDrags.xAxisDrag(press); };
  actions.xAxisDoubleClick = [&zoomDrags](const GestureEvent&) { zoomDrags.zoomToFullView(); };
  actions.yAxisDrag = [&zoomDrags](const GestureEvent& press) { return zoomDrags.yAxisDrag(press); };
  actions.yAxisDoubleClick = [&zoomDrags](const GestureEvent&) { zoomDrags.autoNormalize(); };
  actions.yAxisOptionDoubleClick = [&zoomDrags](const GestureEvent&) { zoomDrags.normalizeToZero(); };
  // The inner callback is handed on and may be kept until the drag ends, so it holds a guarded
  // pointer and does nothing if the pane has gone by then. The role itself is reached by plain
  // reference.
  actions.selectionDrag = [&selections = roles.selections, self](const GestureEvent& press) {
    return selections.selectionDrag(press, [self](double x1, double x2) {
      if (self != nullptr) self->selectionDragEnded(x1, x2);
    });
  };
  actions.spectrumDoubleClick = [&zoomDrags](const GestureEvent&) { zoomDrags.zoomToFormerView(); };
  actions.optionDrag = [&zoomDrags](const GestureEvent& press) { return zoomDrags.rubberBandDrag(press); };
  actions.commandDrag = [&measuring = roles.measuring](const GestureEvent& press) { return measuring.measuringDrag(press); };
  actions.optionCommandDrag = [&fragments = roles.fragments, &front](const GestureEvent& press) {
    return fragments.chromatogramDrag(press, front);
  };
  actions.optionCommandShiftClick = [&pane](const GestureEvent&) { pane.displayCorrespondingFragmentSpectrum(); };
  actions.wheel = [&scrolling = roles.scrolling](QPointF delta, LogicalModifiers modifiers) { scrolling.scrollWheel(delta, modifiers); };
  // The plain arrows walk to a neighbouring spectrum and pass the press along. The option and
  // control arrows below stay with the shown spectrum and move its range instead, by slideFraction
  // and shiftFraction; the flag is true for the right.
  actions.rightArrow = [&walking](const GestureEvent& press) { walking.walkSpectra(true, press); };
  actions.leftArrow = [&walking](const GestureEvent& press) { walking.walkSpectra(false, press); };
  actions.optionRightArrow = [&walking] { walking.moveShownRange(Dispatch::slideFraction, true); };
  actions.optionLeftArrow = [&walking] { walking.moveShownRange(Dispatch::slideFraction, false); };
  actions.controlRightArrow = [&walking] { walking.moveShownRange(Dispatch::shiftFraction, true); };
  actions.controlLeftArrow = [&walking] { walking.moveShownRange(Dispatch::shiftFraction, false); };
  return actions;
}

}  // namespace

// Only the layers are made in the initializer list, because the roles need the views they hold.
// References to the roles are passed from one to the next, so a new role has to be placed after
// every role it takes.
Spectrum_Display::Spectrum_Display(Spectrum_DisplayManager& manager, DelayedTaskScheduler& scheduler)
    : manager_(manager), layers_(std::make_unique<SpectrumDisplayLayers>(*this, manager)) {
  // The pane takes the keyboard focus when clicked, not by tabbing, so the arrow keys reach it
  // once the user has clicked into it.
  setFocusPolicy(Qt::ClickFocus);
  setAcceptDrops(true);
  gestureTracker().setScheduler(&scheduler);
  DrawContainer& selectionView = *layers_->viewOfSpectrumSelection();
  DrawContainer& frontView = *layers_->viewOfFrontSelection();
  // The selections come before the other roles because the labels, protein masses, fragments,
  // access and scripts are all given a reference to them. Dereferencing a role that is not made
  // yet would be undefined behaviour.
  selections_ = std::make_unique<SpectrumDisplaySelections>(*this, manager, selectionView);
  labels_ = std::make_unique<SpectrumDisplayLabels>(*this, manager, *selections_);
  overlays_ = std::make_unique<SpectrumDisplayOverlays>(*this, manager, frontView);
  measuring_ = std::make_unique<SpectrumDisplayMeasuring>(*this, frontView);
  sums_ = std::make_unique<SpectrumDisplaySums>(*this, manager, frontView);
  drops_ = std::make_unique<SpectrumDisplayDrops>(*this, manager);
  proteinMasses_ = std::make_unique<SpectrumDisplayProteinMasses>(*this, manager, *selections_);
  fragments_ = std::make_unique<SpectrumDisplayFragments>(*this, manager, *selections_);
  ionChromatograms_ = std::make_unique<SpectrumDisplayIonChromatograms>(*this, manager, selectionView);
  scrolling_ = std::make_unique<SpectrumDisplayScrolling>(*this, manager, scheduler);
  pinch_ = std::make_unique<SpectrumDisplayPinch>(*this, manager);
  zoomSteps_ = std::make_unique<SpectrumDisplayZoomSteps>(*this, manager);
  zoomDrags_ = std::make_unique<SpectrumDisplayZoomDrags>(*this, manager, frontView);
  walking_ = std::make_unique<SpectrumDisplayWalking>(*this, manager);
  exports_ = std::make_unique<SpectrumDisplayExports>(*this, manager);
  sheets_ = std::make_unique<SpectrumDisplaySheets>(*this, manager);
  access_ = std::make_unique<SpectrumDisplayAccess>(*this, manager, *selections_);
  scripts_ = std::make_unique<SpectrumDisplayScripts>(manager, *selections_, *labels_);
  copyLook_ = std::make_unique<SpectrumDisplayCopyLook>(this, manager, *labels_, selectionView, frontView);
  layout_ = std::make_unique<SpectrumDisplayLayout>(*this, manager, *layers_, *overlays_, *labels_, scheduler);
  // The input comes last: its actions refer to six of the roles made above and to the front layer,
  // and it is given the layout too.
  input_ = std::make_unique<SpectrumDisplayInput>(
      *this, manager, *layers_, *layout_,
      spectrumPaneActions(*this, InputRoles{.selections = *selections_, .zoomDrags = *zoomDrags_, .measuring = *measuring_,
                                            .fragments = *fragments_, .scrolling = *scrolling_, .walking = *walking_}));
  // The name is built from the stored view's URI, which ties it to the stored object instead of to
  // this widget. A manager without a spectrum view leaves the name unset.
  if (SpectrumView* view = manager.spectrumView()) setObjectName(QStringLiteral("spectrumPane ") + QString::fromStdString(uriOfObject(*view)));
  // This may run only after labels_ is made, because the override of setBackgroundColor goes
  // through the labels once the colour differs.
  setBackgroundColor(inactiveBackgroundColor());
  // Called for its effects and not for the returned entries: it stores the assistant texts and
  // builds the context menu. Called from a constructor, it runs this class's version even when a
  // subclass is being built.
  generateAssistantInfoText();
  paneControls().setToolTipForViewDisplacer(QStringLiteral("Mouse actions:\r  Drag: Moves/copies the view to another location\r  ") +
                             ModifierMap::keyNameOfOption() + QStringLiteral(" Drag: Copies spectrum and chromatogram"));
  paneControls().setToolTipForViewLinker(QStringLiteral("Dropping onto another spectrum links the x-axis,\r") + ModifierMap::keyNameOfOption() +
                          QStringLiteral(" Drag links the x-axis and the y-axis."));
  displayTitleOfContent();
  // Overlays restored with the pane lie over it in plain views: none is movable yet.
  for (const auto& overlay : manager_.overlays()) overlays_->addViewOfOverlay(*overlay);
  labels_->insertLabels(manager_.takeStoredLabels());
}

// The layers go with the pane; the manager makes new ones when it is shown again.
Spectrum_Display::~Spectrum_Display() = default;

// ---- Resizing, showing and entering a window

void Spectrum_Display::resizeEvent(QResizeEvent* event) {
  // The base deals with the new size before the layers are arranged. The whole event is passed on
  // because it carries the former size as well as the present one.
  DisplayPane::resizeEvent(event);
  layout_->paneResized(*event);
}

void Spectrum_Display::showEvent(QShowEvent* event) {
  DisplayPane::showEvent(event);
  // The layers are arranged at each showing, before the first one goes on to restore selections
  // into them.
  layout_->layoutSpectrumPane();
  // A pane made after its window was restored takes its selections when it is first shown.
  if (restoredFromWindow_) return;
  // Set before the attempt and whatever its result, so restoring is tried once. A pane that is
  // hidden and shown again keeps its present selections instead of being given the stored ones a
  // second time.
  restoredFromWindow_ = true;
  // The restorable state consists of selections alone, so repainting their layer is enough when
  // something was restored.
  if (restoreFromWindowState(*this, *this)) layers_->viewOfSpectrumSelection()->update();
}

// Drag events are tried first, and one that is taken goes no further. A change of parent is only
// noticed on the way and still reaches the base, while a tool tip request is answered here unless
// it belongs to the pane controls.
bool Spectrum_Display::event(QEvent* event) {
  if (handlePaneDrag(event)) return true;
  // Qt also sends this event when a widget is taken out of its parent. Collecting data is
  // scheduled only when the pane has arrived in a new one.
  if (event->type() == QEvent::ParentChange && parentWidget() != nullptr) layout_->scheduleDataCollection();
  if (event->type() == QEvent::ToolTip) {
    auto* help = static_cast<QHelpEvent*>(event);
    DrawContainer* controls = paneControls().view();
    // Over the pane controls the request is left to the base. Without a controls view the whole
    // pane counts as free for its own tips.
    if (controls == nullptr || !controls->geometry().contains(help->pos())) {
      const QString tip = toolTipAt(help->pos());
      // An empty tip has to hide the one shown for another region, or it would linger. The event
      // counts as handled in both cases, so the base adds no tip of its own.
      if (tip.isEmpty())
        QToolTip::hideText();
      else
        QToolTip::showText(help->globalPos(), tip, this);
      return true;
    }
  }
  return DisplayPane::event(event);
}

// ---- Title, assistant, tool tips, information

void Spectrum_Display::displayTitleOfContent() {
  // A stored size of zero or less is no usable font size and gives way to the default of 9.0.
  const double size = UserDefaults::standard().doubleForKey("LabelFontSize");
  TextAttributes attributes;
  attributes.fontSize = size > 0.0 ? size : defaultTitleFontSize;
  DrawContainer* titleLine = layers_->viewOfInfoText();
  auto title = std::make_shared<DrawElement>();
  title->setGraphic(AttributedText("\u25b8 " + manager_.titleOfContent(), attributes));
  title->setViewX(0.0);
  title->setViewY(0.0);
  title->setDrawView(titleLine);
  // The list replaces the former title instead of adding to it. It has to be set before the bounds
  // are asked for, as those measure the elements the line holds now.
  titleLine->setDrawElements({title});
  const Rect text = titleLine->boundsOfDrawElements();
  const QRect old = titleLine->geometry();
  // Rounded up, so that a text 14.2 high gets 15 pixels and its last row is not cut off.
  const int textHeight = static_cast<int>(std::ceil(text.maxY()));
  // The bottom edge stays where it was and the line grows upwards. With y 10, height 12 and a new
  // text height of 15, the top becomes 10 + 12 - 15 = 7, and 7 + 15 is again 22. The left edge is
  // kept as well.
  titleLine->setGeometry(old.x(), old.y() + old.height() - textHeight, static_cast<int>(std::ceil(text.maxX())), textHeight);
  // The old and the new area are repainted together, because a shorter title uncovers pixels that
  // the new geometry no longer includes.
  update(old.united(titleLine->geometry()));
}

// Beyond returning the entries, this stores them for the assistant and rebuilds the context menu,
// so each call replaces the menu. The base's entries come first and the pane's own follow.
std::vector<AssistantEntry> Spectrum_Display::generateAssistantInfoText() {
  // The names of option, command and control are asked of ModifierMap, which decides what those
  // keys are called. Only Shift is written out.
  const std::string option = ModifierMap::keyNameOfOption().toStdString();
  const std::string command = ModifierMap::keyNameOfCommand().toStdString();
  const std::string control = ModifierMap::keyNameOfControl().toStdString();
  const std::string shift = "Shift";
  std::vector<AssistantEntry> entries = DisplayPane::generateAssistantInfoText();
  // The first text of an entry is its region. toolTipAt asks for the texts of "Spectrum", "x-Axis"
  // and "y-Axis", so these spellings have to stay the same in both places.
  const std::vector<AssistantEntry> spectrumEntries{
      {"Spectrum", "Click-Drag mouse", "Defines a selection"},
      {"Spectrum", shift + " Click-Drag mouse", "Adds a new selection"},
      {"Spectrum", "Click-Hold mouse", "Deletes all selections"},
      {"Spectrum", option + " Drag mouse", "Zooms the spectrum"},
      {"Spectrum", "Double click", "Zooms to former view"},
      {"Spectrum", command + " Drag mouse", "Measures within the spectrum"},
      {"Spectrum", option + "+\u2192, " + option + "+\u2190", "Slides spectrum"},
      {"Spectrum", control + "+\u2192, " + control + "+\u2190", "Shifts spectrum"},
      {"Spectrum", "Mouse scroll", "Scrolls the spectrum"},
      {"Spectrum", shift + " Mouse scroll", "Scrolls the spectrum horizontally"},
      // The pinch of a touchpad, for a mouse.
      {"Spectrum", command + " Mouse scroll", "Zooms the spectrum about the pointer"},
      {"Spectrum", option + "+" + command + " Click or drag mouse", "Generates a chromatogram"},
      {"Spectrum", "\u2192", "If the spectrum is linked to its chromatogram: next spectrum within the chromatogram"},
      {"Spectrum", "\u2190", "If the spectrum is linked to its chromatogram: previous spectrum within the chromatogram"},
      {"Spectrum", shift + "+" + option + "+" + command + " Click",
       "Parallel Fragmentation: Display the corresponding fragment spectrum"},
      {"x-Axis", "Drag mouse", "Zooms the spectrum"},
      {"x-Axis", "Double click", "Zooms to full view"},
      {"y-Axis", "Drag mouse", "Zooms the spectrum"},
      {"y-Axis", "Double click", "Auto-normalizes"},
      {"y-Axis", option + " Double click", "Normalizes to 0"},
      {"Label", option + " click and drag", "Allows to drop the label into an ion group"},
  };
  entries.insert(entries.end(), spectrumEntries.begin(), spectrumEntries.end());
  setAssistantInfo(entries);
  generateContextMenu();
  return entries;
}

CreationInfo Spectrum_Display::creationInfo() const {
  return CreationInfo{.dataObject = RepresentedObject{.storedObject = manager_.spectrum()}, .context = {}};
}

ManagedObject* Spectrum_Display::exportedObject() const {
  // While displayManager() is null the manager reference is not touched and nothing is exported.
  // exportedObjectName follows the same rule and gives an empty name.
  return displayManager() != nullptr ? manager_.spectrum() : nullptr;
}

std::string Spectrum_Display::exportedObjectName() const {
  const SpectrumSingle* shown = displayManager() != nullptr ? manager_.spectrum() : nullptr;
  return shown != nullptr ? shown->descriptiveName() : std::string();
}

// Tips depend on a user setting that is read at each request, so switching it takes effect without
// rebuilding the pane. An empty result makes event() hide the tip.
QString Spectrum_Display::toolTipAt(QPointF widgetPosition) const {
  if (!UserDefaults::standard().boolForKey("displayInfoMessages")) return {};
  // A layer's x and y are relative to its parent widget, and the position is compared with them
  // unmapped. This holds as long as the layers lie directly in the pane. A layer that does not
  // exist is never hit.
  const auto hits = [&widgetPosition](const QWidget* layer) {
    return layer != nullptr && rectContainsPoint(Rect{static_cast<double>(layer->x()), static_cast<double>(layer->y()),
                                                      static_cast<double>(layer->width()), static_cast<double>(layer->height())},
                                                 Point{widgetPosition.x(), widgetPosition.y()});
  };
  // The first hit wins, so where the spectrum layer overlaps an axis layer the spectrum's text is
  // shown.
  if (hits(layers_->viewOfSpectrum())) return QString::fromStdString(composeInfoTextForRegion("Spectrum"));
  if (hits(layers_->viewOfXAxis())) return QString::fromStdString(composeInfoTextForRegion("x-Axis"));
  if (hits(layers_->viewOfYAxis())) return QString::fromStdString(composeInfoTextForRegion("y-Axis"));
  return {};
}

std::string Spectrum_Display::info() const {
  const SpectrumSingle* shown = manager_.spectrum();
  if (shown == nullptr) return {};
  // Either part may be missing. Kind K and name N give "Displayed:K, name: N", K alone gives
  // "Displayed:K", N alone gives "Content name: N", and neither gives an empty text.
  std::string text;
  if (const std::string kind = shown->kindOfObject(); !kind.empty()) text = "Displayed:" + kind;
  if (const std::string name = shown->objectName(); !name.empty()) text += text.empty() ? "Content name: " + name : ", name: " + name;
  return text;
}

void Spectrum_Display::setBackgroundColor(const QColor& color) {
  // Setting the same colour again stops here, before the information pane and the labels are told.
  // A label added later is therefore not recoloured by repeating the call.
  if (color == backgroundColor()) return;
  DisplayPane::setBackgroundColor(color);
  manager_.infoDisplayManager().adjustBackgroundColor(color);
  // The labels keep a background of their own, so each is given the colour separately.
  for (SpectrumLabel* label : labels_->all()) label->setBackgroundColor(color);
}

// ---- Restorable state: the selections

Value::Dictionary Spectrum_Display::encodeRestorableState() const { return selections_->encodeRestorableState(); }

void Spectrum_Display::restoreState(const Value::Dictionary& state) { selections_->restoreState(state); }

// ---- Labels and selections

SpectrumLabelPane Spectrum_Display::labelPaneKind() const {
  // The exact type is compared, so a subclass of this pane counts as other, which a dynamic_cast
  // would not tell apart. While this constructor runs, the type is still Spectrum_Display even for
  // a subclass.
  return typeid(*this) == typeid(Spectrum_Display) ? SpectrumLabelPane::spectrum : SpectrumLabelPane::other;
}

// ---- The pointer over the overlay controls

void Spectrum_Display::mouseMoveEvent(QMouseEvent* event) {
  overlays_->overlayControlsHover(event->position());
  DisplayPane::mouseMoveEvent(event);
}

void Spectrum_Display::leaveEvent(QEvent* event) {
  // No further move events come once the pointer has left the pane, so the hover state has to be
  // cleared here or the controls would still count as pointed at.
  overlays_->setPointerOverOverlayControls(false);
  DisplayPane::leaveEvent(event);
}

// ---- Input: routed by the input's table

bool Spectrum_Display::mouseDown(const GestureEvent& press) { return input_->mouseDown(press); }

void Spectrum_Display::wheelEvent(QWheelEvent* event) {
  // The input reports whether it took the event, and the base sees only what it declined. The key
  // handlers below work the same way.
  if (!input_->wheel(*event, wheelDeltaInPoints(*event))) DisplayPane::wheelEvent(event);
}

void Spectrum_Display::keyPressEvent(QKeyEvent* event) {
  if (!input_->keyPress(*event)) DisplayPane::keyPressEvent(event);
}

void Spectrum_Display::keyReleaseEvent(QKeyEvent* event) {
  if (!input_->keyRelease(*event)) DisplayPane::keyReleaseEvent(event);
}

// ---- The shown spectrum's run and the sheets

Chromatogram* Spectrum_Display::chromatogramOfShownSpectrum() const {
  const SpectrumSingle* shown = manager_.spectrum();
  // Null stands both for no shown spectrum and for a spectrum that belongs to no run.
  return shown != nullptr ? shown->chromatogram() : nullptr;
}

// A plain spectrum pane shows the chosen spectrum itself. A subclass keeps its own content and has
// a new pane inserted below the active one, which starts with the run's null spectrum.
Spectrum_Display* Spectrum_Display::spectrumSheetTarget(Chromatogram& run) {
  if (typeid(*this) == typeid(Spectrum_Display)) return this;
  return sheets_->insertSpectrumPaneBelowActivePane(nullSpectrum(run));
}

// ---- Drops

bool Spectrum_Display::handlePaneDrag(QEvent* event) {
  // event() calls this ahead of everything else, and a result of true ends the handling there. The
  // handlers go through the pane's own methods, which pass the drag on to the drops role.
  return routePaneDragEvent(*event, *this,
                            PaneDropHandlers{
                                .offersPaneType = [this](const DragInfo& info) { return offersDropType(info); },
                                .draggingEntered = [this](const DragInfo& info) { return draggingEntered(info); },
                                .performDragOperation = [this](const DragInfo& info) { return performDragOperation(info); },
                                .concludeDragOperation = [this](const DragInfo& info) { concludeDragOperation(info); },
                            });
}

// Answered by a static function: the drag alone decides, not what the pane shows.
bool Spectrum_Display::offersDropType(const DragInfo& info) const { return SpectrumDisplayDrops::offersDropType(info); }

std::uint32_t Spectrum_Display::draggingEntered(const DragInfo& info) { return drops_->draggingEntered(info); }

bool Spectrum_Display::performDragOperation(const DragInfo& info) { return drops_->performDragOperation(info); }

void Spectrum_Display::concludeDragOperation(const DragInfo& info) { drops_->concludeDragOperation(info); }

// ---- What the pane shows

void Spectrum_Display::displaySpectrum(SpectrumSingle* spectrum) {
  // A sum still under way is given up before the manager changes, so that its result does not
  // replace the spectrum chosen now. The title comes last because its text is asked of the
  // manager.
  sums_->abandonSum();
  manager_.displaySpectrum(spectrum);
  displayTitleOfContent();
}

void Spectrum_Display::displayNullSpectrum() {
  sums_->abandonSum();
  manager_.displayNullSpectrum();
  displayTitleOfContent();
}

void Spectrum_Display::displaySpectrumFromTimeToTime(double t0, double t1, std::optional<Interval> focus) {
  // The sum is left to its role, and neither the manager nor the title is touched here.
  // displaySpectrum and displayNullSpectrum both abandon it.
  sums_->sumSpectraFromTimeToTime(t0, t1, focus);
}

void Spectrum_Display::redrawLinkedMarkers() {
  // Just the first link of each kind is followed. A missing partner is a null pointer, which
  // dynamic_cast passes through, and a partner that draws no linked markers fails the cast; both
  // are skipped.
  for (const LinkKind kind : {LinkKind::ChromSpec, LinkKind::SpectrumMap})
    if (auto* drawer = dynamic_cast<LinkedMarkerDrawer*>(partnerOfFirstLink(manager_, kind))) drawer->redrawLinkMarkers();
}

void Spectrum_Display::smoothSpectrum() {
  // The viewer pane is not always this one, as cutPane shows, so the undo manager is taken from
  // the viewer's grid. Without a grid host a null undo manager is passed, and without a spectrum a
  // null context goes to the report sink.
  PaneGridHost* host = tessivaneViewerDisplayPane()->gridHost();
  const SpectrumSingle* shown = manager_.spectrum();
  manager_.points().smoothSpectrum(host != nullptr ? &host->undoManager() : nullptr,
                          reportSinkOf(shown != nullptr ? shown->managedObjectContext() : nullptr));
}

// ---- Linked panes shown from the pane

void Spectrum_Display::multipleIonChromatogram() { ionChromatograms_->multipleIonChromatogram(); }

void Spectrum_Display::displayCorrespondingFragmentSpectrum() { fragments_->displayCorrespondingFragmentSpectrum(); }

void Spectrum_Display::presentWarning(const QString& message, const QString& informative) {
  // A widget without a parent is its own window, so window() would name the pane itself. Null is
  // passed in that case, for the parent and for the sheet alike. The callback is empty because a
  // warning offers no choice to act on.
  auto* alert = new Alert(parentWidget() != nullptr ? window() : nullptr);
  alert->setAlertStyle(Alert::Style::warning);
  alert->setMessageText(message);
  alert->setInformativeText(informative);
  alert->beginSheetModalForWindow(parentWidget() != nullptr ? window() : nullptr, [](int) {});
}

// ---- The wheel, the pinch, the zoom steps and the strip

void Spectrum_Display::pinch(PinchPhase phase, double delta, QPointF widgetPosition) { pinch_->pinch(phase, delta, widgetPosition); }

void Spectrum_Display::zoomXIn(QObject* /*sender*/) { zoomSteps_->zoomXIn(); }

void Spectrum_Display::zoomXOut(QObject* /*sender*/) { zoomSteps_->zoomXOut(); }

std::optional<TouchBarItem> Spectrum_Display::touchBarMakeItemForIdentifier(const TouchBar& bar, std::string_view identifier) {
  if (identifier == ids::displayPaneGroup) {
    // The base builds the group and the pane's shift slider is added to it. If the base makes no
    // group, the empty result is returned as it is.
    std::optional<TouchBarItem> group = DisplayPane::touchBarMakeItemForIdentifier(bar, identifier);
    static constexpr std::string_view own[] = {ids::shiftX};
    if (group) appendOwnItems(*group, own);
    return group;
  }
  if (identifier == ids::shiftX) {
    std::optional<TouchBarItem> slider = ids::itemFromTable(identifier);
    // The slider comes from the shared table without knowing the pane, so the zoom steps set it up
    // for the range shown here. Its moves are handled by the shiftXSelector branch of
    // performAction.
    if (slider) zoomSteps_->configureShiftSlider(*slider);
    return slider;
  }
  return DisplayPane::touchBarMakeItemForIdentifier(bar, identifier);
}

// ---- Measuring

Spectrum_Display::MeasurementValues Spectrum_Display::calculateDataValuesFromSelection(const Rect& inSpectrumView) const {
  const SpectrumSingle* shown = manager_.spectrum();
  // Without a spectrum layer or a spectrum there is no scale to convert with, so empty values are
  // returned. The conversion is static and leaves a measurement under way alone.
  if (layers_->viewOfSpectrum() == nullptr || shown == nullptr) return {};
  return SpectrumDisplayMeasuring::spectrumValues(*layers_->viewOfSpectrum(), *shown, inSpectrumView);
}

// A const method can give out a changeable reference here because the constness of a unique_ptr
// does not extend to what it points to. The reference is good for as long as the pane lives;
// paneResolver serves callers that may outlast it.
SpectrumPaneAccess& Spectrum_Display::spectrumPaneAccess() const { return *access_; }

// ---- The context menu and enabling

const std::vector<MainMenu::ViewCommand>& Spectrum_Display::menuCommands() {
  // Built at the first call and kept until the program ends, so the returned reference stays valid
  // and later calls cost nothing.
  static const std::vector<MainMenu::ViewCommand> commands = [] {
    std::vector<MainMenu::ViewCommand> made;
    for (const ViewMenuItem& item : viewMenuItems)
      made.push_back({item.title, std::string(item.selector), item.startsGroup});
    return made;
  }();
  return commands;
}

void Spectrum_Display::generateContextMenu() {
  std::vector<ContextMenuItem> items;
  for (const MenuItem& item : spectrumMenuItems) items.push_back({item.title, std::string(item.selector)});
  installContextMenu(items);
}

// Makes a complete new menu and retires the former one, so it can be called again at any time, as
// generateAssistantInfoText does. The pane is the menu's parent and deletes it if nothing else
// has.
void Spectrum_Display::installContextMenu(const std::vector<ContextMenuItem>& items) {
  auto* menu = new QMenu(this);
  menu->setFont(QApplication::font("QMenu"));
  QPointer<Spectrum_Display> self(this);
  for (const ContextMenuItem& item : items) {
    QAction* action = menu->addAction(QString::fromUtf8(item.title));
    // Stored as a byte array, the form in which selectorOfItem reads it back when the menu opens.
    action->setProperty(commandSelectorProperty, QByteArray::fromStdString(item.selector));
    // The selector is copied into the callback because items belongs to the caller and is gone
    // when the user picks something. Using the pane as context also breaks the connection when the
    // pane is destroyed.
    connect(action, &QAction::triggered, this, [self, selector = item.selector] {
      if (self != nullptr) sendAction(selector, self.data(), nullptr);
    });
  }
  addToContextMenu(menu);
  // The base names its own menu and enables its own items; this menu takes the name over.
  if (QMenu* previous = contextMenu()) {
    // deleteLater keeps the old menu alive until control is back in the event loop, in case it is
    // still open or sending a signal. Clearing its name first means the two menus do not share one
    // in the meantime.
    previous->setObjectName(QString());
    previous->deleteLater();
  }
  menu->setObjectName(QStringLiteral("paneContextMenu"));
  // Enabling is worked out at each opening, since selections, labels and a running reconstruction
  // change in between. The loop covers the base's items too, as validateAction ends in the base.
  // With the menu as context, the connection goes when the menu does.
  connect(menu, &QMenu::aboutToShow, menu, [self, menu] {
    if (self == nullptr) return;
    for (QAction* action : menu->actions())
      if (const std::string selector = selectorOfItem(action); !selector.empty()) action->setEnabled(self->validateAction(selector));
  });
}

bool Spectrum_Display::respondsToAction(std::string_view selector) const {
  // The pane answers for the calibration flow only while it can reach the panels. The base is not
  // asked in that case.
  if (selector == calibrationFlowSelector) return spectrumPanels() != nullptr;
  return isOwnCommand(selector) || DisplayPane::respondsToAction(selector);
}

bool Spectrum_Display::validateAction(std::string_view selector) const {
  // The command is enabled if some receiver, searched from this pane, can take the calibration
  // flow, since performAction sends it on in the same way. The const_cast is there because the
  // search takes a changeable object.
  if (selector == calibrateSpectrumSelector)
    return tessivane::validateAction(calibrationFlowSelector, const_cast<Spectrum_Display*>(this));
  // Only the reach of the panels matters here; the conditions below and the base are skipped.
  if (selector == selectScalePanelSelector) return spectrumPanels() != nullptr;
  const SpectrumSingle* shown = manager_.spectrum();
  // Gathered afresh for each selector. The store is queried just for the two panel commands that
  // depend on it, because the test of the selector comes first and && stops there for the others;
  // opening the menu thus does not start a fetch for each item. A reconstruction that has finished
  // but is still held by the manager counts as not running.
  const SpectrumCommandEnabling::PaneFacts facts{
      .selections = selections_->count(),
      .chromatogramPane = manager_.nibName() == Spectrum_DisplayManager::chromSpectrumViewNib,
      .exactlySpectrumPane = typeid(*this) == typeid(Spectrum_Display),
      .reconstructionRunning = manager_.reconstructionOperation() != nullptr && !manager_.reconstructionOperation()->isFinished(),
      .hasLabels = !labels_->all().empty(),
      .spectrumHasRun = shown != nullptr && shown->chromatogram() != nullptr,
      .storeHasChromatograms = (selector == chromatogramPanelSelector || selector == spectrumPanelSelector) && storeHoldsAChromatogram(),
      .hasProjectedMasses = manager_.projectedProteinMasses().has_value() && !manager_.projectedProteinMasses()->empty(),
      .parallelFragmentation = shown != nullptr && shown->chromatogram() != nullptr &&
                               shown->chromatogram()->parallelFragmentation().value_or(false),
  };
  // Both have to agree: a condition that fails denies the command at once, and one that passes
  // still leaves the base the last word.
  if (!SpectrumCommandEnabling::passesCondition(selector, facts)) return false;
  return DisplayPane::validateAction(selector);
}

bool Spectrum_Display::storeHoldsAChromatogram() const {
  // The store is reached through the represented object, not through the shown spectrum. Without
  // an object or a context the answer is no.
  const ManagedObject* shown = manager_.representedObject().storedObject.get();
  ManagedObjectContext* context = shown != nullptr ? shown->managedObjectContext() : nullptr;
  if (context == nullptr) return false;
  // Existence is all that matters, so the limit of 1 spares counting every run. A count that fails
  // is read as 0 and so as no chromatogram.
  return context->countForFetchRequest(FetchRequest{.entityName = "Chromatogram", .fetchLimit = 1}).value_or(0) > 0;
}

// The named selectors are tried first, then the command table, then the base. Nothing is checked
// for being enabled here, as that is validateAction's part. Calibrating takes two steps: the
// menu's selector is sent on as calibrationFlowSelector without a fixed target, and this pane may
// be the one that receives it, in the branch that follows.
void Spectrum_Display::performAction(std::string_view selector, QObject* sender) {
  if (selector == fullRangeSelector) manager_.drawSpectrum();
  else if (selector == selectAllSelector) selections_->selectAll();
  else if (selector == createSubviewSelector) selections_->createSubviewFromSelection();
  else if (selector == createDataDisplaySelector) selections_->createDataDisplayFromSelection();
  else if (selector == smoothSpectrumSelector) smoothSpectrum();
  else if (selector == calibrateSpectrumSelector) sendAction(calibrationFlowSelector, nullptr, this, this);
  else if (selector == calibrationFlowSelector) startCalibrationWorkFlow();
  else if (selector == chromatogramPanelSelector) sheets_->displayChromatogramPanel(false);
  else if (selector == fragmentChromatogramPanelSelector) sheets_->displayChromatogramPanel(true);
  else if (selector == spectrumPanelSelector) sheets_->displaySpectrumPanel();
  else if (selector == zoomPanelSelector) sheets_->zoomPanel();
  else if (selector == selectScalePanelSelector) sheets_->selectScalePanel();
  else if (selector == exportMZMLSelector) exports_->exportChromatogramMZMLFile();
  else if (selector == labelSelectedPeaksSelector) labels_->labelSelectedPeaks();
  else if (selector == removeAllLabelsSelector) labels_->removeAllLabels();
  else if (selector == correspondingFragmentSpectrumSelector) displayCorrespondingFragmentSpectrum();
  else if (selector == selectedPrecursorFragmentSpectrumSelector) fragments_->displayFragmentSpectrumForSelectedPrecursor();
  else if (selector == shiftXSelector) zoomSteps_->shiftXFromStripSlider(sender);
  else if (selector == cutSelector) cutPane();
  else if (const PaneCommand* command = spectrumCommand(selector)) command->perform(*this);
  else DisplayPane::performAction(selector, sender);
}

// ---- The panels

SpectrumPanelOpener* Spectrum_Display::spectrumPanels() const {
  // Null when the environment has no window services or these offer no panels. The callers test
  // for it.
  WindowServices* services = paneEnvironment().windowServices;
  return services != nullptr ? services->spectrumPanels() : nullptr;
}

SpectrumPanelOpener::PaneResolver Spectrum_Display::paneResolver() {
  // A panel may stay open longer than the pane, so it is given a function to ask each time instead
  // of a pointer. After the pane has gone the function returns null.
  return [pane = QPointer<Spectrum_Display>(this)]() -> SpectrumPaneAccess* { return pane != nullptr ? &pane->spectrumPaneAccess() : nullptr; };
}

void Spectrum_Display::startCalibrationWorkFlow() {
  // Without panels nothing happens, in keeping with respondsToAction, which declines the flow in
  // that state.
  if (SpectrumPanelOpener* panels = spectrumPanels()) panels->startCalibrationWorkFlow(paneResolver());
}

// ---- Cut

void Spectrum_Display::cutPane() {
  DisplayPane* viewer = tessivaneViewerDisplayPane();
  // A pane inside another viewer leaves the cut to that viewer, so the pane as the user sees it is
  // cut as a whole. The sender is not passed on.
  if (viewer != this) {
    viewer->performAction(cutSelector, nullptr);
    return;
  }
  // Overlays go first, the latest before the others. With overlays A, B and C the first cut
  // removes C, the next two B and A, and only the fourth cuts the pane.
  if (manager_.overlays().empty()) {
    cut();
    return;
  }
  PaneGridHost* host = gridHost();
  // Without a grid host the overlay is removed with a null undo manager. Here the viewer is this
  // pane, so its own host is the right one to ask.
  manager_.overlayCurves().removeOverlay(manager_.overlays().back(), host != nullptr ? &host->undoManager() : nullptr);
}

void Spectrum_Display::prepareViewForCopyWithUndo(UndoManager& undo) {
  // The base prepares first and the pane's own copy look follows. Both are given the same undo
  // manager, which keeps their changes in one place.
  DisplayPane::prepareViewForCopyWithUndo(undo);
  copyLook_->prepareWithUndo(undo);
}


}  // namespace tessivane
