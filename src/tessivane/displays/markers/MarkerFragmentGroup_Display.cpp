/*
 * Builds the pane in which fragment ions are listed and edited, and passes its actions on to the
 * manager that owns the rows. The constructor makes the widgets; awakeFromNib then lays a table
 * model over the manager's rows and ties the table's selection to theirs. Buttons and menu actions
 * arrive in performAction, and the manager changes the group and its rows. The model refers to the
 * manager's rows without owning them, so detachTable has to run before those rows are destroyed.
 * Selected rows are written to the window state and read back when the pane is shown.
 */
#include "tessivane/displays/markers/MarkerFragmentGroup_Display.h"

#include <algorithm>

#include <QtCore/QPointer>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QLabel>
#include <QtWidgets/QScrollBar>

#include "tessivane/displays/framework/PaneGridHost.h"
#include "tessivane/displays/markers/MarkerFragmentGroup_DisplayManager.h"
#include "tessivane/displays/markers/MarkerPaneParts.h"
#include "tessivane/displays/tables/RestorableTableView.h"
#include "tessivane/drawing/DrawContainer.h"
#include "tessivane/ui/ArrayControllerModel.h"

namespace tessivane {
namespace {

constexpr int fragmentControlInset = 2;
// Given to the pane control as its offset and also added to its position, so the control starts 2
// + 22 = 24 pixels below the table's top.
constexpr double fragmentControlOffsetHeight = 22.0;

}  // namespace

MarkerFragmentGroup_Display::MarkerFragmentGroup_Display(MainQueue& mainQueue, QWidget* parent)
    : DisplayPane(parent), environmentalChanges_(*this, mainQueue) {
  title_ = MarkerPaneParts::makeLabel(this, QString(), titleLabelTag);
  title_->setObjectName(QStringLiteral("title"));
  table_ = MarkerPaneParts::makeTable(this, QStringLiteral("fragmentIonTable"));
  // In a Qt scroll area the viewport, not the table widget, receives the mouse presses on the
  // rows, so the filter has to sit there.
  table_->viewport()->installEventFilter(this);
  bar_ = MarkerPaneParts::makeLabel(this, QString(), barLabelTag);
  caption_ = MarkerPaneParts::makeLabel(this, QStringLiteral("Fragment Ions"), captionLabelTag);
  MarkerPaneParts::makeButton(*this, QStringLiteral("+"), addButtonTag, addSelector);
  MarkerPaneParts::makeButton(*this, QStringLiteral("\u2212"), removeButtonTag, cutSelector);
  // With this pane as the context object, the connection ends when the pane is destroyed.
  connect(table_->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { placePaneControl(); });
  if (DrawContainer* controls = paneControls().view()) {
    controls->setHandleMouseDownEvent(true);
    controls->raise();
  }
  paneControls().setOffsetSize(Size{0.0, fragmentControlOffsetHeight});
}

MarkerFragmentGroup_Display::~MarkerFragmentGroup_Display() { detachTable(); }

MarkerFragmentGroup_DisplayManager* MarkerFragmentGroup_Display::fragmentGroupManager() const {
  // Gives nullptr without a manager and also for a manager of another class, so callers check the
  // result before use.
  return dynamic_cast<MarkerFragmentGroup_DisplayManager*>(displayManager());
}

// Runs twice when the manager goes first: from the manager's destructor and again from this
// pane's. The second run has to cope with a missing manager and an empty model_.
void MarkerFragmentGroup_Display::detachTable() {
  if (MarkerFragmentGroup_DisplayManager* manager = fragmentGroupManager()) {
    stopListening(manager->markerFragmentsController());
  }
  // The table uses the model through a plain pointer, so it has to let go before model_ is
  // destroyed.
  releaseMirroredModel(*table_);
  model_.reset();
}

void MarkerFragmentGroup_Display::awakeFromNib(MarkerFragmentGroup_DisplayManager& manager) {
  MarkerFragmentGroup_DisplayManager::FragmentRows& rows = manager.markerFragmentsController();
  // The count is read through a reference to the manager's rows at each call, so the model must
  // not be used after those rows are gone.
  model_ = std::make_unique<ArrayControllerModel>([&rows] { return rows.count(); });
  model_->setColumns(manager.fragmentColumns());
  showArrangedObjects(*model_, rows);
  table_->setModel(model_.get());
  QPointer<MarkerFragmentGroup_Display> self(this);
  // This has to follow setModel, which gives the table a new selection model; a mirror tied to the
  // earlier one would see no clicks. The QPointer keeps the callback from touching a pane that has
  // been destroyed.
  mirrorSelection(rows, *table_->selectionModel(), [self] {
    if (self != nullptr) self->invalidateRestorableState(*self);
  });
  generateAssistantInfoText();
  paneControls().setToolTipForViewLinker(QStringLiteral("Drag-drop onto a chromatogram map determines precursors ions"));
  resetToolTipRects();
  setBackgroundColor(inactiveBackgroundColor());
  displayTitleOfContent();
  addStaticConstraints();
}

// ---- Editing

void MarkerFragmentGroup_Display::add() {
  if (MarkerFragmentGroup_DisplayManager* manager = fragmentGroupManager()) manager->addFragmentIon();
}

void MarkerFragmentGroup_Display::cut(QObject* sender) {
  // A null sender counts as no button too, so a cut without a sender removes the pane and not the
  // rows.
  if (qobject_cast<QAbstractButton*>(sender) == nullptr) {
    DisplayPane::cut();
    return;
  }
  MarkerFragmentGroup_DisplayManager* manager = fragmentGroupManager();
  // With nothing selected the button does nothing; it does not fall back to removing the pane.
  if (manager == nullptr || manager->markerFragmentsController().selectionIndexes().empty()) return;
  manager->removeArrangedMarkerFragmentsAtIndexes(manager->markerFragmentsController().selectionIndexes());
}

void MarkerFragmentGroup_Display::mouseClickedInTable() {
  MarkerFragmentGroup_DisplayManager* manager = fragmentGroupManager();
  PaneGridHost* host = manager != nullptr ? manager->parentViewController() : nullptr;
  if (host != nullptr && host->activeView() != this) host->setActiveView(this);
}

// ---- Information, tool tips and colours

CreationInfo MarkerFragmentGroup_Display::creationInfo() const {
  CreationInfo info;
  if (DisplayPane_DisplayManager* manager = displayManager()) info.dataObject = manager->representedObject();
  return info;
}

std::vector<AssistantEntry> MarkerFragmentGroup_Display::generateAssistantInfoText() {
  std::vector<AssistantEntry> entries = DisplayPane::generateAssistantInfoText();
  entries.emplace_back("View Linker", "Click-drag",
                       "Dragging onto a All Ion Fragmentation chromatogram with only one selection window generates a "
                       "multiple ion chromatogram showing the locations where all the ions are present simultaneously.");
  entries.emplace_back("View Linker", "Click-drag",
                       "Dragging onto a Precursor Display of an All Ion Fragmentation chromatogram filters all the "
                       "fragment spectra for those where all the fragments are present simultaneously.");
  setAssistantInfo(entries);
  resetToolTipRects();
  return entries;
}

void MarkerFragmentGroup_Display::resetToolTipRects() {
  DisplayPane::resetToolTipRects();
  MarkerPaneParts::setInfoToolTip(*this, addButtonTag, QStringLiteral("Adds empty row"));
  MarkerPaneParts::setInfoToolTip(*this, removeButtonTag, QStringLiteral("Deletes selected rows"));
}

void MarkerFragmentGroup_Display::setBackgroundColor(const QColor& color) {
  // Any colour other than the active one counts as inactive, so the label colour depends on this
  // comparison alone.
  const bool active = color == activeBackgroundColor();
  if (table_ != nullptr) colourTable(*table_, color);
  MarkerPaneParts::colourLabels(*this, {titleLabelTag, captionLabelTag, barLabelTag},
                                active ? activeLabelColor() : inactiveLabelColor());
  DisplayPane::setBackgroundColor(color);
}

void MarkerFragmentGroup_Display::displayTitleOfContent() {
  if (MarkerFragmentGroup_DisplayManager* manager = fragmentGroupManager())
    title_->setText(QString::fromStdString(manager->titleOfContent()));
}

// ---- Layout

void MarkerFragmentGroup_Display::addStaticConstraints() {
  if (table_ == nullptr) return;
  using MarkerPaneParts::barHeight;
  // The caption takes the strip from x on: with x 50 in a pane 300 wide it starts at 54 and is 246
  // wide. In a pane narrower than x + 4 its width is 0, not negative.
  const int x = MarkerPaneParts::layOutTitleBodyAndBar(*this, *title_, *table_, *bar_, {addButtonTag, removeButtonTag});
  caption_->setGeometry(x + 4, bar_->y(), std::max(width() - x - 4, 0), barHeight);
  caption_->raise();
  DisplayPane::addStaticConstraints();
  // The control is placed from the table's geometry, so this comes after the table has been laid
  // out.
  placePaneControl();
}

// The control sits at the top right of the table's visible rows.
void MarkerFragmentGroup_Display::placePaneControl() {
  DrawContainer* controls = paneControls().view();
  if (controls == nullptr || table_ == nullptr) return;
  // The viewport leaves out the vertical scroll bar, so measuring its right edge keeps the control
  // off the bar. The height is taken from the table itself, whose top lies above any column
  // header.
  const QRect visible(table_->viewport()->mapTo(this, QPoint(0, 0)), table_->viewport()->size());
  const QSize size = controls->size();
  // QRect::right() is the last pixel inside, hence the + 1: for a viewport 300 wide at 0 and a
  // control 40 wide, 299 + 1 - 2 - 40 puts the control at 258. A table too narrow for it leaves
  // the control at 0.
  controls->move(std::max(visible.right() + 1 - fragmentControlInset - size.width(), 0),
                 table_->mapTo(this, QPoint(0, 0)).y() + fragmentControlInset + static_cast<int>(fragmentControlOffsetHeight));
  controls->raise();
}

// ---- Actions

bool MarkerFragmentGroup_Display::respondsToAction(std::string_view selector) const {
  return selector == addSelector || DisplayPane::respondsToAction(selector);
}

bool MarkerFragmentGroup_Display::validateAction(std::string_view selector) const {
  // Adding needs a represented fragment group, the same condition under which addFragmentIon does
  // anything.
  if (selector == addSelector) {
    MarkerFragmentGroup_DisplayManager* manager = fragmentGroupManager();
    return manager != nullptr && manager->markerFragmentGroup() != nullptr;
  }
  return DisplayPane::validateAction(selector);
}

void MarkerFragmentGroup_Display::performAction(std::string_view selector, QObject* sender) {
  if (selector == addSelector) add();
  else if (selector == cutSelector) cut(sender);
  else DisplayPane::performAction(selector, sender);
}

// ---- Window state

Value::Dictionary MarkerFragmentGroup_Display::encodeRestorableState() const {
  Value::Dictionary state;
  // The numbers are positions in the rows as sorted by m/z, not identities of fragments. Without a
  // manager the state stays empty.
  if (MarkerFragmentGroup_DisplayManager* manager = fragmentGroupManager())
    state[std::string(rowSelectionKey)] = MarkerPaneParts::encodeRows(manager->markerFragmentsController().selectionIndexes());
  return state;
}

void MarkerFragmentGroup_Display::restoreState(const Value::Dictionary& state) {
  MarkerFragmentGroup_DisplayManager* manager = fragmentGroupManager();
  if (manager == nullptr) return;
  MarkerFragmentGroup_DisplayManager::FragmentRows& rows = manager->markerFragmentsController();
  // The row count limits what is accepted, so the rows must have been read before this runs;
  // makeView reads them while it makes the pane.
  std::set<std::size_t> kept = MarkerPaneParts::decodeRows(state, rowSelectionKey, rows.count());
  // When no stored row is left, the present selection stays and is not cleared.
  if (!kept.empty()) rows.setSelectionIndexes(std::move(kept));
}

// ---- Events

void MarkerFragmentGroup_Display::showEvent(QShowEvent* event) {
  DisplayPane::showEvent(event);
  // Restoring is tried at each showing until it succeeds or a manager is there. One try with a
  // manager is enough, even when nothing was stored, so a later showing does not overwrite the
  // user's selection.
  if (!restoredFromWindow_) restoredFromWindow_ = restoreFromWindowState(*this, *this) || fragmentGroupManager() != nullptr;
}

bool MarkerFragmentGroup_Display::eventFilter(QObject* watched, QEvent* event) {
  if (table_ != nullptr && watched == table_->viewport()) {
    // Neither event is consumed here: both go on to the base's filter below. The resize matters
    // because the control hangs on the viewport's right edge.
    if (event->type() == QEvent::MouseButtonPress) mouseClickedInTable();
    else if (event->type() == QEvent::Resize) placePaneControl();
  }
  return DisplayPane::eventFilter(watched, event);
}

}  // namespace tessivane
