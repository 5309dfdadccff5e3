// ChromSpectrum_Display - structure: drop types, assistant rows, context menu, tool tip, the
// markers of linked spectra. What the pane shows is its role ChromSpectrumReconstruction.
#include "tessivane/displays/chromatogram/ChromSpectrum_Display.h"

#include <QtCore/QPointer>
#include <QtWidgets/QApplication>
#include <QtWidgets/QMenu>
#include <memory>
#include <typeinfo>
#include <utility>

#include "foundations/ProcessReportSink.h"
#include "platform/settings/UserDefaults.h"
#include "stored/Chromatogram.h"
#include "stored/ChromatogramSpectrum.h"
#include "stored/spectra/SpectrumSinglePeaks.h"
#include "stored/spectra/SpectrumSinglePointQueries.h"
#include "tessivane/displays/chromatogram/ChromSpectrumDrops.h"
#include "tessivane/displays/chromatogram/ChromSpectrumMatchedSpectrum.h"
#include "tessivane/displays/chromatogram/ChromSpectrumReconstruction.h"
#include "tessivane/displays/chromatogram/ChromSpectrumWalking.h"
#include "tessivane/displays/chromatogram/ChromatogramRunCommands.h"
#include "tessivane/displays/chromatogram/ChromatogramTimeMarkers.h"
#include "tessivane/displays/framework/Gesture.h"
#include "tessivane/displays/framework/Link.h"
#include "tessivane/displays/spectrum/SpectrumDisplayInput.h"
#include "tessivane/displays/spectrum/SpectrumDisplayLayers.h"
#include "tessivane/displays/spectrum/SpectrumDisplayLayout.h"
#include "tessivane/displays/spectrum/Spectrum_DisplayManager.h"
#include "tessivane/drawing/DrawContainer.h"
#include "tessivane/drawing/rules/Rects.h"
#include "tessivane/ui/ModifierMap.h"
#include "tessivane/ui/PasteboardType.h"
#include "tessivane/ui/SentAction.h"

namespace tessivane {

namespace {

// The property by which the pane's menu items name their action (the pane framework validates them).
constexpr const char* menuSelectorProperty = sentActionProperty;

}  // namespace

// The base class is complete before the members start, so each role can be handed the finished
// Spectrum_Display part of this pane. The roles themselves are built in the order of their
// declaration. One built earlier must therefore not call in its constructor on one built later,
// whose pointer is still null.
ChromSpectrum_Display::ChromSpectrum_Display(Spectrum_DisplayManager& manager, DelayedTaskScheduler& scheduler)
    : Spectrum_Display(manager, scheduler),
      drops_(std::make_unique<ChromSpectrumDrops>(*this, manager)),
      reconstruction_(std::make_unique<ChromSpectrumReconstruction>(*this)),
      traceWalking_(std::make_unique<ChromSpectrumWalking>(*this)),
      matchedSpectrum_(std::make_unique<ChromSpectrumMatchedSpectrum>(*this)) {
  for (const std::string_view name : dropTypeNames()) dropTypes_.push_back(pasteboardType(name));
  // Needs the base constructor's input table and the role traceWalking_, so it runs in the body.
  // It may run once only: it wraps the arrow actions it finds, and a second call would wrap its
  // own wrappers.
  replaceInputActions();
  // Within the constructor the virtual call ends at this class, so a subclass that overrides the
  // rows has to generate them again itself. The call also makes the context menu.
  generateAssistantInfoText();
}

// Defined here because the header only declares the role classes, and unique_ptr needs their full
// types to delete them.
ChromSpectrum_Display::~ChromSpectrum_Display() = default;

// A sink that was set wins. Otherwise the sink is looked up on every call from the context of the
// run shown now, so it follows a replaced trace; without a run the lookup gets a null context.
ReportSink& ChromSpectrum_Display::reportSink() const {
  if (reportSink_ != nullptr) return *reportSink_;
  const Chromatogram* run = chromatogram();
  return reportSinkOf(run != nullptr ? run->managedObjectContext() : nullptr);
}

// ---- What the pane shows

bool ChromSpectrum_Display::isReconstructing() const { return reconstruction_->isReconstructing(); }

void ChromSpectrum_Display::displayNullSpectrum() { reconstruction_->displayNullSpectrum(); }

void ChromSpectrum_Display::displayChromatogramSpectrum(ChromatogramSpectrum* trace) {
  reconstruction_->displayChromatogramSpectrum(trace);
}

void ChromSpectrum_Display::displayChromatogramFromXToX(double fromX, double toX, std::optional<double> aroundTimePoint,
                                                        std::shared_ptr<Operation> completion) {
  // The completion is moved on, so the pane keeps no share of the operation.
  reconstruction_->displayChromatogramFromXToX(fromX, toX, aroundTimePoint, std::move(completion));
}

void ChromSpectrum_Display::displayFragmentChromatogramFromXToX(double fromX, double toX, PrecursorSelection* precursor,
                                                                std::optional<double> aroundTimePoint,
                                                                std::shared_ptr<Operation> completion) {
  reconstruction_->displayFragmentChromatogramFromXToX(fromX, toX, precursor, aroundTimePoint, std::move(completion));
}

void ChromSpectrum_Display::displayChromatogramFromXRanges(std::vector<Interval> windows, std::optional<Interval> timeRange) {
  reconstruction_->displayChromatogramFromXRanges(std::move(windows), timeRange);
}

void ChromSpectrum_Display::displayFragmentChromatogramFromXRanges(std::vector<Interval> windows,
                                                                   std::optional<Interval> timeRange,
                                                                   PrecursorSelection* precursor,
                                                                   std::shared_ptr<Operation> completion) {
  reconstruction_->displayFragmentChromatogramFromXRanges(std::move(windows), timeRange, precursor, std::move(completion));
}

Spectrum_Display* ChromSpectrum_Display::spectrumSheetTarget(Chromatogram& run) {
  return reconstruction_->spectrumSheetTarget(run);
}

bool ChromSpectrum_Display::offersDropType(const DragInfo& info) const { return ChromSpectrumDrops::offersDrop(info); }

std::uint32_t ChromSpectrum_Display::draggingEntered(const DragInfo& info) { return drops_->draggingEntered(info); }

bool ChromSpectrum_Display::performDragOperation(const DragInfo& info) { return drops_->performDragOperation(info); }

// ---- Spectra from the trace

void ChromSpectrum_Display::replaceInputActions() {
  // A reference to the input's own table: the assignments below replace its entries in place, and
  // entries not named here keep the spectrum pane's behaviour.
  SpectrumDisplayInput::Actions& actions = input().actions();
  // This entry hands its gesture back to the caller, while the Shift entry below returns nothing
  // and so has to start the tracking itself with trackIn.
  actions.optionCommandDrag = [this](const GestureEvent&) { return traceWalking_->spectrumRangeGesture(LinkedSpectrum::ofTheTrace); };
  actions.optionCommandShiftClick = [this](const GestureEvent& press) {
    Chromatogram* run = chromatogram();
    // A run whose parallel fragmentation is not recorded counts as one without it, and the press
    // then does nothing.
    if (run == nullptr || !run->parallelFragmentation().value_or(false)) return;
    input().trackIn(traceWalking_->spectrumRangeGesture(LinkedSpectrum::parallel), press, paneLayout().spectrumDisplayRegion());
  };
  actions.spectrumDoubleClick = [this](const GestureEvent&) { traceWalking_->restoreFormerTimeRange(); };
  // Builds an arrow action that tries the fragment walk first and falls back to the action it was
  // given. The fallback is stored in the returned closure, and it runs only when
  // walkFragmentSpectra answers false, that is for a trace of another kind.
  const auto walkingFragmentSpectraFirst = [this](bool right, SpectrumDisplayInput::Click walkSpectra) {
    return [this, right, walkSpectra = std::move(walkSpectra)](const GestureEvent& press) {
      if (!traceWalking_->walkFragmentSpectra(right, press)) walkSpectra(press);
    };
  };
  // The old entry is copied into the wrapper's parameter before the assignment overwrites it, so
  // the spectrum pane's own walk survives as the fallback.
  actions.rightArrow = walkingFragmentSpectraFirst(true, actions.rightArrow);
  actions.leftArrow = walkingFragmentSpectraFirst(false, actions.leftArrow);
}

// The list is built at the first call and lives until the program ends, so the returned reference
// stays valid. Its order is the order in which a drop picks a type; moving a name changes which
// type wins when a drag carries several.
const std::vector<std::string_view>& ChromSpectrum_Display::dropTypeNames() {
  static const std::vector<std::string_view> names{
      "ChromatogramLinkage",
      "SpectrumLinkage",
      "FragmentLinkage",
      "DatabaseSearchLinkage",
      "DatabaseSearchPeptideLinkage",
      "PrecursorLinkage",
      "IonGroupLinkage",
      "NormIonGroup",
      "MapLinkage",
      "MolecularReferencesLinkage",
      "ProteinGroupLinkage",
      "MarkerFragmentGroup",
      "ChromatographicMatchSpectrum",
      "MolecularMarkerGroupLinkage",
      "ProteinIDObjects",
      "ProteinObjects",
      "PrecursorListGroup",
  };
  return names;
}

// Null both when nothing is shown and when the shown spectrum is not a ChromatogramSpectrum, so
// callers need one check only.
ChromatogramSpectrum* ChromSpectrum_Display::shownTrace() const {
  return dynamic_cast<ChromatogramSpectrum*>(spectrumDisplayManager().spectrum());
}

// Asks whatever spectrum is shown, not only a trace: a run can be found here while shownTrace() is
// null.
Chromatogram* ChromSpectrum_Display::chromatogram() const {
  SpectrumSingle* shown = spectrumDisplayManager().spectrum();
  return shown != nullptr ? shown->chromatogram() : nullptr;
}

// Compares the exact dynamic type, which a dynamic_cast would not do: a subclass of this pane gets
// SpectrumLabelPane::other unless it overrides the method.
SpectrumLabelPane ChromSpectrum_Display::labelPaneKind() const {
  return typeid(*this) == typeid(ChromSpectrum_Display) ? SpectrumLabelPane::chromatogramSpectrum : SpectrumLabelPane::other;
}

// Has effects beyond its result: it installs the joined rows as the pane's assistant info and
// makes the context menu anew. The key names come from ModifierMap, so the rows show the names it
// gives for the modifiers.
std::vector<AssistantEntry> ChromSpectrum_Display::generateAssistantInfoText() {
  const std::string option = ModifierMap::keyNameOfOption().toStdString();
  const std::string command = ModifierMap::keyNameOfCommand().toStdString();
  const std::string control = ModifierMap::keyNameOfControl().toStdString();
  const std::string region(chromatogramRegion);
  std::vector<AssistantEntry> entries = Spectrum_Display::generateAssistantInfoText();
  const std::vector<AssistantEntry> chromatogramEntries{
      {region, option + "+" + command + " Click or drag mouse", "Generates a spectrum"},
      {region, option + " Drag mouse", "Zooms the chromatogram"},
      {region, "Double click", "Zooms to former view"},
      {region, command + " Drag mouse",
       "Measures within the chromatogram or\nif displaying a quantitative ion chromatogram: editing a linked by "
       "integration calculated ion quantity"},
      {region, "\u2192", "For a linked spectrum: next spectrum within the chromatogram"},
      {region, "\u2190", "For a linked spectrum: previous spectrum within the chromatogram"},
      {region, option + "+\u2192, " + option + "+\u2190", "Slides chromatogram"},
      {region, control + "+\u2192, " + control + "+\u2190", "Shifts chromatogram"},
      {region, "Mouse scroll", "Scrolls the chromatogram"},
      {region, "Shift Mouse scroll", "Scrolls the chromatogram horizontally"},
      // The pinch of a touchpad, for a mouse.
      {region, command + " Mouse scroll", "Zooms the chromatogram about the pointer"},
      {"x-Axis region", "Drag mouse", "Zooms the chromatogram"},
      {"x-Axis region", "Double click", "Zooms to full view"},
      {"y-Axis region", "Double click", "Auto-normalizes"},
      {"y-Axis region", option + " Double click", "Normalizes to 0"},
      {"Label", option + " click and drag", "Allows to drop the label into an ion group"},
  };
  entries.insert(entries.end(), chromatogramEntries.begin(), chromatogramEntries.end());
  setAssistantInfo(entries);
  generateContextMenu();
  return entries;
}

// The pane framework's menu (its pane items) with the chromatogram pane's items before them.
void ChromSpectrum_Display::generateContextMenu() {
  // Names DisplayPane directly and so passes over Spectrum_Display in the class chain. It has to
  // come first, because the items below are added to the menu it leaves behind.
  DisplayPane::generateContextMenu();
  QMenu* menu = contextMenu();
  if (menu == nullptr) return;
  menu->setFont(QApplication::font("QMenu"));
  // Remembered before anything is added, as the place to insert at. In an empty menu it is null,
  // and insertActions then appends.
  QAction* first = menu->actions().isEmpty() ? nullptr : menu->actions().front();
  QList<QAction*> items;
  auto* fullRange = new QAction(QStringLiteral("Full Range"), menu);
  setSentAction(*fullRange, "drawSpectrum");
  // The connection ends with the pane, its context object. The QPointer covers the other case, a
  // manager that is deleted while the pane still lives.
  QObject::connect(fullRange, &QAction::triggered, this,
                   [manager = QPointer<Spectrum_DisplayManager>(&spectrumDisplayManager())] {
                     if (manager != nullptr) manager->drawSpectrum();
                   });
  items.push_back(fullRange);
  const std::pair<const char*, const char*> paneItems[] = {
      {"Label Peaks", "labelSelectedPeaks:"},      {"Remove Labels", "removeAllLabels:"},
      {"Spectrum...", "displaySpectrumPanel:"},    {"Show Normalization", "showNormalization:"},
      {"Reset Norm-Protein", "resetNormProtein:"},
  };
  for (const auto& [title, selector] : paneItems) {
    auto* item = new QAction(QString::fromUtf8(title), menu);
    // The property carries the selector to the aboutToShow handler below, which asks for it to
    // enable or disable the item.
    item->setProperty(menuSelectorProperty, QByteArray(selector));
    // The closure owns a copy of the selector and goes through the virtual performAction, so a
    // menu choice takes the same path as the action sent from elsewhere.
    QObject::connect(item, &QAction::triggered, this,
                     [pane = QPointer<ChromSpectrum_Display>(this), action = std::string(selector)] {
                       if (pane != nullptr) pane->performAction(action, nullptr);
                     });
    items.push_back(item);
  }
  // The separator must be inserted after the items. With one pane item A the menu reads Full Range
  // to Reset Norm-Protein, separator, A; in the reverse order the separator would stand at the
  // top.
  menu->insertActions(first, items);
  if (first != nullptr) menu->insertSeparator(first);
  // The run decides which of the pane's items are enabled.
  QObject::connect(menu, &QMenu::aboutToShow, this, [pane = QPointer<ChromSpectrum_Display>(this), items] {
    // Runs at each opening, since the shown run may have changed since the menu was made. The
    // captured item pointers belong to the menu that sends the signal.
    if (pane == nullptr) return;
    for (QAction* item : items)
      if (const QVariant selector = item->property(menuSelectorProperty); selector.isValid())
        item->setEnabled(pane->validateAction(selector.toByteArray().toStdString()));
  });
}

// With the default displayInfoMessages off there is no tip at all, not even the spectrum pane's.
// Without a curve, or with the pointer outside its rectangle, the spectrum pane decides.
QString ChromSpectrum_Display::toolTipAt(QPointF widgetPosition) const {
  if (!UserDefaults::standard().boolForKey("displayInfoMessages")) return {};
  if (const DrawContainer* curve = layers().viewOfSpectrum();
      curve != nullptr &&
      rectContainsPoint(Rect{static_cast<double>(curve->x()), static_cast<double>(curve->y()),
                             static_cast<double>(curve->width()), static_cast<double>(curve->height())},
                        Point{widgetPosition.x(), widgetPosition.y()}))
    return QString::fromStdString(composeInfoTextForRegion(std::string(chromatogramRegion)));
  return Spectrum_Display::toolTipAt(widgetPosition);
}

// ---- Markers of linked spectra

void ChromSpectrum_Display::redrawLinkMarkers() {
  // The marker helper is a temporary made for this one call from the current manager, so the pane
  // holds no marker state of its own.
  ChromatogramTimeMarkers(spectrumDisplayManager()).drawChromatogramTimeMarker();
}

void ChromSpectrum_Display::drawLinkMarkerForSpectrum(SpectrumSingle& spectrum, Link& link) {
  ChromatogramTimeMarkers(spectrumDisplayManager()).drawChromatogramTimeMarkerForSpectrum(&spectrum, link);
}

void ChromSpectrum_Display::selectionDragEnded(double x1, double x2) {
  // Tested before the trace, so nothing is integrated when nobody listens.
  if (!quantityTransmitter_) return;
  const ChromatogramSpectrum* trace = shownTrace();
  if (trace == nullptr) return;
  // The transmitter may replace the pane's feedback, or the pane's trace: it gets copies.
  const QuantityTransmitter transmitter = quantityTransmitter_;
  transmitter(static_cast<float>(integrateBetweenXAndX(*trace, x1, x2)), x1, x2);
}

// ---- The actions the pane answers

bool ChromSpectrum_Display::respondsToAction(std::string_view selector) const {
  return selector == showMatchedSpectrumSelector || ChromatogramRunCommands::isRunCommand(selector, false) ||
         Spectrum_Display::respondsToAction(selector);
}

bool ChromSpectrum_Display::validateAction(std::string_view selector) const {
  // A run command has to pass two tests: the run's own, which can only refuse here, and then the
  // spectrum pane's at the end. The const_cast is needed because ChromatogramRunCommands takes a
  // pane it may change, while this method is const.
  if (ChromatogramRunCommands::isRunCommand(selector, false) &&
      !ChromatogramRunCommands(*const_cast<ChromSpectrum_Display*>(this), chromatogram()).isEnabled(selector))
    return false;
  if (selector == showMatchedSpectrumSelector) return DisplayPane::validateAction(selector);
  return Spectrum_Display::validateAction(selector);
}

// A selector added here must also be known to respondsToAction and validateAction. The run
// commands get reportSink_ as it stands, null when none was set, and not the result of
// reportSink().
void ChromSpectrum_Display::performAction(std::string_view selector, QObject* sender) {
  if (selector == showMatchedSpectrumSelector) matchedSpectrum_->show();
  else if (ChromatogramRunCommands::isRunCommand(selector, false))
    ChromatogramRunCommands(*this, chromatogram(), reportSink_).perform(selector);
  else Spectrum_Display::performAction(selector, sender);
}

// ---- The measured values of a Command drag, which a linked quantity hears

Spectrum_Display::MeasurementValues ChromSpectrum_Display::calculateDataValuesFromSelection(const Rect& inSpectrumView) const {
  const DrawContainer* curve = layers().viewOfSpectrum();
  const SpectrumSingle* shown = spectrumDisplayManager().spectrum();
  if (curve == nullptr || shown == nullptr) return {};
  // The bounds of the transformed rectangle: a flipping transform still gives a positive extent.
  const QRectF bounds = curve->viewToDataTransformation().mapRect(
      QRectF(inSpectrumView.x, inSpectrumView.y, inSpectrumView.width, inSpectrumView.height).normalized());
  // Start is never above end, whichever way the user dragged: a rectangle at x 10 with width -4 is
  // normalized to 6 to 10 before it is mapped.
  const double start = bounds.x();
  const double end = bounds.x() + bounds.width();
  const MeasurementValues values{.deltaX = static_cast<float>(bounds.width()),
                                 .deltaY = static_cast<float>(bounds.height()),
                                 .integral = static_cast<float>(integrateBetweenXAndX(*shown, start, end)),
                                 .ySum = static_cast<float>(ySumBetweenXAndX(*shown, start, end))};
  // Measuring is not silent although the method is const: each call reaches the transmitter. It
  // gets the integral rounded to float but the bounds in full double precision.
  if (quantityTransmitter_) quantityTransmitter_(values.integral, start, end);
  return values;
}

}  // namespace tessivane
