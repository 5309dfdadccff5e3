/*
 * Shows the fragment spectra of a run as a table of precursors, with an optional filter strip
 * above it and a busy indicator over it. awakeFromNib ties the manager's rows to the table through
 * a model and mirrors the selection, so that picking a single row in the focused table makes the
 * manager show its fragment spectrum. Drags are judged in draggingEntered, which the drop runs
 * again before it hands the manager a run, a filter or a link. The layout is worked out in
 * addStaticConstraints from whether the strip is hidden, so the strip must be shown or hidden
 * before that call. Menu and touch bar commands arrive as selectors, and the selected rows are
 * kept with the window state.
 */
#include "tessivane/displays/markers/Precursor_Display.h"

#include <QtCore/QPointer>
#include <QtGui/QContextMenuEvent>
#include <QtWidgets/QApplication>
#include <QtWidgets/QFileDialog>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QMenu>
#include <QtWidgets/QProgressBar>
#include <QtWidgets/QToolTip>
#include <cmath>
#include <optional>
#include <set>
#include <span>

#include "exchange/PrecursorIonListExport.h"
#include "platform/core/ResultIntent.h"
#include "platform/settings/UserDefaults.h"
#include "stored/Chromatogram.h"
#include "stored/ChromatogramMap.h"
#include "stored/FragmentSpectrum.h"
#include "stored/MarkerFragmentGroup.h"
#include "stored/PrecursorSelection.h"
#include "stored/SpectrumView.h"
#include "tessivane/displays/actions/rules/PaneStripItems.h"
#include "tessivane/displays/framework/Link.h"
#include "tessivane/displays/framework/LinkWiring.h"
#include "tessivane/displays/common/RunExportSheets.h"
#include "tessivane/displays/framework/PaneDropRouting.h"
#include "tessivane/displays/framework/PaneGridHost.h"
#include "tessivane/displays/framework/PaneRequests.h"
#include "tessivane/displays/framework/StoredObjectURI.h"
#include "tessivane/displays/markers/Precursor_DisplayFilter.h"
#include "tessivane/displays/markers/Precursor_DisplayManager.h"
#include "tessivane/displays/spectrum/FragSpectrum_Display.h"
#include "tessivane/displays/spectrum/Spectrum_DisplayManager.h"
#include "tessivane/displays/tables/RestorableTableView.h"
#include "tessivane/drawing/DrawContainer.h"
#include "tessivane/ui/Alert.h"
#include "tessivane/ui/ArrayControllerModel.h"
#include "tessivane/ui/CellDelegate.h"
#include "tessivane/ui/DragInfo.h"
#include "tessivane/ui/FindByTag.h"
#include "tessivane/ui/ModifierMap.h"
#include "tessivane/ui/rules/TouchBarIdentifiers.h"
#include "tessivane/ui/SentAction.h"

namespace tessivane {
namespace {

using Filter = PrecursorTableRules::FragmentSpectrumFilter;

// The order matters: a drag that offers several of these types is treated as the first one listed,
// so one offering both the chromatogram and the map type counts as a chromatogram.
constexpr std::string_view dropTypes[] = {Precursor_Display::chromatogramLinkageType,
                                          Precursor_Display::fragmentLinkageType, Precursor_Display::mapLinkageType,
                                          Precursor_Display::markerFragmentGroupType};

// The first of the pane's drop types the drag offers; empty for none.
std::string_view offeredType(const DragInfo& info) {
  // The types are their own keys, hence the function that returns its argument. The empty fallback
  // equals none of the drop types, and event() reads it as a drag that is not for this pane.
  return firstOfferedType(info, std::span<const std::string_view>(dropTypes), [](std::string_view type) { return type; })
      .value_or(std::string_view());
}

// The run of a dragged chromatogram pane: its trace's run.
Chromatogram* runOfChromatogramPane(const DragInfo& info) {
  // Each step may find nothing, for example when the drag comes from a pane with another kind of
  // manager; the result is then null and the drag is refused.
  auto* manager = dynamic_cast<Spectrum_DisplayManager*>(sourceManagerOf(info));
  SpectrumView* view = manager != nullptr ? manager->spectrumView() : nullptr;
  SpectrumSingle* trace = view != nullptr ? view->spectrum() : nullptr;
  return trace != nullptr ? trace->chromatogram() : nullptr;
}

// The run of a dragged map pane.
Chromatogram* runOfMapPane(const DragInfo& info) {
  // A pane that says it is a map is asked for its run directly. Otherwise the source manager's
  // represented object decides, which may be the stored map or the run itself.
  const auto* pane = dynamic_cast<const ChromatogramPaneAccess*>(sourcePaneOf(info));
  if (pane != nullptr && pane->chromatogramPaneKind() == ChromatogramPaneAccess::Kind::chromatogramMap)
    return pane->paneChromatogram();
  DisplayPane_DisplayManager* manager = sourceManagerOf(info);
  if (manager == nullptr) return nullptr;
  if (auto* map = manager->representedObject().storedObject.as<ChromatogramMap>()) return map->chromatogram();
  return manager->representedObject().storedObject.as<Chromatogram>();
}

// The length is passed along because a string_view need not end in a null character.
QString text(std::string_view value) {
  return QString::fromUtf8(value.data(), static_cast<qsizetype>(value.size()));
}

}  // namespace

// Builds the table and its event hooks but gives it no model; that waits for awakeFromNib, when
// the manager and its rows are at hand.
Precursor_Display::Precursor_Display(MainQueue& mainQueue, QWidget* parent)
    : DisplayPane(parent), environmentalChanges_(*this, mainQueue) {
  table_ = new RestorableTableView(this);
  table_->setObjectName(QStringLiteral("precursorTable"));
  table_->setSelectionBehavior(QAbstractItemView::SelectRows);
  table_->setSelectionMode(QAbstractItemView::ExtendedSelection);
  table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  table_->setMouseTracking(true);  // the hover border of the identification buttons
  table_->verticalHeader()->hide();
  table_->horizontalHeader()->setStretchLastSection(true);
  table_->setItemDelegate(new CellDelegate(table_));
  table_->setContextMenuPolicy(Qt::CustomContextMenu);
  // Mouse presses in a table go to its viewport, so the filter has to sit there and not on the
  // table.
  table_->viewport()->installEventFilter(this);
  connect(table_, &QWidget::customContextMenuRequested, this, [this](const QPoint& position) {
    // A right click on an unselected row selects that row alone, so the menu's commands apply to
    // it. A click inside a selection of several rows leaves the selection as it is.
    const QModelIndex index = table_->indexAt(position);
    if (index.isValid() && !table_->selectionModel()->isRowSelected(index.row(), QModelIndex()))
      table_->selectRow(index.row());
    // The menu is made anew for each opening, before it is fetched and shown.
    generateContextMenu();
    if (QMenu* menu = contextMenu()) menu->popup(table_->viewport()->mapToGlobal(position));
  });
  if (DrawContainer* controls = paneControls().view()) {
    controls->setHandleMouseDownEvent(true);
    controls->raise();
  }
  paneControls().setOffsetSize(Size{0.0, controlOffsetWithoutStrip});
  setAcceptDrops(true);
}

Precursor_Display::~Precursor_Display() {
  // Done in the destructor's body, while the table and the model still exist.
  detachTable();
}

Precursor_DisplayManager* Precursor_Display::precursorDisplayManager() const {
  return dynamic_cast<Precursor_DisplayManager*>(displayManager());
}

Chromatogram* Precursor_Display::paneChromatogram() const {
  Precursor_DisplayManager* manager = precursorDisplayManager();
  return manager != nullptr ? manager->chromatogram() : nullptr;
}

void Precursor_Display::detachTable() {
  // The order matters: first the rows stop reporting to this pane, then the table lets go of the
  // model, and only then is the model destroyed, so neither side is left calling a model that is
  // gone.
  if (Precursor_DisplayManager* manager = precursorDisplayManager()) {
    stopListening(manager->precursorTableController());
  }
  if (table_ != nullptr) {
    releaseMirroredModel(*table_);
  }
  model_.reset();
}

// ---- Set-up

void Precursor_Display::awakeFromNib(Precursor_DisplayManager& manager) {
  Precursor_DisplayManager::Rows& rows = manager.precursorTableController();
  // The model holds no count of its own but asks the rows each time. It keeps a reference to them,
  // so the rows must outlive the model; detachTable ends that tie.
  model_ = std::make_unique<ArrayControllerModel>([&rows] { return rows.count(); });
  model_->setColumns(manager.columns());
  showArrangedObjects(*model_, rows);
  // The model must be set before the selection is mirrored, because setModel gives the view a new
  // selection model and a tie to the former one would be lost.
  table_->setModel(model_.get());
  // The callback may run after the pane has been deleted; the guarded pointer is then null and the
  // callback does nothing.
  QPointer<Precursor_Display> self(this);
  mirrorSelection(rows, *table_->selectionModel(), [self] {
    if (self == nullptr) return;
    Precursor_DisplayManager* owner = self->precursorDisplayManager();
    // A pane that is its own window has not been placed in a document window, so its selection
    // changes neither open a spectrum nor count as window state.
    if (owner == nullptr || self->window() == self.data()) return;
    // A spectrum is shown only for a single row and only while the table has the keyboard focus,
    // so a selection set by code while the focus is elsewhere does not open one. The window state
    // is marked as changed in either case.
    const auto& selected = owner->precursorTableController().selectionIndexes();
    // A row whose identifications are a pull-down waits for the user's choice in its menu.
    if (self->table_->hasFocus() && selected.size() == 1 &&
        owner->precursorCellKind(*selected.begin()) != CellKind::pullDown)
      owner->displayFragmentSpectrum();
    self->restorableStateChanged();
  });
  table_->setColumnWidth(0, 80);
  table_->setColumnWidth(1, 110);
  // A manager restored from an archive may already carry a filter; the strip is then opened at
  // once, so the user sees why rows are absent.
  if (!manager.fragmentSpectrumFilter().isNone()) applyStoredFilterToStrip();
  if (DrawContainer* controls = paneControls().view()) controls->raise();
  setBackgroundColor(inactiveBackgroundColor());
  generateAssistantInfoText();
  addStaticConstraints();
}

// The strip of a restored filter shows the filter's values.
void Precursor_Display::applyStoredFilterToStrip() {
  Precursor_DisplayManager* manager = precursorDisplayManager();
  if (manager == nullptr) return;
  // Copied before the strip is made, so nothing that happens while it is being set up can change
  // the values put into its fields.
  const Filter filter = manager->fragmentSpectrumFilter();
  createFilterView();
  Precursor_DisplayFilterManager* controls = manager->filterViewController();
  if (controls == nullptr) return;
  if (filter.kind == Filter::Kind::intensity) {
    controls->setIntensityThreshold(filter.threshold);
    controls->setThresholdQuality(filter.quality);
  } else if (filter.kind == Filter::Kind::precursorSelection) {
    // The URI may no longer lead to a precursor selection; the cast then gives null and the m/z
    // field is left as it was.
    if (const auto* selection = dynamic_cast<const PrecursorSelection*>(paneEnvironment().objectOfURI(filter.uri)))
      controls->setPrecursorMZ(selection->mz());
  }
}

void Precursor_Display::reloadTable() {
  // There is no model before awakeFromNib or after detachTable, and a reload is then simply passed
  // over.
  if (model_ != nullptr) model_->reloadData();
}

// ---- The filter strip

void Precursor_Display::createFilterView() {
  Precursor_DisplayManager* manager = precursorDisplayManager();
  if (manager == nullptr) return;
  // An existing strip is reused as long as the manager still has its controller, whatever kind of
  // strip it is. A new one depends on the run: parallel fragmentation has a nib of its own, and a
  // run that does not say, or no run at all, gets the intensity nib.
  if (filterView_ == nullptr || manager->filterViewController() == nullptr) {
    const Chromatogram* run = manager->chromatogram();
    const bool parallel = run != nullptr && run->parallelFragmentation().value_or(false);
    auto* controls = new Precursor_DisplayFilterManager(
        parallel ? Precursor_DisplayFilterManager::parallelNib : Precursor_DisplayFilterManager::intensityNib, *this);
    manager->addFilterViewController(controls);
    // Deletion is put off to the event loop, so a handler of the former strip that is still
    // running can finish.
    if (filterView_ != nullptr && filterView_ != controls->view()) filterView_->deleteLater();
    filterView_ = controls->view();
  }
  // Shown before the layout below, which gives the strip room only when it is not hidden.
  filterView_->show();
  paneControls().setOffsetSize(Size{0.0, controlOffsetWithStrip});
  addStaticConstraints();
  if (QWidget* first = findByTag(filterView_, Precursor_DisplayFilter::firstFieldTag))
    if (first->focusPolicy() != Qt::NoFocus) first->setFocus(Qt::OtherFocusReason);
}

// Opens the strip for marker fragments and filters by the group at once. A strip of another kind
// is replaced, since only the fragments nib serves this filter; a second group dropped later
// reuses the strip.
void Precursor_Display::filterForFragmentIons(MarkerFragmentGroup* group) {
  Precursor_DisplayManager* manager = precursorDisplayManager();
  if (group == nullptr || manager == nullptr) return;
  Precursor_DisplayFilterManager* controls = manager->filterViewController();
  if (controls == nullptr || controls->nibName() != Precursor_DisplayFilterManager::fragmentsNib) {
    controls = new Precursor_DisplayFilterManager(Precursor_DisplayFilterManager::fragmentsNib, *this);
    // The former strip is kept aside because filterView_ already points to the new one by the time
    // the manager takes over the controls.
    Precursor_DisplayFilter* earlier = filterView_;
    filterView_ = controls->view();
    manager->addFilterViewController(controls);
    if (earlier != nullptr && earlier != filterView_.data()) earlier->deleteLater();
  }
  // The group must be set before filterForFragments runs at the end, since that call takes no
  // argument.
  controls->setFragmentFilterGroup(group);
  filterView_->show();
  paneControls().setOffsetSize(Size{0.0, controlOffsetWithStrip});
  addStaticConstraints();
  controls->filterForFragments();
}

// The table regains the strip's room only if the strip is already hidden or gone, because the
// layout checks the strip itself and not this call.
void Precursor_Display::filterViewClosed() {
  paneControls().setOffsetSize(Size{0.0, controlOffsetWithoutStrip});
  addStaticConstraints();
}

void Precursor_Display::startActivityIndicator() {
  // Centres the square in the pane: with a side of 32 in a pane 400 wide, its left edge would be
  // at 200 - 16 = 184.
  const QRect frame(width() / 2 - activityIndicatorSide / 2, height() / 2 - activityIndicatorSide / 2,
                    activityIndicatorSide, activityIndicatorSide);
  // Made on first use, then only hidden and shown again; addStaticConstraints keeps it centred
  // when the pane changes size.
  if (activityIndicator_ == nullptr) {
    activityIndicator_ = new QProgressBar(this);
    activityIndicator_->setObjectName(QStringLiteral("precursorActivityIndicator"));
    activityIndicator_->setRange(0, 0);  // busy, no measure of progress
    activityIndicator_->setTextVisible(false);
    activityIndicator_->setGeometry(frame);
  }
  activityIndicator_->show();
  activityIndicator_->raise();
}

void Precursor_Display::stopActivityIndicator() {
  if (activityIndicator_ != nullptr) activityIndicator_->hide();
}

// ---- Layout and colours

void Precursor_Display::addStaticConstraints() {
  if (table_ == nullptr) return;
  // isHidden tells whether the strip itself was hidden. isVisible would also be false while the
  // pane is not yet on screen, and the strip would then get no room in the first layout.
  const bool stripShown = filterView_ != nullptr && !filterView_->isHidden();
  const int top = stripShown ? Precursor_DisplayFilter::stripHeight : 0;
  if (stripShown) filterView_->setGeometry(0, 0, width(), Precursor_DisplayFilter::stripHeight);
  // The height is kept from going negative: a pane 20 high under a strip of 30 would give -10, and
  // the table gets 0.
  table_->setGeometry(0, top, width(), std::max(height() - top, 0));
  paneControls().setOffsetSize(Size{0.0, stripShown ? controlOffsetWithStrip : controlOffsetWithoutStrip});
  DisplayPane::addStaticConstraints();
  // Raised again after each layout so that the table and the strip do not cover the pane's
  // controls.
  if (DrawContainer* controls = paneControls().view()) controls->raise();
  if (activityIndicator_ != nullptr)
    activityIndicator_->move(width() / 2 - activityIndicatorSide / 2, height() / 2 - activityIndicatorSide / 2);
}

void Precursor_Display::resizeEvent(QResizeEvent* event) {
  DisplayPane::resizeEvent(event);
  addStaticConstraints();
  resetToolTipRects();
}

void Precursor_Display::setBackgroundColor(const QColor& color) {
  DisplayPane::setBackgroundColor(color);
  // The state is read from the colour: any colour other than the active background gives the
  // labels their inactive colour.
  const bool active = color == activeBackgroundColor();
  if (table_ != nullptr) colourTable(*table_, color);
  // The threshold field may be null, so a strip without one is passed over.
  if (filterView_ != nullptr && !filterView_->isHidden() && filterView_->intensityThresholdField() != nullptr) {
    QPalette palette = filterView_->intensityThresholdField()->palette();
    palette.setColor(QPalette::Base, color);
    filterView_->intensityThresholdField()->setPalette(palette);
  }
  const QColor label = active ? activeLabelColor() : inactiveLabelColor();
  // The tags are looked up from the pane downwards, and those that find no widget are skipped.
  for (int tag : {2, 3, 4})
    if (QWidget* field = findByTag(this, tag)) {
      QPalette palette = field->palette();
      palette.setColor(QPalette::Window, label);
      field->setPalette(palette);
    }
}

// ---- Help and menus

CreationInfo Precursor_Display::creationInfo() const {
  // Without a manager or a run the info stays empty, as there is nothing from which an equal pane
  // could be made.
  CreationInfo info;
  Precursor_DisplayManager* manager = precursorDisplayManager();
  if (manager == nullptr || manager->chromatogram() == nullptr) return info;
  info.dataObject = manager->representedObject();
  info.context = Value::Dictionary{{"typeOfView", Value(std::string(Precursor_DisplayManager::viewNib))}};
  return info;
}

std::vector<AssistantEntry> Precursor_Display::generateAssistantInfoText() {
  std::vector<AssistantEntry> entries = DisplayPane::generateAssistantInfoText();
  // The name of the Option key comes from ModifierMap, so the help text names the key as this
  // platform does.
  const std::string option = ModifierMap::keyNameOfOption().toStdString();
  entries.push_back(
      {"Precursor Table", "Change of row selection", "Changing row selection displays the fragment spectrum"});
  entries.push_back({"Precursor Table", option + " Mouse click", "Display of the precursor chromatogram"});
  entries.push_back({"Precursor Table", "Menu command View > Filter", "Generates the Filter View"});
  entries.push_back({"Filter View", "Entering a value in the intensity field and hitting return",
                     "Filters the fragment spectra according to their summed intensity beyond the precursor ion's m/z "
                     "value"});
  entries.push_back({"Filter View", "Pressing the \"Identified\" button",
                     "Shows only fragment spectra whose sequence had been identified"});
  entries.push_back({"Filter View", "Pressing the \"All\" button", "Shows all fragment spectra"});
  setAssistantInfo(entries);
  generateContextMenu();
  return entries;
}

// The table's command comes first, then the pane's own commands, and last those of the base class.
QMenu* Precursor_Display::addToContextMenu(QMenu* menu) {
  if (menu == nullptr) return nullptr;
  static constexpr MenuCommand tableCommands[] = {
      {"Precursor Chromatogram", Precursor_DisplayManager::displayPrecursorChromatogramSelector},
  };
  paneCommandItems().add(*menu, tableCommands);
  paneCommandItems().add(*menu, paneCommands());
  return DisplayPane::addToContextMenu(menu);
}

std::vector<MenuCommand> Precursor_Display::paneCommands() const { return {{"Filter", createFilterViewSelector}}; }

void Precursor_Display::resetToolTipRects() {
  DisplayPane::resetToolTipRects();
  if (table_ == nullptr) return;
  // The table's own help, shown only while the user asks for help messages.
  const bool tips = UserDefaults::standard().boolForKey("displayInfoMessages");
  // The text is emptied when the setting is off, so a tip set earlier disappears at the next call,
  // for instance after a resize.
  table_->setToolTip(tips ? QString::fromStdString(composeInfoTextForRegion("Precursor Table")) : QString());
}

// ---- Drops

bool Precursor_Display::event(QEvent* event) {
  // Drag events are offered to the routing first; whatever it does not take goes on to the base
  // class, so other events are handled as usual.
  const PaneDropHandlers drops{
      .offersPaneType = [](const DragInfo& info) { return !offeredType(info).empty(); },
      .draggingEntered = [this](const DragInfo& info) { return draggingEntered(info); },
      .performDragOperation = [this](const DragInfo& info) { return performDragOperation(info); },
      .concludeDragOperation = {}};
  if (routePaneDragEvent(*event, *this, drops)) return true;
  return DisplayPane::event(event);
}

// Accepts a drag by finding a popover text for it: with a text the drag is a link, without one it
// is refused. performDragOperation relies on the same answer.
std::uint32_t Precursor_Display::draggingEntered(const DragInfo& info) {
  const std::string_view type = offeredType(info);
  std::optional<std::string_view> popover;
  if (type == chromatogramLinkageType) {
    Chromatogram* run = runOfChromatogramPane(info);
    // A run without fragment spectra would leave the table empty, so it is refused.
    if (run != nullptr && !run->fragmentSpectrum().empty()) popover = "Display precursors";
  } else if (type == fragmentLinkageType) {
    // Only a fragment spectrum pane can be the table's linked spectrum pane.
    if (paneIsExactly<FragSpectrum_Display>(sourcePaneOf(info))) popover = "Link fragment spectrum display";
  } else if (type == markerFragmentGroupType) {
    // The type alone is not enough: the source must still represent a marker fragment group, which
    // the drop will use as the filter.
    DisplayPane_DisplayManager* source = sourceManagerOf(info);
    if (source != nullptr && source->representedObject().storedObject.as<MarkerFragmentGroup>() != nullptr)
      popover = "Filter for fragment spectra containing all fragment ions ";
  } else if (type == mapLinkageType) {
    Chromatogram* run = runOfMapPane(info);
    // A map can be linked only to the table of its own run. The null test also keeps a map without
    // a run from matching a table without one.
    if (run != nullptr && run == paneChromatogram()) popover = "Display fragmented precursors";
  }
  // Closes a popover left from an earlier drag when this one is refused.
  if (!popover) {
    closePopover();
    return DragOperation::none;
  }
  displayPopoverInfoWith(text(*popover));
  return DragOperation::link;
}

bool Precursor_Display::performDragOperation(const DragInfo& info) {
  closePopover();
  // The check is repeated because the source may have changed since the drag entered. It also
  // opens the popover again when it accepts, which is why the popover is closed once more below.
  if (draggingEntered(info) == DragOperation::none) {
    closePopover();
    return false;
  }
  closePopover();
  Precursor_DisplayManager* manager = precursorDisplayManager();
  DisplayPane_DisplayManager* source = sourceManagerOf(info);
  if (manager == nullptr || source == nullptr) return false;
  const std::string_view type = offeredType(info);
  if (type == chromatogramLinkageType) {
    // The check above has already found this run and its fragment spectra, so no null run is set
    // here.
    manager->setChromatogram(runOfChromatogramPane(info));
    return true;
  }
  if (type == fragmentLinkageType)
    return paneEnvironment().requests().linkPanes({.source = source, .target = manager, .kind = LinkKind::PrecursorLink});
  if (type == markerFragmentGroupType) {
    filterForFragmentIons(source->representedObject().storedObject.as<MarkerFragmentGroup>());
    return true;
  }
  if (type == mapLinkageType)
    return paneEnvironment().requests().linkPanes({.source = source, .target = manager, .kind = LinkKind::PrecursorMap});
  return false;
}

// ---- Export

void Precursor_Display::exportDisplayedPrecursors() {
  // The save panel is a sheet and needs a window to hang on; a pane that is its own window, or one
  // without a run, exports nothing.
  if (window() == nullptr || window() == this || paneChromatogram() == nullptr) return;
  QFileDialog* panel =
      RunExportSheets::makeSavePanel(window(), QStringLiteral("Export the fragmented precursor ion profiles."),
                                     QStringLiteral("txt"), QString::fromStdString(paneChromatogram()->objectName()));
  // The sheet ends long after this method has returned, and the pane may have been closed by then.
  QPointer<Precursor_Display> self(this);
  RunExportSheets::runSavePanel(window(), panel, [self](const std::filesystem::path& file) {
    if (self != nullptr) self->exportDisplayedPrecursorsTo(file);
  });
}

// Writes the listed precursors to the file and returns true only when that succeeded; a failed
// write is reported in a sheet with its reason.
bool Precursor_Display::exportDisplayedPrecursorsTo(const std::filesystem::path& file) {
  Precursor_DisplayManager* manager = precursorDisplayManager();
  if (manager == nullptr) return false;
  std::vector<FragmentSpectrum*> listed;
  const auto& rows = manager->precursorTableController();
  // Goes by the table's rows and not by the run's spectra, so the file holds what is listed, in
  // the listed order. Rows that give no spectrum are left out.
  for (std::size_t row = 0; row < rows.count(); ++row)
    if (FragmentSpectrum* spectrum = manager->spectrumAtRow(row)) listed.push_back(spectrum);
  PrecursorIonListFormat format;
  format.intensityFractionDigits = static_cast<int>(UserDefaults::standard().integerForKey("NumberOfYLabelDigits"));
  const Expected<void> written = savePrecursorIons(listed, file, format);
  if (written) return true;
  auto* alert = new Alert();
  alert->setAlertStyle(Alert::Style::warning);
  alert->setMessageText(text(precursorIonsNotSavedMessage));
  alert->setInformativeText(QStringLiteral("Reason: ") + QString::fromStdString(written.error().message()));
  alert->beginSheetModalForWindow(window(), nullptr);
  return false;
}

std::optional<TouchBarItem> Precursor_Display::touchBarMakeItemForIdentifier(const TouchBar& bar,
                                                                           std::string_view identifier) {
  if (identifier != TouchBarIdentifiers::filterPrecursors) return DisplayPane::touchBarMakeItemForIdentifier(bar, identifier);
  Precursor_DisplayManager* manager = precursorDisplayManager();
  if (manager == nullptr) return std::nullopt;
  // The last argument gives the item its state: on while any filter is in force, not only the one
  // for identified spectra.
  return PaneStripItems::item(paneClassName(), identifier, !manager->fragmentSpectrumFilter().isNone());
}

// A selector handled in performAction must be named here as well, or the pane will not be found as
// its target.
bool Precursor_Display::respondsToAction(std::string_view selector) const {
  return selector == exportDisplayedPrecursorsSelector || selector == createFilterViewSelector ||
         selector == Precursor_DisplayManager::toggleIdentifiedFilterSelector || DisplayPane::respondsToAction(selector);
}

bool Precursor_Display::validateAction(std::string_view selector) const {
  if (selector == exportDisplayedPrecursorsSelector) {
    // There must be something to write: a run with no fragment spectra disables the export, even
    // though the pane responds to the command.
    const Chromatogram* run = paneChromatogram();
    return run != nullptr && !run->fragmentSpectrum().empty();
  }
  if (selector == createFilterViewSelector) return paneChromatogram() != nullptr;
  return DisplayPane::validateAction(selector);
}

void Precursor_Display::performAction(std::string_view selector, QObject* sender) {
  if (selector == exportDisplayedPrecursorsSelector)
    exportDisplayedPrecursors();
  else if (selector == createFilterViewSelector)
    createFilterView();
  else if (selector == Precursor_DisplayManager::toggleIdentifiedFilterSelector) {
    if (Precursor_DisplayManager* manager = precursorDisplayManager()) manager->toggleIdentifiedFilter();
  } else
    DisplayPane::performAction(selector, sender);
}

// ---- Window state

Value::Dictionary Precursor_Display::encodeRestorableState() const {
  Value::Dictionary state;
  Precursor_DisplayManager* manager = precursorDisplayManager();
  if (manager == nullptr) return state;
  Value::Array rows;
  // The selection is stored as row numbers, not as spectra, so restoring it picks the rows by
  // position.
  for (std::size_t row : manager->precursorTableController().selectionIndexes())
    rows.emplace_back(static_cast<std::int64_t>(row));
  state[std::string(rowSelectionKey)] = Value(std::move(rows));
  return state;
}

void Precursor_Display::restoreState(const Value::Dictionary& state) {
  Precursor_DisplayManager* manager = precursorDisplayManager();
  const auto entry = state.find(std::string(rowSelectionKey));
  if (manager == nullptr || entry == state.end() || entry->second.arrayValue() == nullptr) return;
  // Rows at or beyond the table's end are dropped; the rest are selected.
  const std::size_t count = manager->precursorTableController().count();
  // With 5 rows in the table, a stored list of 2, 7 and -1 leaves only row 2. Entries that are not
  // integers are dropped too, and if nothing remains the present selection is kept.
  std::set<std::size_t> rows;
  for (const Value& row : *entry->second.arrayValue())
    if (const std::optional<std::int64_t> index = row.integerValue();
        index && *index >= 0 && static_cast<std::size_t>(*index) < count)
      rows.insert(static_cast<std::size_t>(*index));
  if (!rows.empty()) manager->precursorTableController().setSelectionIndexes(std::move(rows));
}

// ---- Events

void Precursor_Display::showEvent(QShowEvent* event) {
  DisplayPane::showEvent(event);
  // Restoring is tried at each showing until it succeeds or a manager is present; after that,
  // showing the pane again does not overwrite the user's selection. The restore stands first in
  // the condition, so it runs even when the manager is already there.
  if (!restoredFromWindow_)
    restoredFromWindow_ = restoreFromWindowState(*this, *this) || precursorDisplayManager() != nullptr;
  addStaticConstraints();
}

void Precursor_Display::mouseClickedInTable() {
  Precursor_DisplayManager* manager = precursorDisplayManager();
  PaneGridHost* host = manager != nullptr ? manager->parentViewController() : nullptr;
  // Only a change of pane is passed on; clicking in the pane that is already active does nothing
  // here.
  if (host != nullptr && host->activeView() != this) host->setActiveView(this);
}

bool Precursor_Display::eventFilter(QObject* watched, QEvent* event) {
  if (table_ == nullptr || watched != table_->viewport() || event->type() != QEvent::MouseButtonPress) return false;
  // Comes before the test for Option, so any press makes this pane the active one.
  mouseClickedInTable();
  // Option-click: the precursor chromatogram of the row clicked.
  if (ModifierMap::current().option)
    if (Precursor_DisplayManager* manager = precursorDisplayManager()) {
      // The cast is sound because only button presses get this far, and the position is relative
      // to the viewport, as indexAt expects.
      const QModelIndex index = table_->indexAt(static_cast<QMouseEvent*>(event)->position().toPoint());
      if (index.isValid()) {
        manager->displayPrecursorChromatogram(static_cast<std::size_t>(index.row()));
        // Ends the press here, so the table does not handle it; displayPrecursorChromatogram has
        // selected the row itself. An Option-click beside the rows falls through to the table.
        return true;
      }
    }
  return false;  // the table selects the row as usual
}

}  // namespace tessivane
