/*
 * Builds and runs the Qt pane that lists a reference group's rows in a table, with add and delete
 * buttons, a title and a control floating over the rows. The manager owns the rows; awakeFromNib
 * wraps them in a model that reads them by reference, so detachTable has to run before the manager
 * goes away. Selectors arrive in performAction, and edits are handed to the manager, whose rows
 * come back through the model and the mirrored selection. Event filters on the table's viewport
 * and on the enclosing window keep the control's position, the active pane and the tool tips
 * current.
 */
#include "tessivane/displays/markers/MolecularReference_Display.h"

#include <algorithm>

#include <QtCore/QEvent>
#include <QtWidgets/QApplication>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QLabel>
#include <QtWidgets/QScrollBar>

#include "platform/settings/UserDefaults.h"
#include "tessivane/displays/markers/MarkerPaneParts.h"
#include "tessivane/displays/markers/MolecularReference_DisplayManager.h"
#include "tessivane/displays/tables/RestorableTableView.h"
#include "tessivane/drawing/DrawContainer.h"
#include "tessivane/ui/ArrayControllerModel.h"
#include "tessivane/ui/ModifierMap.h"

namespace tessivane {
namespace {

constexpr int referenceControlInset = 2;
// Key for the column layout in the user defaults; it is shared by the panes of this class, and a
// new name would lose the layouts stored under the old one.
constexpr std::string_view referenceTableAutosaveName = "molecularReferenceTable";

}  // namespace

MolecularReference_Display::MolecularReference_Display(QWidget* parent) : DisplayPane(parent) {
  title_ = MarkerPaneParts::makeLabel(this, QString(), titleLabelTag);
  title_->setObjectName(QStringLiteral("title"));
  table_ = MarkerPaneParts::makeTable(this, QStringLiteral("molecularReferencesTable"));
  // Qt delivers mouse presses and resizes of the row area to the viewport, not to the table
  // itself, so the filter has to sit there.
  table_->viewport()->installEventFilter(this);
  // Matches the size of the pixmaps the colour column supplies, so the swatches are not scaled
  // down.
  table_->setIconSize(QSize(MolecularReference_DisplayManager::swatchWidth, MolecularReference_DisplayManager::swatchHeight));
  bar_ = MarkerPaneParts::makeLabel(this, QString(), barLabelTag);
  strip_ = MarkerPaneParts::makeLabel(this, QString(), stripLabelTag);
  MarkerPaneParts::makeButton(*this, QStringLiteral("+"), addButtonTag, addMolecularReferenceSelector);
  MarkerPaneParts::makeButton(*this, QStringLiteral("\u2212"), deleteButtonTag, cutSelector);
  QPointer<MolecularReference_Display> self(this);
  const auto place = [self] {
    if (self != nullptr) self->placePaneControl();
  };
  connect(table_->verticalScrollBar(), &QScrollBar::valueChanged, this, place);
  connect(table_->horizontalScrollBar(), &QScrollBar::valueChanged, this, place);
  if (DrawContainer* controls = paneControls().view()) {
    controls->setHandleMouseDownEvent(true);
    controls->raise();
  }
  // placePaneControl takes the horizontal offset from this size but the vertical one straight from
  // controlOffsetHeight.
  paneControls().setOffsetSize(Size{0.0, controlOffsetHeight});
}

// The table is a child widget that the QWidget base deletes after model_ is gone, so it has to let
// go of the model here. followed_ is a QPointer and reads as null if the window went first.
MolecularReference_Display::~MolecularReference_Display() {
  if (followed_ != nullptr) followed_->removeEventFilter(this);
  detachTable();
}

// Gives nullptr without a manager or with one of another kind, so callers check the result.
MolecularReference_DisplayManager* MolecularReference_Display::referenceManager() const {
  return dynamic_cast<MolecularReference_DisplayManager*>(displayManager());
}

// The order matters: stop listening to the rows, take the model from the table, then destroy it.
// Both this pane's destructor and the manager's call this, whichever runs first.
void MolecularReference_Display::detachTable() {
  if (MolecularReference_DisplayManager* manager = referenceManager()) stopListening(manager->referenceMoleculesController());
  if (table_ != nullptr) releaseMirroredModel(*table_);
  model_.reset();
}

// makeView calls this after setView and before it reads the rows, so the model is already
// listening when they arrive. The manager must outlive the model or detach it, because the count
// and the columns refer back to it.
void MolecularReference_Display::awakeFromNib(MolecularReference_DisplayManager& manager) {
  MolecularReference_DisplayManager::ReferenceRows& rows = manager.referenceMoleculesController();
  model_ = std::make_unique<ArrayControllerModel>([&rows] { return rows.count(); });
  model_->setColumns(manager.referenceColumns());
  showArrangedObjects(*model_, rows);
  table_->setModel(model_.get());
  // Has to follow setModel, which gives the table a new selection model; one fetched earlier would
  // belong to the old model.
  mirrorSelection(rows, *table_->selectionModel(), {});
  QPointer<MolecularReference_Display> self(this);
  model_->sortOnHeaderClicks(*table_->horizontalHeader(), [self](const std::string& key, bool ascending) {
    if (self == nullptr) return;
    if (MolecularReference_DisplayManager* owner = self->referenceManager()) owner->sortReferences(key, ascending);
  });
  table_->setColumnAutosave(&UserDefaults::standard(), std::string(referenceTableAutosaveName));
  setBackgroundColor(inactiveBackgroundColor());
  generateAssistantInfoText();
  resetToolTipRects();
  displayTitleOfContent();
  addStaticConstraints();
}

// ---- Editing

void MolecularReference_Display::addMolecularReference() {
  if (MolecularReference_DisplayManager* manager = referenceManager()) manager->addNewMolecularReference();
}

// A selection in the rows decides what is cut: with rows 0 and 2 selected those two references go
// and the pane stays; with none the base class handles the cut.
void MolecularReference_Display::cut(QObject* /*sender*/) {
  MolecularReference_DisplayManager* manager = referenceManager();
  if (manager != nullptr && !manager->referenceMoleculesController().selectionIndexes().empty()) {
    manager->deleteArrangedMolecularReferences(manager->referenceMoleculesController().selectionIndexes());
    return;
  }
  DisplayPane::cut();
}

// ---- Information, tool tips, colours

CreationInfo MolecularReference_Display::creationInfo() const {
  CreationInfo info;
  if (DisplayPane_DisplayManager* manager = displayManager()) info.dataObject = manager->representedObject();
  return info;
}

std::vector<AssistantEntry> MolecularReference_Display::generateAssistantInfoText() {
  std::vector<AssistantEntry> entries = DisplayPane::generateAssistantInfoText();
  // The trailing space joins the key name to the sentence, so a key called Alt reads "Alt Click
  // and drag".
  const std::string option = ModifierMap::keyNameOfOption().toStdString() + " ";
  entries.emplace_back("Link Icon", "Click and drag onto a chromatogram map or chromatogram",
                       "Assigns the molecular references to the chromatogram");
  entries.emplace_back("Link Icon", option + "Click and drag onto a chromatogram map or chromatogram",
                       "Removes the molecular reference assignment");
  setAssistantInfo(entries);
  return entries;
}

// Covers the two buttons; the tool tips of the table cells come from the manager's column
// descriptors.
void MolecularReference_Display::resetToolTipRects() {
  MarkerPaneParts::setInfoToolTip(*this, addButtonTag, QStringLiteral("Adds a molecular reference"));
  MarkerPaneParts::setInfoToolTip(*this, deleteButtonTag, QStringLiteral("Deletes selected molecular references"));
}

// Active is recognised by comparing colours, so a colour other than activeBackgroundColor gives
// the labels their inactive look.
void MolecularReference_Display::setBackgroundColor(const QColor& color) {
  const bool active = color == activeBackgroundColor();
  if (table_ != nullptr) colourTable(*table_, color);
  MarkerPaneParts::colourLabels(*this, {stripLabelTag, titleLabelTag, barLabelTag},
                                active ? activeLabelColor() : inactiveLabelColor());
  DisplayPane::setBackgroundColor(color);
}

void MolecularReference_Display::displayTitleOfContent() {
  if (MolecularReference_DisplayManager* manager = referenceManager())
    title_->setText(QString::fromStdString(manager->titleOfContent()));
}

// ---- Layout

void MolecularReference_Display::addStaticConstraints() {
  if (table_ == nullptr) return;
  const int free = MarkerPaneParts::layOutTitleBodyAndBar(*this, *title_, *table_, *bar_, {addButtonTag, deleteButtonTag});
  const QRect bar = bar_->geometry();
  // The strip fills the bar from the x the layout returned. QRect::right() is the last pixel
  // inside, hence the + 1: a bar of 300 pixels from 0 and a free x of 50 give 299 + 1 - 50 = 250.
  // A bar that ends before that x gives width 0 instead of a negative one.
  strip_->setGeometry(free, bar.top(), std::max(bar.right() + 1 - free, 0), bar.height());
  DisplayPane::addStaticConstraints();
  // Comes last because the position is worked out from the table geometry just set.
  placePaneControl();
}

// The control keeps to the top right corner of the table's visible rows, the control offset below
// the table's top.
void MolecularReference_Display::placePaneControl() {
  DrawContainer* controls = paneControls().view();
  if (controls == nullptr || table_ == nullptr) return;
  // The viewport leaves out the vertical scroll bar, so the control stays clear of it.
  const QRect visible(table_->viewport()->mapTo(this, QPoint(0, 0)), table_->viewport()->size());
  const QSize size = controls->size();
  // With a viewport from 0 to 299, no horizontal offset and a control 40 wide, x is 299 + 1 - 2 -
  // 0 - 40 = 258. In a viewport 30 wide it would be -12, which is raised to 0 below.
  const int x = visible.right() + 1 - referenceControlInset - static_cast<int>(paneControls().offsetSize().width) - size.width();
  const int y = table_->mapTo(this, QPoint(0, 0)).y() + referenceControlInset + static_cast<int>(controlOffsetHeight);
  controls->move(std::max(x, 0), y);
  controls->raise();
}

// ---- Actions

bool MolecularReference_Display::respondsToAction(std::string_view selector) const {
  return selector == addMolecularReferenceSelector || DisplayPane::respondsToAction(selector);
}

// Adding needs a group to put the reference in; without one the action is disabled.
bool MolecularReference_Display::validateAction(std::string_view selector) const {
  if (selector == addMolecularReferenceSelector) {
    MolecularReference_DisplayManager* manager = referenceManager();
    return manager != nullptr && manager->molecularReferenceGroup() != nullptr;
  }
  return DisplayPane::validateAction(selector);
}

void MolecularReference_Display::performAction(std::string_view selector, QObject* sender) {
  if (selector == addMolecularReferenceSelector) addMolecularReference();
  else if (selector == cutSelector) cut(sender);
  else DisplayPane::performAction(selector, sender);
}

// ---- Events and the window followed

void MolecularReference_Display::followWindow() {
  // window() returns the pane itself when it is top level; that counts as no window. The old
  // window loses the filter before the new one gets it, so resizes come from one window at a time.
  QWidget* now = window() != this ? window() : nullptr;
  if (now == followed_) return;
  if (followed_ != nullptr) followed_->removeEventFilter(this);
  followed_ = now;
  if (followed_ != nullptr) followed_->installEventFilter(this);
}

bool MolecularReference_Display::event(QEvent* event) {
  // ParentChange reaches just the widget that was moved. When an ancestor moves to another window
  // instead, showEvent catches up.
  if (event->type() == QEvent::ParentChange) followWindow();
  return DisplayPane::event(event);
}

void MolecularReference_Display::showEvent(QShowEvent* event) {
  DisplayPane::showEvent(event);
  followWindow();
}

// The handled branches return false, so the window and the table still process the event
// themselves; a press both activates the pane and selects a row.
bool MolecularReference_Display::eventFilter(QObject* watched, QEvent* event) {
  if (watched == followed_ && event->type() == QEvent::Resize) {
    resetToolTipRects();
    return false;
  }
  if (table_ != nullptr && watched == table_->viewport()) {
    if (event->type() == QEvent::MouseButtonPress) {
      if (MolecularReference_DisplayManager* manager = referenceManager()) manager->mouseClickedInTable();
    } else if (event->type() == QEvent::Resize) {
      placePaneControl();
    }
    return false;
  }
  return DisplayPane::eventFilter(watched, event);
}

}  // namespace tessivane
