// Spectrum_Display - the commands: the context menu and the enabling of every command the pane
// answers, the responder actions, cut (the topmost overlay first, else the pane), the copy look, the
// window's spectrum slider as zoom and shift slider, the triggers of smoothing, calibration, the shared
// sheets and the mzML export, the protein mass, export and centroiding commands, and the functions
// behind the pane's script commands.
#include <QtCore/QPointer>
#include <QtWidgets/QApplication>
#include <QtWidgets/QMenu>
#include <typeinfo>

#include "platform/core/Log.h"
#include "platform/core/UndoManager.h"
#include "platform/ops/Operation.h"
#include "platform/store/FetchRequest.h"
#include "platform/store/ManagedObjectContext.h"
#include "stored/Chromatogram.h"
#include "stored/SpectrumSingle.h"
#include "tessivane/displays/LogCategory.h"
#include "tessivane/displays/framework/PaneEnvironment.h"
#include "tessivane/displays/framework/PaneGridHost.h"
#include "tessivane/displays/framework/SpectrumPanelOpener.h"
#include "tessivane/displays/framework/StoredObjectURI.h"
#include "tessivane/displays/framework/WindowServices.h"
#include "tessivane/displays/graph/SpectrumLabel.h"
#include "tessivane/displays/spectrum/SpectrumDisplayExports.h"
#include "tessivane/displays/spectrum/SpectrumDisplayFragments.h"
#include "tessivane/displays/spectrum/SpectrumDisplayLabels.h"
#include "tessivane/displays/spectrum/SpectrumDisplayProteinMasses.h"
#include "tessivane/displays/spectrum/SpectrumDisplaySelections.h"
#include "tessivane/displays/spectrum/SpectrumDisplaySheets.h"
#include "tessivane/displays/spectrum/SpectrumDisplayZoomSteps.h"
#include "tessivane/displays/spectrum/SpectrumInfo_DisplayManager.h"
#include "tessivane/displays/spectrum/Spectrum_Display.h"
#include "tessivane/displays/spectrum/Spectrum_DisplayManager.h"
#include "tessivane/displays/spectrum/rules/SpectrumCommandEnabling.h"
#include "tessivane/displays/spectrum/rules/SpectrumSelectionRules.h"
#include "tessivane/drawing/DrawContainer.h"
#include "tessivane/drawing/DrawPrimitive.h"
#include "tessivane/ui/NamedColors.h"
#include "tessivane/ui/SentAction.h"

namespace tessivane {

namespace {

constexpr const char* commandSelectorProperty = sentActionProperty;
// Selectors are compared as whole strings, so the trailing colon counts: this one has none, while
// the constants below end in one, and "drawSpectrum:" would not match here.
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
  std::string_view selector;
  void (*perform)(Spectrum_Display& pane);
};
// A row here is enough to make the pane claim a command and run it, since isOwnCommand and
// performAction both look the selector up through spectrumCommand. Whether the command is enabled
// is still decided in validateAction.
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

// Returns a pointer into the constant table, or null when the selector is none of these commands.
// isOwnCommand uses that as a yes-or-no answer, performAction to pass the selector on to the base.
const PaneCommand* spectrumCommand(std::string_view selector) {
  for (const PaneCommand& command : spectrumCommands)
    if (command.selector == selector) return &command;
  return nullptr;
}

// Names the selectors that performAction handles in branches of its own, then asks the table. Both
// places must be kept in step: a selector listed only here would be claimed and then fall through
// to the base. The cut and calibration flow selectors are not listed; respondsToAction leaves the
// first to the base and answers for the second itself.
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
  // True on the first item of a new group: "Smooth Spectrum" opens one, and the two calibration
  // and centroiding items after it, with false, stay in it.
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
  // The pane's own property is tried before the base's, and the first one that is set wins, so a
  // single loop over the menu can enable items of both kinds. An item with neither, such as a
  // separator, gives an empty string and keeps its enabled state.
  for (const char* property : {commandSelectorProperty, "selector"})
    if (const QVariant selector = action->property(property); selector.isValid()) return selector.toByteArray().toStdString();
  return {};
}

// A number of a script record, or none.
std::optional<double> numberField(const Value::Dictionary& record, const char* key) {
  const auto found = record.find(key);
  // A missing key gives none instead of 0, so that callers can tell an absent "location" from a
  // range that starts at 0.
  if (found == record.end()) return std::nullopt;
  return found->second.doubleValue();
}

// The records of "xRange": one record, or a list of them.
std::vector<const Value::Dictionary*> rangeRecords(const Value::Dictionary& arguments) {
  // The result holds pointers to the records, not copies, so it must not be kept longer than the
  // arguments it was read from.
  std::vector<const Value::Dictionary*> records;
  const auto found = arguments.find("xRange");
  if (found == arguments.end()) return records;
  if (const Value::Dictionary* one = found->second.dictionaryValue()) records.push_back(one);
  // List entries that are not records are passed over silently: a list of a record, a number and a
  // record gives two results, in list order. An absent "xRange" gives an empty result.
  if (const Value::Array* many = found->second.arrayValue())
    for (const Value& entry : *many)
      if (const Value::Dictionary* record = entry.dictionaryValue()) records.push_back(record);
  return records;
}

}  // namespace

// ---- The context menu and enabling

const std::vector<MainMenu::ViewCommand>& Spectrum_Display::menuCommands() {
  // The list is built on the first call and kept for the rest of the run, so the returned
  // reference stays valid.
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

// Fills the new menu completely, the given items first and then the base's, before the previous
// one is retired, so it can be called again to replace the menu.
void Spectrum_Display::installContextMenu(const std::vector<ContextMenuItem>& items) {
  auto* menu = new QMenu(this);
  menu->setFont(QApplication::font("QMenu"));
  QPointer<Spectrum_Display> self(this);
  for (const ContextMenuItem& item : items) {
    QAction* action = menu->addAction(QString::fromUtf8(item.title));
    action->setProperty(commandSelectorProperty, QByteArray::fromStdString(item.selector));
    // The selector is captured as a copy because item refers to the caller's vector, which may be
    // gone by the time the user picks the entry.
    connect(action, &QAction::triggered, this, [self, selector = item.selector] {
      if (self != nullptr) sendAction(selector, self.data(), nullptr);
    });
  }
  addToContextMenu(menu);
  // The base names its own menu and enables its own items; this menu takes the name over.
  if (QMenu* previous = contextMenu()) {
    // deleteLater destroys the old menu only once control returns to the event loop, so both menus
    // exist for a while. Clearing the name keeps the two from sharing it in the meantime.
    previous->setObjectName(QString());
    previous->deleteLater();
  }
  menu->setObjectName(QStringLiteral("paneContextMenu"));
  // Enabling is worked out each time the menu opens, since it depends on selections, labels and a
  // running reconstruction, which change in between. The menu is also the connection's context, so
  // the connection ends with it.
  connect(menu, &QMenu::aboutToShow, menu, [self, menu] {
    if (self == nullptr) return;
    for (QAction* action : menu->actions())
      if (const std::string selector = selectorOfItem(action); !selector.empty()) action->setEnabled(self->validateAction(selector));
  });
}

bool Spectrum_Display::respondsToAction(std::string_view selector) const {
  // The calibration flow is answered for only while the window offers its panels, and the base is
  // not asked about it.
  if (selector == calibrationFlowSelector) return spectrumPanels() != nullptr;
  return isOwnCommand(selector) || DisplayPane::respondsToAction(selector);
}

bool Spectrum_Display::validateAction(std::string_view selector) const {
  // Calibration is as available as the flow command that performAction sends on for it, so the
  // question is passed on for that selector. The const_cast is there because the free function is
  // given a non-const pane, while this method is const.
  if (selector == calibrateSpectrumSelector)
    return tessivane::validateAction(calibrationFlowSelector, const_cast<Spectrum_Display*>(this));
  // The window's panels decide alone here; neither the facts below nor the base are consulted.
  if (selector == selectScalePanelSelector) return spectrumPanels() != nullptr;
  const SpectrumSingle* shown = manager_.spectrum();
  // The facts are gathered afresh for each question. Counting chromatograms goes to the store, so
  // the && keeps it from running unless one of the two panel commands is asked about.
  // exactlySpectrumPane compares the dynamic type and is therefore false in a subclass, where a
  // dynamic_cast would succeed. A reconstruction that exists but has finished does not count as
  // running, and an empty list of projected masses counts as none.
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
  // The pane's rule can only forbid: a command that passes it must still be accepted by the base.
  if (!SpectrumCommandEnabling::passesCondition(selector, facts)) return false;
  return DisplayPane::validateAction(selector);
}

bool Spectrum_Display::storeHoldsAChromatogram() const {
  const ManagedObject* shown = manager_.representedObject().storedObject.get();
  ManagedObjectContext* context = shown != nullptr ? shown->managedObjectContext() : nullptr;
  if (context == nullptr) return false;
  // One hit settles the question, hence the limit of 1. A count that gives no value is taken as 0,
  // which means no chromatogram.
  return context->countForFetchRequest(FetchRequest{.entityName = "Chromatogram", .fetchLimit = 1}).value_or(0) > 0;
}

// Selectors are tried against the pane's own branches, then the table, then the base, so a match
// here keeps the base from acting. calibrateSpectrumSelector opens nothing itself: it sends
// calibrationFlowSelector on, and that selector has its own branch, which starts the work flow.
// validateAction is not consulted here, so a caller that cares whether the command is enabled has
// to ask first.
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
  // Null when the pane has no window services or they offer no panel opener; callers have to test
  // for it.
  WindowServices* services = paneEnvironment().windowServices;
  return services != nullptr ? services->spectrumPanels() : nullptr;
}

SpectrumPanelOpener::PaneResolver Spectrum_Display::paneResolver() {
  // The resolver looks the pane up anew at each call and gives null once the pane is destroyed, so
  // whoever keeps it longer does not hold a dangling pointer.
  return [pane = QPointer<Spectrum_Display>(this)]() -> SpectrumPaneAccess* { return pane.data(); };
}

void Spectrum_Display::startCalibrationWorkFlow() {
  if (SpectrumPanelOpener* panels = spectrumPanels()) panels->startCalibrationWorkFlow(paneResolver());
}

// ---- Cut

void Spectrum_Display::cutPane() {
  // When another pane is the viewer, the whole cut is handed to it, and this pane's overlays are
  // not looked at. It goes through performAction so that the viewer's own class decides what
  // cutting means.
  DisplayPane* viewer = tessivaneViewerDisplayPane();
  if (viewer != this) {
    viewer->performAction(cutSelector, nullptr);
    return;
  }
  if (manager_.overlays().empty()) {
    cut();
    return;
  }
  PaneGridHost* host = gridHost();
  // Cuts take the pane apart from the top: with overlays A and B, the first cut removes B, the
  // second A, and the third reaches the pane itself. Without a grid host there is no undo manager
  // to pass, and the removal is asked for with null.
  manager_.removeOverlay(manager_.overlays().back(), host != nullptr ? &host->undoManager() : nullptr);
}

// ---- The copy look: no selections, no outlines of info paths, info elements on the text background,
// labels without background

void Spectrum_Display::prepareViewForCopyWithUndo(UndoManager& undo) {
  // The changes below keep one order: the undo step is registered with the present value captured,
  // and then the value is changed. Turned round, the step would restore the copy look instead of
  // the normal one.
  DisplayPane::prepareViewForCopyWithUndo(undo);
  for (DrawContainer* layer : {selectionView_.data(), frontView_.data()}) {
    if (layer == nullptr) continue;
    // The undo step may run after the layer is gone; the QPointer is null then, and the step does
    // nothing.
    QPointer<DrawContainer> held(layer);
    // The former state is put back, not simply "visible": a layer that was already hidden stays
    // hidden after the undo.
    undo.registerUndo(this, [held, wasHidden = layer->isHidden()] {
      if (held != nullptr) held->setHidden(wasHidden);
    });
    layer->setHidden(true);
  }
  // The movable labels lose their background.
  for (SpectrumLabel* label : labels_->all()) {
    QPointer<SpectrumLabel> held(label);
    undo.registerUndo(this, [held, background = label->backgroundColor()] {
      if (held != nullptr) held->setBackgroundColor(background);
    });
    label->setBackgroundColor(Qt::transparent);
  }
  DrawContainer* info = viewOfSpectrumInfo();
  if (info == nullptr) return;
  for (const std::shared_ptr<Drawable>& drawable : info->drawElements()) {
    auto primitive = std::dynamic_pointer_cast<DrawPrimitive>(drawable);
    if (primitive == nullptr) continue;
    // The shared pointer is captured by value, so the element lives as long as the undo step, even
    // if the info view drops it meanwhile. The width is saved for each primitive, although only
    // paths get a new one below.
    undo.registerUndo(this, [primitive, width = primitive->lineWidth(), background = primitive->backgroundColor()] {
      primitive->setLineWidth(width);
      primitive->setBackgroundColor(background);
    });
    if (std::holds_alternative<BezierPath>(primitive->graphic())) primitive->setLineWidth(0.0);
    primitive->setBackgroundColor(Color::named(NamedColor::textBackgroundColor));
  }
  info->update();
}

// ---- Script commands

std::string Spectrum_Display::dataObject() const {
  const SpectrumSingle* shown = manager_.spectrum();
  return shown != nullptr ? uriOfObject(*shown) : std::string();
}

void Spectrum_Display::displayRange(const Value::Dictionary& arguments) {
  const std::vector<const Value::Dictionary*> records = rangeRecords(arguments);
  // Only the first record counts, even when a list is given. A location of 400 with a length of
  // 200 draws 400 to 600; if the record or either number is missing, drawSpectrum is called
  // without a range.
  const Value::Dictionary* record = records.empty() ? nullptr : records.front();
  const std::optional<double> location = record != nullptr ? numberField(*record, "location") : std::nullopt;
  const std::optional<double> length = record != nullptr ? numberField(*record, "length") : std::nullopt;
  if (location && length)
    manager_.drawSpectrumFromXToX(*location, *location + *length);
  else
    manager_.drawSpectrum();
}

void Spectrum_Display::addSelection(const Value::Dictionary& arguments) {
  // Unlike displayRange, this goes through the whole list: a location of 500 with a length of 10
  // selects 500 to 510. An incomplete record is logged and skipped, and the ones after it are
  // still added.
  for (const Value::Dictionary* record : rangeRecords(arguments)) {
    const std::optional<double> location = numberField(*record, "location");
    const std::optional<double> length = numberField(*record, "length");
    if (!location || !length) {
      logInfo(displaysLogCategory, "A selection asked by a script was skipped: its range lacks \"location\" or \"length\".");
      continue;
    }
    selections_->addSelectionFromXToX(*location, *location + *length);
  }
}

void Spectrum_Display::addLabel(const Value::Dictionary& arguments) {
  // The old selections go first so that the labels follow the script's ranges alone. The new
  // selections are left in place afterwards, and labelSelectedPeaks runs even if no range was
  // usable.
  selections_->removeAllSelections();
  addSelection(arguments);
  labels_->labelSelectedPeaks();
}

void Spectrum_Display::addTextLabel(const Value::Dictionary& arguments) {
  const auto info = arguments.find("info");
  const std::string* text = info != arguments.end() ? info->second.stringValue() : nullptr;
  const std::optional<double> x = numberField(arguments, "xPosition");
  // The position is tested for presence, not value, so 0 is accepted. Both entries are read
  // straight from the arguments, not from an "xRange" record.
  if (text == nullptr || !x) {
    logInfo(displaysLogCategory, "A text label asked by a script was skipped: it lacks \"info\" or \"xPosition\".");
    return;
  }
  labels_->addTextLabel(*text, *x);
}

void Spectrum_Display::removeLabels() { labels_->removeAllLabels(); }

void Spectrum_Display::removeSelections() { selections_->removeAllSelections(); }

}  // namespace tessivane
