/*
 * Shows the precursor lists, candidates and fragments of a group in three tables side by side,
 * each fed by a row controller of the manager. The constructor builds the widgets without data;
 * awakeFromNib joins them to the controllers, and detachTables parts them again, which has to
 * happen before the models are destroyed. Selection runs from left to right: a new list is handed
 * to the manager, and a new candidate reloads the fragments. The pane also exports the group to a
 * file and keeps the selected rows in the window state, reapplying them through the main queue.
 */
#include "tessivane/displays/markers/PrecursorListGroup_Display.h"

#include <QtCore/QPointer>
#include <QtWidgets/QApplication>
#include <QtWidgets/QFileDialog>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QLabel>
#include <QtWidgets/QScrollBar>
#include <QtWidgets/QSplitter>
#include <QtWidgets/QVBoxLayout>

#include "exchange/RuvTxtDocumentWriter.h"
#include "exchange/RuvXMLDocumentWriter.h"
#include "platform/core/ResultIntent.h"
#include "platform/ops/BlockOperation.h"
#include "platform/ops/MainQueue.h"
#include "stored/PrecursorListGroup.h"
#include "tessivane/displays/framework/PaneEnvironment.h"
#include "tessivane/displays/framework/PaneGridHost.h"
#include "tessivane/displays/markers/PrecursorListGroup_DisplayManager.h"
#include "tessivane/displays/common/RunExportSheets.h"
#include "tessivane/displays/tables/RestorableTableView.h"
#include "tessivane/drawing/DrawContainer.h"
#include "tessivane/ui/Alert.h"
#include "tessivane/ui/ArrayControllerModel.h"
#include "tessivane/ui/CellDelegate.h"
#include "tessivane/ui/FindByTag.h"
#include "tessivane/ui/ModifierMap.h"

namespace tessivane {
namespace {

constexpr int detectionIconSide = 18;

struct ExportTexts {
  const char* extension;
  const char* message;
  const char* success;
  const char* failure;
};

// Any format but ruvXML falls through to the ruvTxt texts, the same split exportGroupTo makes
// between the writers; a further format needs both places changed.
ExportTexts textsOf(PrecursorListGroup_Display::ExportFormat format) {
  if (format == PrecursorListGroup_Display::ExportFormat::ruvXML)
    return {"ruvXML", "Save the Precursor List Group in xml format",
            "Precursor List Group successfully exported as ruvXML-file.",
            "An error occurred when trying to save a Precursor List Group as xml."};
  return {"ruvTxt", "Save the Precursor List Group in ruvTxt format",
          "Precursor List Group successfully exported as ruvTxt-file.",
          "An error occurred when trying to save a Precursor List Group as ruvTxt."};
}

// Rows {0, 2} become the array [0, 2], in ascending order because the set is ordered.
// storedSelection reads this form back.
Value selectionValue(const std::set<std::size_t>& rows) {
  Value::Array indexes;
  for (std::size_t row : rows) indexes.emplace_back(static_cast<std::int64_t>(row));
  return Value(std::move(indexes));
}

// The rows of a stored selection; none when it is no list of indexes.
std::optional<std::set<std::size_t>> storedSelection(const Value::Dictionary& state, std::string_view key) {
  // A missing entry and an empty array differ: the first gives no value, the second an empty set,
  // which selectLater then ignores.
  const auto entry = state.find(std::string(key));
  if (entry == state.end() || entry->second.arrayValue() == nullptr) return std::nullopt;
  std::set<std::size_t> rows;
  for (const Value& row : *entry->second.arrayValue()) {
    const std::optional<std::int64_t> index = row.integerValue();
    // One bad entry rejects the whole selection, so [0, -1] gives none rather than row 0. The sign
    // is tested before the cast, which would turn -1 into a huge row number.
    if (!index || *index < 0) return std::nullopt;
    rows.insert(static_cast<std::size_t>(*index));
  }
  return rows;
}

// Selects rows in a later turn of the main queue, unless they are none or reach past the rows then.
template <class Rows>
void selectLater(QPointer<PrecursorListGroup_Display> pane, Rows& (PrecursorListGroup_DisplayManager::*rowsOf)(),
                 std::set<std::size_t> rows) {
  // The pane and its manager are looked up when the operation runs, as either may have gone by
  // then. The call itself needs a living pane, because the queue is taken from it.
  auto select = std::make_shared<BlockOperation>([pane, rowsOf, rows = std::move(rows)] {
    PrecursorListGroup_DisplayManager* manager = pane != nullptr ? pane->groupDisplayManager() : nullptr;
    if (manager == nullptr || rows.empty()) return;
    Rows& table = (manager->*rowsOf)();
    // The last element of the ordered set is the largest row. With 4 rows, {1, 4} is dropped as a
    // whole, since 4 is not below 4.
    if (*rows.rbegin() >= table.count()) return;
    table.setSelectionIndexes(rows);
  });
  MainQueue& queue = pane->paneEnvironment().mainThreadQueue();
  ignoreResult(queue.addOperation(std::move(select)), "the main queue refuses operations only while the process ends");
}



// Adding the widgets to the layout makes the holder their parent, so the holder takes over their
// ownership. The label may be null, as it is for the candidates, which have no heading.
QWidget* titled(QLabel* label, QWidget* table, QWidget* parent) {
  auto* holder = new QWidget(parent);
  auto* layout = new QVBoxLayout(holder);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  if (label != nullptr) layout->addWidget(label);
  layout->addWidget(table);
  return holder;
}

}  // namespace

// environmentalChanges_ takes a reference to the pane while it is still being built; this works
// because it only posts a start for a later turn and calls nothing on the pane now.
PrecursorListGroup_Display::PrecursorListGroup_Display(MainQueue& mainQueue, QWidget* parent)
    : DisplayPane(parent), environmentalChanges_(*this, mainQueue) {
  splitter_ = new QSplitter(Qt::Horizontal, this);
  splitter_->setObjectName(QStringLiteral("precursorListGroupSplitView"));
  listsTable_ = makeTable("precursorListsTable");
  candidatesTable_ = makeTable("precursorsTable");
  fragmentsTable_ = makeTable("fragmentsTable");
  fragmentsTable_->setIconSize(QSize(detectionIconSide, detectionIconSide));
  listsLabel_ = new QLabel(QStringLiteral("Precursor Lists"), this);
  fragmentsLabel_ = new QLabel(QStringLiteral("Fragment Ions"), this);
  for (QLabel* label : {listsLabel_, fragmentsLabel_}) {
    label->setAutoFillBackground(true);
    label->setContentsMargins(6, 2, 6, 2);
  }
  setTag(*listsLabel_, listsLabelTag);
  setTag(*fragmentsLabel_, fragmentsLabelTag);
  // The order of these calls fixes the positions: lists, candidates, fragments. The stretch index
  // below and the widths in addStaticConstraints count on it.
  splitter_->addWidget(titled(listsLabel_, listsTable_, splitter_));
  splitter_->addWidget(titled(nullptr, candidatesTable_, splitter_));
  splitter_->addWidget(titled(fragmentsLabel_, fragmentsTable_, splitter_));
  splitter_->setStretchFactor(1, 2);
  // Dragging a handle sends splitterMoved, setSizes does not, so the flag marks a move by the
  // user. It is set before the layout runs, which would otherwise put the default widths back.
  connect(splitter_, &QSplitter::splitterMoved, this, [this] {
    dividerMoved_ = true;
    tableViewScrolled();
  });
  connect(listsTable_->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { tableViewScrolled(); });
  if (DrawContainer* controls = paneControls().view()) {
    controls->setHandleMouseDownEvent(true);
    controls->raise();
  }
  paneControls().setOffsetSize(Size{controlOffsetX, controlOffsetY});
}

// The child tables outlive the model members, since Qt deletes children in the base destructor, so
// the two are parted here while both still exist.
PrecursorListGroup_Display::~PrecursorListGroup_Display() { detachTables(); }

RestorableTableView* PrecursorListGroup_Display::makeTable(const char* name) {
  auto* table = new RestorableTableView(this);
  table->setObjectName(QString::fromLatin1(name));
  table->setSelectionBehavior(QAbstractItemView::SelectRows);
  table->setSelectionMode(QAbstractItemView::SingleSelection);
  table->setEditTriggers(QAbstractItemView::NoEditTriggers);
  table->setMouseTracking(true);  // the hover border of the m/z links
  table->verticalHeader()->hide();
  table->horizontalHeader()->setStretchLastSection(true);
  // setItemDelegate does not take ownership; the table as parent deletes the delegate.
  table->setItemDelegate(new CellDelegate(table));
  // Mouse presses in an item view arrive at its viewport, so the filter goes there; eventFilter
  // compares with the same object.
  table->viewport()->installEventFilter(this);
  return table;
}

PrecursorListGroup_DisplayManager* PrecursorListGroup_Display::groupDisplayManager() const {
  return dynamic_cast<PrecursorListGroup_DisplayManager*>(displayManager());
}

// First the controllers stop reporting, then the tables let go of their models, and only then are
// the models destroyed. In another order a table or a controller could reach a model that no
// longer exists.
void PrecursorListGroup_Display::detachTables() {
  if (PrecursorListGroup_DisplayManager* manager = groupDisplayManager()) {
    stopListening(manager->precursorListsController());
    stopListening(manager->precusorIonsController());
    stopListening(manager->markerFragmentController());
  }
  for (RestorableTableView* table : {listsTable_, candidatesTable_, fragmentsTable_}) {
    releaseMirroredModel(*table);
  }
  listsModel_.reset();
  candidatesModel_.reset();
  fragmentsModel_.reset();
}

// ---- Set-up

template <class Rows>
std::unique_ptr<ArrayControllerModel> showRows(RestorableTableView& table, Rows& rows, std::vector<ColumnDescriptor> columns,
                                               std::function<void()> selectionDidChange) {
  // The model reads the row count from the controller through a reference, so the controller has
  // to outlive the model.
  auto model = std::make_unique<ArrayControllerModel>([&rows] { return rows.count(); });
  model->setColumns(std::move(columns));
  showArrangedObjects(*model, rows);
  // setModel gives the view a new selection model, so the selection can be mirrored only after it.
  // The view does not own the model, which is why it is returned for the caller to keep.
  table.setModel(model.get());
  mirrorSelection(rows, *table.selectionModel(), std::move(selectionDidChange));
  return model;
}

void PrecursorListGroup_Display::awakeFromNib(PrecursorListGroup_DisplayManager& manager) {
  QPointer<PrecursorListGroup_Display> self(this);
  const auto invalidate = [self] {
    if (self != nullptr) self->invalidateRestorableState(*self);
  };
  // The candidates of a newly selected list are shown by the manager, which follows the selection.
  listsModel_ = showRows(*listsTable_, manager.precursorListsController(), manager.listColumns(), [self, invalidate] {
    invalidate();
    if (self != nullptr)
      if (PrecursorListGroup_DisplayManager* owner = self->groupDisplayManager()) owner->precursorListSelectionDidChange();
  });
  candidatesModel_ = showRows(*candidatesTable_, manager.precusorIonsController(), manager.candidateColumns(), [self, invalidate] {
    invalidate();
    if (self != nullptr) self->reloadFragments();
  });
  fragmentsModel_ = showRows(*fragmentsTable_, manager.markerFragmentController(), manager.fragmentColumns(), invalidate);
  if (DrawContainer* controls = paneControls().view()) controls->raise();
  generateAssistantInfoText();
  setBackgroundColor(inactiveBackgroundColor());
  paneControls().setToolTipForViewLinker(QString());
  addStaticConstraints();
}

// Here and in reloadFragments the model is null before awakeFromNib and after detachTables; a
// reload then does nothing.
void PrecursorListGroup_Display::reloadCandidates() {
  if (candidatesModel_ != nullptr) candidatesModel_->reloadData();
}

void PrecursorListGroup_Display::reloadFragments() {
  if (fragmentsModel_ != nullptr) fragmentsModel_->reloadData();
}

void PrecursorListGroup_Display::tableViewScrolled() { addStaticConstraints(); }

// Only a pane that is not yet active is made so, which spares the host a repeated activation on
// each click.
void PrecursorListGroup_Display::mouseClickedInTable() {
  PrecursorListGroup_DisplayManager* manager = groupDisplayManager();
  PaneGridHost* host = manager != nullptr ? manager->parentViewController() : nullptr;
  if (host != nullptr && host->activeView() != this) host->setActiveView(this);
}

CreationInfo PrecursorListGroup_Display::creationInfo() const {
  CreationInfo info;
  PrecursorListGroup_DisplayManager* manager = groupDisplayManager();
  if (manager != nullptr && manager->precursorListGroup() != nullptr) info.dataObject = manager->representedObject();
  return info;
}

// Extends the base entries with the click rules of the m/z links. They describe the branches of
// overlayAllChromatograms and overlayOneChromatogram and have to change with them; the key names
// are asked from ModifierMap.
std::vector<AssistantEntry> PrecursorListGroup_Display::generateAssistantInfoText() {
  std::vector<AssistantEntry> entries = DisplayPane::generateAssistantInfoText();
  const std::string option = ModifierMap::keyNameOfOption().toStdString();
  const std::string command = ModifierMap::keyNameOfCommand().toStdString();
  entries.push_back({"Precursor Ion Table", "Click onto the m/z values",
                     "Generates the chromatogram of the precursor ion overlaid with the chromatogram of all fragment "
                     "ions at the retention time of the precursor."});
  entries.push_back({"Precursor Ion Table", option + "-Click onto the m/z values",
                     "Generates the chromatogram of the precursor ion."});
  entries.push_back({"Fragment Ion Table", "Click onto the m/z values",
                     "Adds the overlay the fragment chromatogram to the current precursor ion chromatogram and deletes "
                     "all other overlays."});
  entries.push_back({"Fragment Ion Table", option + "-Click onto the m/z values",
                     "Adds the overlay the fragment chromatogram to the current precursor ion chromatogram."});
  entries.push_back({"Fragment Ion Table", option + command + "-Click onto the m/z values",
                     "Draws the entire fragment chromatogram based on the precursor selection in the precursor ion "
                     "table."});
  setAssistantInfo(entries);
  return entries;
}

// ---- Layout and colours

void PrecursorListGroup_Display::addStaticConstraints() {
  if (splitter_ == nullptr) return;
  // Fills the pane, then splits its width 3:5:4 as long as no divider was dragged: 1200 gives 300,
  // 500 and 400.
  splitter_->setGeometry(0, 0, width(), height());
  // The candidates, with their scores and intensities, take the widest part until the user moves
  // a divider.
  if (!dividerMoved_) splitter_->setSizes({width() * 3 / 12, width() * 5 / 12, width() * 4 / 12});
  DisplayPane::addStaticConstraints();
  placePaneControl();
}

// The control sits at the split view's top right corner, moved by the control offset.
void PrecursorListGroup_Display::placePaneControl() {
  DrawContainer* controls = paneControls().view();
  if (controls == nullptr) return;
  const Rect drawn = controls->boundsOfDrawElements();
  const QRect split = splitter_->geometry();
  const int controlWidth = static_cast<int>(std::ceil(drawn.maxX()));
  const int controlHeight = static_cast<int>(std::ceil(drawn.maxY()));
  // QRect::right() is the last column inside, one less than left plus width, hence the + 1. For a
  // splitter 800 wide at 0, a control 40 wide and an offset of 0, x is 799 + 1 - 40 = 760.
  controls->setGeometry(split.right() + 1 + static_cast<int>(controlOffsetX) - controlWidth,
                        split.top() + static_cast<int>(controlOffsetY), controlWidth, controlHeight);
  controls->raise();
}

void PrecursorListGroup_Display::setBackgroundColor(const QColor& color) {
  DisplayPane::setBackgroundColor(color);
  // The state is inferred from the colour: any other than the active background counts as
  // inactive.
  const bool active = color == activeBackgroundColor();
  const QColor label = active ? activeLabelColor() : inactiveLabelColor();
  for (RestorableTableView* table : {listsTable_, candidatesTable_, fragmentsTable_})
    if (table != nullptr) colourTable(*table, color);
  for (int tag : {listsLabelTag, fragmentsLabelTag})
    if (QWidget* field = findByTag(this, tag)) {
      QPalette palette = field->palette();
      palette.setColor(QPalette::Window, label);
      field->setPalette(palette);
    }
}

// ---- Exports

QString PrecursorListGroup_Display::proposedExportName() const {
  PrecursorListGroup_DisplayManager* manager = groupDisplayManager();
  const PrecursorListGroup* group = manager != nullptr ? manager->precursorListGroup() : nullptr;
  if (group == nullptr) return {};
  return QString::fromStdString(group->kindOfObject() + "-" + group->objectName());
}

void PrecursorListGroup_Display::exportGroup(ExportFormat format) {
  PrecursorListGroup_DisplayManager* manager = groupDisplayManager();
  // window() returns the pane itself when it has no parent window; a sheet then has nothing to
  // attach to, so no export starts.
  if (manager == nullptr || manager->precursorListGroup() == nullptr || window() == nullptr || window() == this) return;
  const ExportTexts texts = textsOf(format);
  QFileDialog* panel = RunExportSheets::makeSavePanel(window(), QString::fromUtf8(texts.message),
                                                      QString::fromLatin1(texts.extension), proposedExportName());
  QPointer<PrecursorListGroup_Display> self(this);
  RunExportSheets::runSavePanel(window(), panel, [self, format](const std::filesystem::path& file) {
    if (self != nullptr) self->exportGroupTo(format, file);
  });
}

// Writes the file first and reports the outcome in an alert either way. The result is true only if
// the writer succeeded; without a group nothing is written and no alert appears.
bool PrecursorListGroup_Display::exportGroupTo(ExportFormat format, const std::filesystem::path& file) {
  PrecursorListGroup_DisplayManager* manager = groupDisplayManager();
  PrecursorListGroup* group = manager != nullptr ? manager->precursorListGroup() : nullptr;
  if (group == nullptr) return false;
  const ExportTexts texts = textsOf(format);
  const Expected<void> written =
      format == ExportFormat::ruvXML ? writeRuvXMLDocument(*group, file) : writeRuvTxtDocument(*group, file);
  auto* alert = new Alert();
  if (written) {
    alert->setAlertStyle(Alert::Style::informational);
    alert->setMessageText(QString::fromUtf8(texts.success));
  } else {
    alert->setAlertStyle(Alert::Style::warning);
    alert->setMessageText(QString::fromUtf8(texts.failure));
    alert->setInformativeText(QStringLiteral("Reason: ") + QString::fromStdString(written.error().message()));
  }
  alert->beginSheetModalForWindow(window(), nullptr);
  return written.has_value();
}

// Claims the export actions even without a group; whether they can run now is answered by
// validateAction.
bool PrecursorListGroup_Display::respondsToAction(std::string_view selector) const {
  return selector == exportAsXMLSelector || selector == exportAsRuvTxtSelector || DisplayPane::respondsToAction(selector);
}

bool PrecursorListGroup_Display::validateAction(std::string_view selector) const {
  if (selector == exportAsXMLSelector || selector == exportAsRuvTxtSelector) {
    PrecursorListGroup_DisplayManager* manager = groupDisplayManager();
    return manager != nullptr && manager->precursorListGroup() != nullptr;
  }
  return DisplayPane::validateAction(selector);
}

void PrecursorListGroup_Display::performAction(std::string_view selector, QObject* sender) {
  if (selector == exportAsXMLSelector) exportGroup(ExportFormat::ruvXML);
  else if (selector == exportAsRuvTxtSelector) exportGroup(ExportFormat::ruvTxt);
  else DisplayPane::performAction(selector, sender);
}

// ---- Window state

Value::Dictionary PrecursorListGroup_Display::encodeRestorableState() const {
  Value::Dictionary state;
  PrecursorListGroup_DisplayManager* manager = groupDisplayManager();
  if (manager == nullptr) return state;
  state[std::string(listsSelectionKey)] = selectionValue(manager->precursorListsController().selectionIndexes());
  state[std::string(candidatesSelectionKey)] = selectionValue(manager->precusorIonsController().selectionIndexes());
  state[std::string(fragmentsSelectionKey)] = selectionValue(manager->markerFragmentController().selectionIndexes());
  return state;
}

void PrecursorListGroup_Display::restoreState(const Value::Dictionary& state) {
  // Each selection is queued on its own, and a missing or malformed entry leaves its table as it
  // is.
  QPointer<PrecursorListGroup_Display> self(this);
  using Manager = PrecursorListGroup_DisplayManager;
  if (auto rows = storedSelection(state, listsSelectionKey)) selectLater(self, &Manager::precursorListsController, std::move(*rows));
  if (auto rows = storedSelection(state, fragmentsSelectionKey)) selectLater(self, &Manager::markerFragmentController, std::move(*rows));
  if (auto rows = storedSelection(state, candidatesSelectionKey)) selectLater(self, &Manager::precusorIonsController, std::move(*rows));
}

// ---- Events

void PrecursorListGroup_Display::showEvent(QShowEvent* event) {
  DisplayPane::showEvent(event);

  // Restoring is tried at each showing until it succeeds or a manager is present, then not again,
  // so a later showing does not overwrite the user's selection.
  if (!restoredFromWindow_) restoredFromWindow_ = restoreFromWindowState(*this, *this) || groupDisplayManager() != nullptr;
}

bool PrecursorListGroup_Display::eventFilter(QObject* watched, QEvent* event) {
  // The pane is made active before the table acts on the press, since the filter sees the event
  // first.
  if (event->type() != QEvent::MouseButtonPress) return false;
  for (RestorableTableView* table : {listsTable_, candidatesTable_, fragmentsTable_})
    if (table != nullptr && watched == table->viewport()) mouseClickedInTable();
  return false;  // the table handles the press as usual
}

}  // namespace tessivane
