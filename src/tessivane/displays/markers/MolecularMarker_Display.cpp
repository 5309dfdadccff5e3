/*
 * Shows a marker group as two stacked tables, markers above and fragment ions below, with a title,
 * a bar and add and remove buttons. The constructor builds only the widgets; awakeFromNib then
 * ties the tables to the row controllers of the display manager, and detachTables undoes that
 * before the models go. Rows, sorting and editing belong to the manager: the pane passes on
 * clicks, selections and commands, and reads back what to show. An event filter on both table
 * viewports turns presses, releases and menu requests into calls that name a table and a column.
 */
#include "tessivane/displays/markers/MolecularMarker_Display.h"

#include <algorithm>
#include <limits>

#include <QtCore/QLocale>
#include <QtCore/QPointer>
#include <QtGui/QClipboard>
#include <QtGui/QContextMenuEvent>
#include <QtGui/QGuiApplication>
#include <QtGui/QMouseEvent>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QApplication>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QLabel>
#include <QtWidgets/QMenu>
#include <QtWidgets/QScrollBar>
#include <QtWidgets/QSplitter>

#include "exchange/MolecularMarkerGroupExport.h"
#include "foundations/ProcessDelegateProtocol.h"
#include "foundations/ProcessServices.h"
#include "platform/core/Log.h"
#include "platform/settings/UserDefaults.h"
#include "stored/MolecularMarker.h"
#include "stored/MolecularMarkerGroup.h"
#include "stored/ProteinGroup.h"
#include "tessivane/displays/LogCategory.h"
#include "tessivane/displays/framework/PaneArrangement.h"
#include "tessivane/displays/framework/PaneEnvironment.h"
#include "tessivane/displays/framework/PaneGridHost.h"
#include "tessivane/displays/framework/PaneRequests.h"
#include "tessivane/displays/framework/PaneSheetOpener.h"
#include "tessivane/displays/framework/StoredObjectURI.h"
#include "tessivane/displays/framework/WindowServices.h"
#include "tessivane/displays/framework/rules/PaneFactoryTable.h"
#include "tessivane/displays/common/TablePaneParts.h"
#include "tessivane/displays/markers/MarkerPaneParts.h"
#include "tessivane/displays/markers/MolecularMarker_DisplayManager.h"
#include "tessivane/displays/markers/rules/MarkerGroupPaneRules.h"
#include "tessivane/displays/tables/RestorableTableView.h"
#include "tessivane/drawing/DrawContainer.h"
#include "tessivane/ui/Alert.h"
#include "tessivane/ui/ArrayControllerModel.h"
#include "tessivane/ui/CellDelegate.h"
#include "tessivane/ui/ModifierMap.h"
#include "tessivane/ui/SavePanelWithAccessory.h"
#include "tessivane/ui/SentAction.h"

namespace tessivane {
namespace {

// Pixels kept free between the pane control and the right and top edges it is placed against in
// placePaneControl.
constexpr int markerControlInset = 2;
constexpr int menuFontPixelSize = 13;
constexpr int markerDetectionIconSide = 18;

// The form in which a place is put under "position" in the context of a pane to be opened: an
// array of x, then y.
Value::Array markerPanePosition(Point place) { return Value::Array{Value(place.x), Value(place.y)}; }

}  // namespace

// Needs no display manager: the tables stay without models until awakeFromNib, and the methods
// that use the models check for that.
MolecularMarker_Display::MolecularMarker_Display(MainQueue& mainQueue, QWidget* parent)
    : DisplayPane(parent), environmentalChanges_(*this, mainQueue) {
  title_ = MarkerPaneParts::makeLabel(this, QString(), titleLabelTag);
  title_->setObjectName(QStringLiteral("title"));
  split_ = new QSplitter(Qt::Vertical, this);
  split_->setObjectName(QStringLiteral("splitView"));
  split_->setChildrenCollapsible(false);
  markerTable_ = MarkerPaneParts::makeTable(split_, QStringLiteral("molecularMarkerTable"));
  fragmentTable_ = MarkerPaneParts::makeTable(split_, QStringLiteral("fragmentIonTable"));
  split_->addWidget(markerTable_);
  split_->addWidget(fragmentTable_);
  for (RestorableTableView* table : {markerTable_, fragmentTable_}) {
    table->setIconSize(QSize(markerDetectionIconSide, markerDetectionIconSide));
    // Qt delivers the mouse, context menu and resize events of an item view to its viewport, so
    // the filter has to sit there; on the table itself it would miss the clicks in cells.
    table->viewport()->installEventFilter(this);
    table->setContextMenuPolicy(Qt::DefaultContextMenu);
  }
  bar_ = MarkerPaneParts::makeLabel(this, QString(), barLabelTag);
  MarkerPaneParts::makeButton(*this, QStringLiteral("+"), addButtonTag, addSelector);
  // The remove button sends the ordinary cut selector. cut() tells it from a cut command by the
  // type of the sender.
  MarkerPaneParts::makeButton(*this, QStringLiteral("\u2212"), removeButtonTag, cutSelector);
  // The pointer becomes null when the pane is destroyed, so the callbacks below can find out that
  // it has gone.
  QPointer<MolecularMarker_Display> self(this);
  TablePaneParts::clampDivider(*split_, [self] {
    if (self != nullptr) self->placePaneControl();
  });
  connect(markerTable_->verticalScrollBar(), &QScrollBar::valueChanged, this, [self] {
    if (self != nullptr) self->placePaneControl();
  });
  connect(markerTable_->horizontalScrollBar(), &QScrollBar::valueChanged, this, [self] {
    if (self != nullptr) self->placePaneControl();
  });
  if (DrawContainer* controls = paneControls().view()) {
    controls->setHandleMouseDownEvent(true);
    controls->raise();
  }
  paneControls().setOffsetSize(Size{0.0, controlOffsetHeight});
}

// The models are members and die before the QWidget base deletes the child tables. Detaching here
// keeps the tables from holding models that no longer exist.
MolecularMarker_Display::~MolecularMarker_Display() { detachTables(); }

MolecularMarker_DisplayManager* MolecularMarker_Display::markerManager() const {
  return dynamic_cast<MolecularMarker_DisplayManager*>(displayManager());
}

// The order matters: first the controllers stop reporting to the pane, then the tables let go of
// their models, and only then are the models destroyed. Without a manager the first step falls
// away, but the tables are still released.
void MolecularMarker_Display::detachTables() {
  if (MolecularMarker_DisplayManager* manager = markerManager()) {
    for (auto* rows : {&manager->markerFragmentsController()}) {
      stopListening(*rows);
    }
    stopListening(manager->molecularMarkersController());
  }
  for (RestorableTableView* table : {markerTable_, fragmentTable_}) {
    releaseMirroredModel(*table);
  }
  markerModel_.reset();
  fragmentModel_.reset();
}

// Connects the pane to its manager. The models keep references to the manager's row controllers
// for their counts, so the controllers must outlive the models or detachTables must come first.
void MolecularMarker_Display::awakeFromNib(MolecularMarker_DisplayManager& manager) {
  QPointer<MolecularMarker_Display> self(this);
  const auto invalidate = [self] {
    if (self != nullptr) self->invalidateRestorableState(*self);
  };
  MolecularMarker_DisplayManager::MarkerRows& markers = manager.molecularMarkersController();
  markerModel_ = std::make_unique<ArrayControllerModel>([&markers] { return markers.count(); });
  // The columns are set before the table gets the model, so that its header has its sections from
  // the start.
  markerModel_->setColumns(manager.markerColumns());
  showArrangedObjects(*markerModel_, markers);
  markerTable_->setModel(markerModel_.get());
  // This has to follow setModel, which gives the table a new selection model; one fetched earlier
  // would not be the one in use. A changed marker selection both marks the window state as out of
  // date and tells the manager.
  mirrorSelection(markers, *markerTable_->selectionModel(), [self, invalidate] {
    invalidate();
    if (self != nullptr)
      if (MolecularMarker_DisplayManager* owner = self->markerManager()) owner->markerSelectionDidChange();
  });
  // A header click only passes on the key and the direction. The manager sorts the controller's
  // rows, so row numbers mean the same in the table and in the manager.
  markerModel_->sortOnHeaderClicks(*markerTable_->horizontalHeader(), [self](const std::string& key, bool ascending) {
    if (self == nullptr) return;
    if (MolecularMarker_DisplayManager* owner = self->markerManager()) owner->sortMarkers(key, ascending);
  });
  MarkerFragmentGroup_DisplayManager::FragmentRows& fragments = manager.markerFragmentsController();
  fragmentModel_ = std::make_unique<ArrayControllerModel>([&fragments] { return fragments.count(); });
  fragmentModel_->setColumns(manager.fragmentColumns());
  showArrangedObjects(*fragmentModel_, fragments);
  fragmentTable_->setModel(fragmentModel_.get());
  // Unlike the marker selection, the fragment selection has nothing further depending on it here,
  // so it only marks the window state as out of date.
  mirrorSelection(fragments, *fragmentTable_->selectionModel(), invalidate);
  fragmentModel_->sortOnHeaderClicks(*fragmentTable_->horizontalHeader(), [self](const std::string& key, bool ascending) {
    if (self == nullptr) return;
    if (MolecularMarker_DisplayManager* owner = self->markerManager()) owner->columns().sortFragments(key, ascending);
  });
  // Autosave is switched on after the models have their columns, because the saved layout is
  // applied to the columns present at that moment.
  markerTable_->setColumnAutosave(&UserDefaults::standard(), std::string(MolecularMarker_DisplayManager::markerTableAutosaveName));
  fragmentTable_->setColumnAutosave(&UserDefaults::standard(),
                                    std::string(MolecularMarker_DisplayManager::fragmentTableAutosaveName));
  // The returned entries are not needed here. The call also stores them in the pane and builds
  // both context menus.
  generateAssistantInfoText();
  resetToolTipRects();
  setBackgroundColor(inactiveBackgroundColor());
  displayTitleOfContent();
  addStaticConstraints();
}

// ---- Per-run columns

std::vector<std::string> MolecularMarker_Display::markerColumnIdentifiers() const {
  std::vector<std::string> identifiers;
  if (markerModel_ == nullptr) return identifiers;
  // In the order the table shows them.
  QHeaderView* header = markerTable_->horizontalHeader();
  // Columns can be dragged, so the place on screen and the index in the model differ. With model
  // columns A, B, C and C dragged to the front, the logical indexes come as 2, 0, 1 and the answer
  // is C, A, B.
  for (int visual = 0; visual < header->count(); ++visual) {
    const int logical = header->logicalIndex(visual);
    if (logical >= 0 && static_cast<std::size_t>(logical) < markerModel_->columns().size())
      identifiers.push_back(markerModel_->columns()[static_cast<std::size_t>(logical)].identifier);
  }
  return identifiers;
}

// Answers false as long as there is no model, that is before awakeFromNib and after detachTables.
// hasFragmentColumn does the same.
bool MolecularMarker_Display::hasMarkerColumn(std::string_view identifier) const {
  return markerModel_ != nullptr && markerModel_->columnIndex(identifier) >= 0;
}

bool MolecularMarker_Display::hasFragmentColumn(std::string_view identifier) const {
  return fragmentModel_ != nullptr && fragmentModel_->columnIndex(identifier) >= 0;
}

namespace {

// Adds column at position and sizes it to fit its header and its cells.
void insertSizedColumn(RestorableTableView& table, ArrayControllerModel& model, ColumnDescriptor column, int position) {
  // Copied first, because the descriptor is moved into the insertion below and its identifier is
  // needed again to find the column.
  const std::string identifier = column.identifier;
  TablePaneParts::insertColumn(table, model, std::move(column), position);
  const int logical = model.columnIndex(identifier);
  // The column is looked up anew instead of trusting the position, which may lie far past the end.
  // If the model does not have it, there is nothing to size.
  if (logical < 0) return;
  table.resizeColumnToContents(logical);
  QHeaderView* header = table.horizontalHeader();
  // The header's own wish is the lower limit. A section of 60 pixels after the fit with a header
  // hint of 72 becomes 72, while one of 90 stays at 90.
  header->resizeSection(logical, std::max(header->sectionSize(logical), header->sectionSizeHint(logical)));
}

}  // namespace

// The largest int serves as a position behind all existing columns, so the caller need not know
// how many there are. Without a model the column is dropped.
void MolecularMarker_Display::appendMarkerColumn(ColumnDescriptor column) {
  if (markerModel_ != nullptr) insertSizedColumn(*markerTable_, *markerModel_, std::move(column), std::numeric_limits<int>::max());
}

void MolecularMarker_Display::appendFragmentColumn(ColumnDescriptor column) {
  if (fragmentModel_ != nullptr) insertSizedColumn(*fragmentTable_, *fragmentModel_, std::move(column), std::numeric_limits<int>::max());
}

void MolecularMarker_Display::insertMarkerColumn(ColumnDescriptor column, int position) {
  if (markerModel_ != nullptr) insertSizedColumn(*markerTable_, *markerModel_, std::move(column), position);
}

void MolecularMarker_Display::removeColumnsOfChromatogram(const std::string& chromatogramURI) {
  const auto removeFrom = [&chromatogramURI](ArrayControllerModel* model, bool markerTable) {
    if (model == nullptr) return;
    // Runs from the last column to the first, because a removal shifts the columns behind it. With
    // matches at 2 and 3, removing 3 leaves 2 in place; going forward, removing 2 would move the
    // other match to 2 and the loop would step over it.
    for (int column = static_cast<int>(model->columns().size()) - 1; column >= 0; --column) {
      const std::string& identifier = model->columns()[static_cast<std::size_t>(column)].identifier;
      // The two tables use different identifier forms, hence the two parsers. An identifier that
      // does not parse as a run column stays, which keeps the fixed columns.
      const auto parsed = markerTable ? MarkerColumnRules::parseMarkerTableColumn(identifier)
                                      : MarkerColumnRules::parseFragmentTableColumn(identifier);
      if (parsed && parsed->chromatogramURI == chromatogramURI) model->removeColumn(column);
    }
  };
  removeFrom(markerModel_.get(), true);
  removeFrom(fragmentModel_.get(), false);
  placePaneControl();
}

void MolecularMarker_Display::columnsDidChange() {
  // Setting the autosave again applies the saved layout to the columns now there.
  markerTable_->setColumnAutosave(&UserDefaults::standard(), markerTable_->autosaveName());
  fragmentTable_->setColumnAutosave(&UserDefaults::standard(), fragmentTable_->autosaveName());
  placePaneControl();
}

// The rule picks the row from the selection and the number of rows. Both a missing manager and no
// row picked give nullptr, which add() reads as having no marker to put a fragment into.
MolecularMarker* MolecularMarker_Display::currentMolecularMarker() const {
  MolecularMarker_DisplayManager* manager = markerManager();
  if (manager == nullptr) return nullptr;
  const auto& rows = manager->molecularMarkersController();
  const std::optional<std::size_t> row = MarkerGroupPaneRules::currentMarkerRow(rows.selectionIndexes(), rows.count());
  return row ? manager->markerAtRow(*row) : nullptr;
}

// ---- Editing

void MolecularMarker_Display::add(const RestorableTableView* focused) {
  MolecularMarker_DisplayManager* manager = markerManager();
  if (manager == nullptr || manager->molecularMarkerGroup() == nullptr) return;
  using MarkerGroupPaneRules::Focus;
  // Focus is compared by pointer. A null pointer, or a table that belongs to another pane,
  // therefore counts as elsewhere.
  const Focus focus = focused == markerTable_ ? Focus::markerTable : (focused == fragmentTable_ ? Focus::fragmentTable : Focus::elsewhere);
  MolecularMarker* marker = currentMolecularMarker();
  const MarkerGroupPaneRules::AddStep step = MarkerGroupPaneRules::addStepFor(focus, marker != nullptr);
  // The marker is made before the fragment, so that a fragment added in the same step goes into
  // the new marker. If no marker could be made, no fragment is attempted either.
  if (step.makesMarker) {
    marker = manager->addMarker(step.selectsMarker);
    if (marker == nullptr) return;
  }
  // Relies on addStepFor asking for a fragment only when there is a marker already or the same
  // step makes one.
  if (step.addsFragment) manager->addFragment(*marker);
}

void MolecularMarker_Display::cut(QObject* sender, const RestorableTableView* focused) {
  // Only a button as sender deletes table rows. A menu command, or no sender at all, means a cut
  // of the pane and goes to the base class.
  if (qobject_cast<QAbstractButton*>(sender) == nullptr) {
    DisplayPane::cut();
    return;
  }
  MolecularMarker_DisplayManager* manager = markerManager();
  if (manager == nullptr) return;
  // Which rows go depends on the table with the focus; with the focus in neither table the button
  // does nothing.
  if (focused == markerTable_) {
    const auto& selected = manager->molecularMarkersController().selectionIndexes();
    if (!selected.empty()) manager->removeObjectsAtArrangedObjectIndexes(selected, MolecularMarker_DisplayManager::Table::markers);
  } else if (focused == fragmentTable_) {
    const auto& selected = manager->markerFragmentsController().selectionIndexes();
    if (!selected.empty()) manager->removeObjectsAtArrangedObjectIndexes(selected, MolecularMarker_DisplayManager::Table::fragments);
  }
}

// Selected markers take precedence over the pane as a whole. Selected fragments do not count here:
// with only fragments selected, the pane's own copy runs.
void MolecularMarker_Display::copy() {
  MolecularMarker_DisplayManager* manager = markerManager();
  if (manager != nullptr && !manager->molecularMarkersController().selectionIndexes().empty()) {
    manager->copyObjectsAtArrangedObjectIndexes(manager->molecularMarkersController().selectionIndexes());
    return;
  }
  DisplayPane::copy();
}

void MolecularMarker_Display::paste() {
  if (MolecularMarker_DisplayManager* manager = markerManager())
    manager->pasteMarkers(QGuiApplication::clipboard()->mimeData());
}

void MolecularMarker_Display::modifyMasses() {
  MolecularMarker_DisplayManager* manager = markerManager();
  MolecularMarkerGroup* group = manager != nullptr ? manager->molecularMarkerGroup() : nullptr;
  WindowServices* services = paneEnvironment().windowServices;
  PaneSheetOpener* sheets = services != nullptr ? services->paneSheets() : nullptr;
  if (group == nullptr || sheets == nullptr) return;
  QPointer<MolecularMarker_Display> self(this);
  // Called by the sheet at a later time, by which the pane may be gone or its models detached, so
  // both are checked. Reloading makes the tables read the changed values of their existing rows.
  sheets->beginMarkerMassChangeSheet(window(), group, [self] {
    if (self == nullptr) return;
    if (self->markerModel_ != nullptr) self->markerModel_->reloadData();
    if (self->fragmentModel_ != nullptr) self->fragmentModel_->reloadData();
  });
}

void MolecularMarker_Display::createProteinGroupViewFromSequences() {
  MolecularMarker_DisplayManager* manager = markerManager();
  MolecularMarkerGroup* group = manager != nullptr ? manager->molecularMarkerGroup() : nullptr;
  PaneGridHost* host = gridHost();
  if (group == nullptr || host == nullptr) return;
  Expected<ProteinGroup*> made = group->createProteinGroup();
  // Two results count as failure: an error, and a success that carries no group. Only the first
  // has a description; for the second the reason is empty and showFailure leaves the informative
  // text out.
  if (!made || *made == nullptr) {
    showFailure(QStringLiteral("Could not make a protein group of the markers' sequences."),
                made ? QString() : QString::fromStdString(made.error().description()));
    return;
  }
  paneEnvironment().requests().openPane({.nextTo = this,
                                         .dataObject = RepresentedObject{.storedObject = *made},
                                         .context = Value::Dictionary{{"position", Value(markerPanePosition(viewLocationInWindow()))}}});
}

// Puts the marker set view of the same group next to this pane and then cuts this one. The new
// pane is opened first because it is placed relative to this pane and takes over the links of this
// pane's manager.
void MolecularMarker_Display::displayMarkerSetView(QObject* sender) {
  MolecularMarker_DisplayManager* manager = markerManager();
  MolecularMarkerGroup* group = manager != nullptr ? manager->molecularMarkerGroup() : nullptr;
  PaneGridHost* host = gridHost();
  if (group != nullptr && host != nullptr) {
    // The represented object is the same group as here, so the view type in the context is what
    // selects the marker set pane.
    const Value::Dictionary context{
        {std::string(PaneFactoryTable::typeOfViewKey), Value(std::string(MolecularMarker_DisplayManager::markerSetViewNib))},
        {"position", Value(markerPanePosition(viewLocationInWindow()))}};
    const auto replacement = paneEnvironment().requests().openPane(
        {.nextTo = this, .dataObject = RepresentedObject{.storedObject = group}, .context = context});
    if (replacement == nullptr)
      logWarning(displaysLogCategory, "The marker set pane of \"" + group->objectName() + "\" could not be made.");
    else
      recreateLinksOf(*manager, *replacement);
  }
  // Comes last, as this pane and its manager are used until the links are recreated. With no
  // focused table named, no table rows can be deleted, whatever the sender is.
  cut(sender, nullptr);
}

// ---- Export


void MolecularMarker_Display::exportMolecularMarkerGroup() {
  MolecularMarker_DisplayManager* manager = markerManager();
  MolecularMarkerGroup* group = manager != nullptr ? manager->molecularMarkerGroup() : nullptr;
  if (group == nullptr) return;
  using namespace MarkerGroupPaneRules;
  auto* panel = new SavePanelWithAccessory(window(), QStringLiteral("Export the Molecular Marker Group."));
  panel->setAllowedFileTypes({QStringLiteral("txt"), QStringLiteral("xml")});
  // A group without a name, or with an empty one, leaves the name field of the panel as it is.
  if (std::optional<std::string> name = group->name(); name && !name->empty())
    panel->setNameFieldStringValue(QString::fromStdString(*name));
  panel->setAccessoryChoices({{textChoiceTag, QStringLiteral("Text")}, {xmlChoiceTag, QStringLiteral("XML")}}, textChoiceTag);
  // Ties the file type to the chosen format, so that it changes with the choice. The views are
  // read through data(), which needs text that ends with a null character.
  panel->allowedTypesFollowChoices({{textChoiceTag, QString::fromUtf8(fileTypeOf(ExportFormat::text).data())},
                                    {xmlChoiceTag, QString::fromUtf8(fileTypeOf(ExportFormat::xml).data())}});
  QPointer<MolecularMarker_Display> self(this);
  // The answer comes through a callback, so nothing found above is used again except the panel:
  // the manager and the group are fetched anew through the guarded pointer.
  paneEnvironment().runSavePanel(*panel, [self, panel](bool ok) {
    panel->stopFollowingChoices();
    // Deletion waits for the event loop, so the panel can still be asked for its file and its
    // choice below.
    panel->deleteLater();
    MolecularMarker_DisplayManager* owner = self != nullptr ? self->markerManager() : nullptr;
    MolecularMarkerGroup* chosen = owner != nullptr ? owner->molecularMarkerGroup() : nullptr;
    const std::string file = panel->chosenFile();
    // The format is the choice selected when the user confirmed.
    const std::optional<ExportFormat> format = exportFormatOfChoice(panel->selectedAccessoryTag());
    // A group was found only if the pane still exists, so past this line self can be used without
    // another check. Cancelling, an empty file name and an unknown choice all end here without a
    // message.
    if (!ok || chosen == nullptr || file.empty() || !format) return;
    if (*format == ExportFormat::xml) {
      // The XML form needs the namespace that the application supplies through the services of the
      // group's context. Without services an error is made here, so that both causes of failure
      // reach the same alert below.
      const std::optional<ProcessServices> services = ProcessServices::of(chosen->managedObjectContext());
      Expected<void> written = services ? saveMolecularMarkerGroupAsXML(*chosen, file, services->delegate().xmlNameSpaceURI())
                                        : Expected<void>(unexpected(Error::invalidArgument(
                                              "The namespace of the application's XML documents is not known.")));
      if (!written)
        self->showFailure(QString::fromUtf8(molecularMarkerGroupXMLNotSavedMessage.data()),
                          QString::fromStdString(written.error().description()));
      return;
    }
    // Only the text form follows the locale: numbers get the decimal separator of the
    // application's default locale, such as 1,5 instead of 1.5 where that is a comma. The file
    // therefore reads differently from one locale to another.
    const QString separator = QLocale().decimalPoint();
    if (Expected<void> written = saveMolecularMarkerGroupAsText(*chosen, file, separator.toStdString()); !written)
      self->showFailure(QString::fromUtf8(molecularMarkersNotSavedMessage.data()),
                        QStringLiteral("Reason: ") + QString::fromStdString(written.error().description()));
  });
}

void MolecularMarker_Display::showFailure(const QString& message, const QString& reason) {
  auto* alert = new Alert();
  alert->setAlertStyle(Alert::Style::warning);
  alert->setMessageText(message);
  if (!reason.isEmpty()) alert->setInformativeText(reason);
  alert->addButtonWithTitle(QStringLiteral("OK"));
  alert->beginSheetModalForWindow(window(), {});
}

// ---- Information, menus, tool tips, colours

CreationInfo MolecularMarker_Display::creationInfo() const {
  CreationInfo info;
  if (DisplayPane_DisplayManager* manager = displayManager()) info.dataObject = manager->representedObject();
  return info;
}

std::vector<AssistantEntry> MolecularMarker_Display::generateAssistantInfoText() {
  // The base class entries come first and those of this pane are appended to them.
  std::vector<AssistantEntry> entries = DisplayPane::generateAssistantInfoText();
  // The name of the modifier key depends on the platform, so it is asked for rather than written
  // into the texts.
  const std::string option = ModifierMap::keyNameOfOption().toStdString() + " ";
  entries.emplace_back("View Linker", "Click-drag",
                       "Dragging onto a chromatogram or chromatogram map with \"All Ion Fragmentation\" generates the "
                       "chromatograms for all the markers.\r\tDragging onto a chromatogram group  generates the "
                       "chromatograms for all markers in all chromatograms with \"All Ion Fragmentation\" mode.");
  entries.emplace_back("View Linker", option + "Drag",
                       "Dragging onto a chromatogram, chromatogram map or chromatogram group recalculates the marker "
                       "chromatograms.");
  entries.emplace_back("Marker Table", "Click on the intensity value", "Displays the marker chromatogram.");
  entries.emplace_back("Marker Table", option + "Click on the intensity value",
                       "Displays the marker chromatogram and toggles the quantification method between curve fitting "
                       "and area integration");
  entries.emplace_back("Marker Table", "Click on the retention time",
                       "Displays the marker chromatogram overlaid with all fragment chromatograms.");
  entries.emplace_back("Fragment Ion Table", "Click on the m/z value",
                       "When linked to chromatograms displays the chromatogram of the marker's m/z value overlaid with "
                       "the fragment ion chromatogram.");
  entries.emplace_back("Fragment Ion Table", "Click onto a quantity value", "Displays the fragment ion chromatogram");
  entries.emplace_back("Fragment Ion Table", option + "Click onto a quantity value",
                       "Displays the fragment ion chromatogram and toggles the quantification method between curve "
                       "fitting and area integration");
  setAssistantInfo(entries);
  // The menus are rebuilt with each call, so this method changes the pane as well as answering the
  // entries.
  generateContextMenu();
  return entries;
}

// Builds a menu in a fixed order: the commands of one table, a separator, the commands of the
// pane, then what the base class adds. The menu is a child of the pane, which deletes it at the
// latest when it goes itself.
QMenu* MolecularMarker_Display::makeTableMenu(std::span<const MenuCommand> tableCommands) {
  auto* menu = new QMenu(this);
  QFont font = QApplication::font("QMenu");
  font.setPixelSize(menuFontPixelSize);
  menu->setFont(font);
  paneCommandItems().add(*menu, tableCommands);
  menu->addSeparator();
  // paneCommands() answers a temporary vector that lives only until this call returns, so add()
  // has to be done with it by then.
  paneCommandItems().add(*menu, paneCommands());
  DisplayPane::addToContextMenu(menu);
  return menu;
}

void MolecularMarker_Display::generateContextMenu() {
  static constexpr MenuCommand markerCommands[] = {
      {"Marker Chromatogram", displayMarkerMZChromatogramSelector},
      {"Fragment Spectrum", displayMultipleSelectionFragmentSpectrumSelector},
  };
  static constexpr MenuCommand fragmentCommands[] = {{"Fragment Chromatogram", displayFragmentChromatogramSelector}};
  // The former menus are deleted first; as children of the pane they would otherwise pile up with
  // each call. On the first call the pointers are expected to be null, for which delete does
  // nothing.
  delete markerMenu_;
  delete fragmentMenu_;
  markerMenu_ = makeTableMenu(markerCommands);
  fragmentMenu_ = makeTableMenu(fragmentCommands);
}

std::span<const MenuCommand> MolecularMarker_Display::markerGroupCommands() {
  // The array is static, so the returned span stays valid after the call.
  static constexpr MenuCommand commands[] = {
      {"Change Masses...", modifyMassesSelector},
      {"Export Marker Group...", exportMolecularMarkerGroupSelector},
      {"Unlink from Chromatograms", unlinkMolecularMarkersSelector},
      {"Marker Set View", displayMarkerSetViewSelector},
      {"Protein Group from Sequences", createProteinGroupViewFromSequencesSelector},
      {"Isotope Distribution...", displayIsotopeDistributionWindowSelector},
  };
  return commands;
}

std::vector<MenuCommand> MolecularMarker_Display::paneCommands() const {
  return {markerGroupCommands().begin(), markerGroupCommands().end()};
}

// The manager decides whether an item can be used; without a manager no item is available.
bool MolecularMarker_Display::validateMenuItem(std::string_view selector) const {
  MolecularMarker_DisplayManager* manager = markerManager();
  return manager != nullptr && manager->respondsToAction(selector);
}

void MolecularMarker_Display::resetToolTipRects() {
  DisplayPane::resetToolTipRects();
  MarkerPaneParts::setInfoToolTip(*this, addButtonTag, QStringLiteral("Adds an empty row in the last clicked table"));
  MarkerPaneParts::setInfoToolTip(*this, removeButtonTag, QStringLiteral("Deletes selected rows"));
}

void MolecularMarker_Display::setBackgroundColor(const QColor& color) {
  // The state is read off the colour itself: only the exact active background colour gives active
  // labels, and any other colour gives inactive ones.
  const bool active = color == activeBackgroundColor();
  for (RestorableTableView* table : {markerTable_, fragmentTable_})
    if (table != nullptr) colourTable(*table, color);
  MarkerPaneParts::colourLabels(*this, {removeButtonTag, titleLabelTag, barLabelTag},
                                active ? activeLabelColor() : inactiveLabelColor());
  DisplayPane::setBackgroundColor(color);
}

void MolecularMarker_Display::displayTitleOfContent() {
  if (MolecularMarker_DisplayManager* manager = markerManager())
    title_->setText(QString::fromStdString(manager->titleOfContent()));
}

// ---- Layout

void MolecularMarker_Display::addStaticConstraints() {
  if (split_ == nullptr) return;
  // Title, tables and bar are laid out before the pane control is placed, because its place is
  // computed from that of the marker table.
  MarkerPaneParts::layOutTitleBodyAndBar(*this, *title_, *split_, *bar_, {addButtonTag, removeButtonTag});
  DisplayPane::addStaticConstraints();
  placePaneControl();
}

// The control keeps to the top right corner of the marker table's visible rows, the control offset
// below the table's top.
void MolecularMarker_Display::placePaneControl() {
  DrawContainer* controls = paneControls().view();
  if (controls == nullptr || markerTable_ == nullptr) return;
  // The horizontal place goes by the viewport, which leaves out a vertical scroll bar, and is
  // mapped to the pane's coordinates because the control is moved in those.
  const QRect visible(markerTable_->viewport()->mapTo(this, QPoint(0, 0)), markerTable_->viewport()->size());
  const QSize size = controls->size();
  // QRect::right() is one less than left plus width, hence the 1. For a viewport at 10 that is 300
  // wide and a control 40 wide it is 309 + 1 - 2 - 0 - 40 = 268, the offset width being 0 as set
  // in the constructor.
  const int x = visible.right() + 1 - markerControlInset - static_cast<int>(paneControls().offsetSize().width) - size.width();
  const int y = markerTable_->mapTo(this, QPoint(0, 0)).y() + markerControlInset + static_cast<int>(controlOffsetHeight);
  // In a pane too narrow for the control, the left edge stays at 0 and the control runs over on
  // the right instead of starting outside the pane. Raising it keeps the tables from covering it.
  controls->move(std::max(x, 0), y);
  controls->raise();
}

// ---- Actions

bool MolecularMarker_Display::respondsToAction(std::string_view selector) const {
  return selector == addSelector || selector == pasteSelector || selector == modifyMassesSelector ||
         selector == createProteinGroupViewFromSequencesSelector || selector == exportMolecularMarkerGroupSelector ||
         selector == displayMarkerSetViewSelector || selector == unlinkMolecularMarkersSelector ||
         DisplayPane::respondsToAction(selector);
}

bool MolecularMarker_Display::validateAction(std::string_view selector) const {
  MolecularMarker_DisplayManager* manager = markerManager();
  MolecularMarkerGroup* group = manager != nullptr ? manager->molecularMarkerGroup() : nullptr;
  // Only a group linked to chromatograms has links to undo.
  if (selector == unlinkMolecularMarkersSelector) return group != nullptr && !group->chromatograms().empty();
  if (selector == addSelector || selector == pasteSelector || selector == modifyMassesSelector ||
      selector == createProteinGroupViewFromSequencesSelector || selector == exportMolecularMarkerGroupSelector ||
      selector == displayMarkerSetViewSelector)
    return group != nullptr;
  return DisplayPane::validateAction(selector);
}

// The focus is read once, at the moment of the action, and may be in a table of another pane; add
// and cut compare it with the tables of this pane. Selectors not known here go on to the base
// class.
void MolecularMarker_Display::performAction(std::string_view selector, QObject* sender) {
  const auto* focused = dynamic_cast<const RestorableTableView*>(QApplication::focusWidget());
  if (selector == addSelector) add(focused);
  else if (selector == cutSelector) cut(sender, focused);
  else if (selector == copySelector) copy();
  else if (selector == pasteSelector) paste();
  else if (selector == modifyMassesSelector) modifyMasses();
  else if (selector == createProteinGroupViewFromSequencesSelector) createProteinGroupViewFromSequences();
  else if (selector == exportMolecularMarkerGroupSelector) exportMolecularMarkerGroup();
  else if (selector == displayMarkerSetViewSelector) displayMarkerSetView(sender);
  else if (selector == unlinkMolecularMarkersSelector) {
    if (MolecularMarker_DisplayManager* manager = markerManager()) manager->columns().unlinkAllChromatograms();
  }
  else DisplayPane::performAction(selector, sender);
}

// ---- Window state

Value::Dictionary MolecularMarker_Display::encodeRestorableState() const {
  // The marker is saved by its URI, which still names it after the rows are sorted anew, and only
  // the topmost selected one is kept. The fragments are saved as row numbers, even when none is
  // selected. Without a manager the state stays empty.
  Value::Dictionary state;
  MolecularMarker_DisplayManager* manager = markerManager();
  if (manager == nullptr) return state;
  const auto& markers = manager->molecularMarkersController();
  if (!markers.selectionIndexes().empty())
    if (const MolecularMarker* marker = manager->markerAtRow(*markers.selectionIndexes().begin()))
      state[std::string(selectedMarkerURIKey)] = Value(uriOfObject(*marker));
  state[std::string(fragmentTableSelectedRowKey)] =
      MarkerPaneParts::encodeRows(manager->markerFragmentsController().selectionIndexes());
  return state;
}

void MolecularMarker_Display::restoreState(const Value::Dictionary& state) {
  MolecularMarker_DisplayManager* manager = markerManager();
  if (manager == nullptr) return;
  // The very marker named, when it is a row; a marker gone (or of another store) selects nothing.
  if (const auto entry = state.find(std::string(selectedMarkerURIKey)); entry != state.end() && entry->second.stringValue() != nullptr) {
    const auto* marker =
        dynamic_cast<const MolecularMarker*>(paneEnvironment().objectOfURI(*entry->second.stringValue()));
    if (const std::optional<std::size_t> row = manager->rowOfMarker(marker))
      manager->molecularMarkersController().setSelectionIndexes({*row});
  }
  // Follows the marker on purpose: the saved fragment rows are checked against the number of
  // fragments present once the marker has been selected.
  auto& fragments = manager->markerFragmentsController();
  std::set<std::size_t> kept = MarkerPaneParts::decodeRows(state, fragmentTableSelectedRowKey, fragments.count());
  // A saved state without usable rows leaves the present fragment selection alone instead of
  // clearing it.
  if (!kept.empty()) fragments.setSelectionIndexes(std::move(kept));
}

// ---- Events

std::string MolecularMarker_Display::columnIdentifierAt(const RestorableTableView& table, QPoint position) const {
  const ArrayControllerModel* model = &table == markerTable_ ? markerModel_.get() : fragmentModel_.get();
  // Only x counts, so a point below the last row still names its column. columnAt answers a
  // logical index, which fits the model's columns even after columns were dragged; beside the
  // columns it is -1 and the answer is empty.
  const int column = table.columnAt(position.x());
  if (model == nullptr || column < 0 || static_cast<std::size_t>(column) >= model->columns().size()) return {};
  return model->columns()[static_cast<std::size_t>(column)].identifier;
}

// Answers whether a cell menu was opened; on false the event filter turns to the menu of the
// table. The row may have been selected even then, so the commands of that menu act on the row
// clicked.
bool MolecularMarker_Display::showCellMenu(RestorableTableView& table, QPoint position) {
  const QModelIndex index = table.indexAt(position);
  if (!index.isValid()) return false;
  // The row clicked becomes the selected one, as a click on the cell would make it.
  table.selectionModel()->select(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  QMenu* menu = CellDelegate::makeCellMenu(index, table.viewport());
  if (menu == nullptr) return false;
  menu->setFont(QApplication::font("QMenu"));
  menu->popup(table.viewport()->mapToGlobal(position));
  return true;
}

void MolecularMarker_Display::showEvent(QShowEvent* event) {
  DisplayPane::showEvent(event);
  // Restores at most once after success. The restore is tried first; if it fails, having a manager
  // settles the matter too. With neither, the flag stays false and the next show event tries
  // again.
  if (!restoredFromWindow_) restoredFromWindow_ = restoreFromWindowState(*this, *this) || markerManager() != nullptr;
}

// The filter sees each event before the table does, and answering false lets the table handle it
// as well. Only an opened menu answers true and ends the event there.
bool MolecularMarker_Display::eventFilter(QObject* watched, QEvent* event) {
  for (RestorableTableView* table : {markerTable_, fragmentTable_}) {
    if (table == nullptr || watched != table->viewport()) continue;
    switch (event->type()) {
      case QEvent::MouseButtonPress: {
        const QPoint position = static_cast<QMouseEvent*>(event)->position().toPoint();
        pressedTable_ = table;
        // Kept as a persistent index, which follows its cell when rows move and becomes invalid
        // when the row is removed between press and release.
        pressedCell_ = table->indexAt(position);
        if (MolecularMarker_DisplayManager* manager = markerManager()) {
          // The column is recorded on the press, so the manager knows it before the table's own
          // handling of this press can change the selection.
          manager->setClickedColumn(table == markerTable_ ? MolecularMarker_DisplayManager::Table::markers
                                                          : MolecularMarker_DisplayManager::Table::fragments,
                                    columnIdentifierAt(*table, position));
          manager->mouseClickedInTable();
        }
        return false;
      }
      case QEvent::MouseButtonRelease: {
        auto* release = static_cast<QMouseEvent*>(event);
        const QModelIndex cell = table->indexAt(release->position().toPoint());
        // A click counts only if press and release hit the same cell of the same table; dragging
        // from one cell to another does nothing here.
        const bool sameCell = pressedTable_ == table && cell.isValid() && QModelIndex(pressedCell_) == cell;
        // Cleared before the click is acted on, so that the next release needs a press of its own
        // to match.
        pressedTable_ = nullptr;
        pressedCell_ = QPersistentModelIndex();
        // The table has selected the row by now; the click acts on it.
        if (MolecularMarker_DisplayManager* manager = markerManager(); manager != nullptr && sameCell &&
                                                                       release->button() == Qt::LeftButton)
          manager->cellClicked(table == markerTable_ ? MolecularMarker_DisplayManager::Table::markers
                                                     : MolecularMarker_DisplayManager::Table::fragments,
                               columnIdentifierAt(*table, release->position().toPoint()),
                               ModifierMap::fromQt(release->modifiers()).option);
        return false;
      }
      case QEvent::ContextMenu: {
        const QPoint position = static_cast<QContextMenuEvent*>(event)->pos();
        // Recorded before a menu opens, since a command chosen from it may depend on the column
        // that was clicked.
        if (MolecularMarker_DisplayManager* manager = markerManager())
          manager->setClickedColumn(table == markerTable_ ? MolecularMarker_DisplayManager::Table::markers
                                                          : MolecularMarker_DisplayManager::Table::fragments,
                                    columnIdentifierAt(*table, position));
        // The menu of the cell comes first, then that of the table. With neither, the event goes
        // on to the table.
        if (showCellMenu(*table, position)) return true;
        if (QMenu* menu = table == markerTable_ ? markerMenu_ : fragmentMenu_) {
          menu->popup(static_cast<QContextMenuEvent*>(event)->globalPos());
          return true;
        }
        return false;
      }
      case QEvent::Resize:
        // The control depends on the size of the viewport, so it follows each change of it, such
        // as a moved divider or a scroll bar that appears.
        placePaneControl();
        return false;
      default:
        return false;
    }
  }
  return DisplayPane::eventFilter(watched, event);
}

}  // namespace tessivane
