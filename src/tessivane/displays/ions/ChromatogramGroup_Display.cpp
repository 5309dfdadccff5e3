// ChromatogramGroup_Display - the chromatogram group pane.
#include "tessivane/displays/ions/ChromatogramGroup_Display.h"

#include <algorithm>

#include <QtCore/QMimeData>
#include <QtCore/QPointer>
#include <QtGui/QContextMenuEvent>
#include <QtGui/QMouseEvent>
#include <QtWidgets/QApplication>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QLabel>
#include <QtWidgets/QMenu>
#include <QtWidgets/QSplitter>
#include <QtWidgets/QTextEdit>
#include <QtWidgets/QToolButton>

#include "platform/core/Log.h"
#include "platform/settings/UserDefaults.h"
#include "platform/store/ManagedObjectContext.h"
#include "stored/Chromatogram.h"
#include "stored/ChromatogramGroup.h"
#include "stored/ChromatogramNormalization.h"
#include "stored/MolecularReferenceGroup.h"
#include "stored/runs/ChromatogramInfoText.h"
#include "tessivane/displays/chromatogram/ChromatogramGroupDragPayload.h"
#include "tessivane/displays/LogCategory.h"
#include "tessivane/displays/common/PaneItemMenu.h"
#include "tessivane/displays/framework/ChromatogramDropFlows.h"
#include "tessivane/displays/framework/PaneRequests.h"
#include "tessivane/displays/framework/PaneArrangement.h"
#include "tessivane/displays/framework/PaneDropRouting.h"
#include "tessivane/displays/framework/PaneEnvironment.h"
#include "tessivane/displays/framework/PaneGridHost.h"
#include "tessivane/displays/framework/StoredObjectURI.h"
#include "tessivane/displays/framework/WindowServices.h"
#include "tessivane/displays/ions/ChromatogramGroup_DisplayManager.h"
#include "tessivane/displays/ions/rules/ChromatogramGroupPaneRules.h"
#include "tessivane/displays/spectrum/DragSourceRuns.h"
#include "tessivane/displays/tables/RestorableTableView.h"
#include "tessivane/drawing/DrawContainer.h"
#include "tessivane/ui/Alert.h"
#include "tessivane/ui/ArrayControllerModel.h"
#include "tessivane/ui/AttributedTextDocument.h"
#include "tessivane/ui/DragInfo.h"
#include "tessivane/ui/FindByTag.h"
#include "tessivane/ui/ModifierMap.h"
#include "tessivane/ui/PasteboardType.h"
#include "tessivane/ui/SentAction.h"

namespace tessivane {
namespace {

// Shows a chromatogram group as a table of its runs over an info text, and turns gestures on
// either into changes of the group. Nothing of the group is kept here: methods fetch it through
// groupManager() when they run and cope with finding none. The constructor builds the widgets, and
// awakeFromNib then fills them, so it has to follow once a manager exists. Table menu, align
// button and cut go through performAction. Drags pass through event to draggingEntered and
// performDragOperation, which both rank the offered types with offeredType, so hover and drop
// agree on the type. Adding or removing runs ends in updateTable.
constexpr int rowFontPixelSize = 11;
// Shared by the Align button's geometry and by addStaticConstraints, which starts the splitter
// below the strip; both follow a change here.
constexpr int alignStripHeight = 24;

// The menu callback indexes this array with the chosen item's position, so entries can be
// reordered freely. A new selector must also be known to performAction, unless it is sent up like
// createAlignmentViewSelector.
constexpr PaneMenuItem tableMenuItems[] = {
    {"Map", ChromatogramGroup_Display::showChromatogramMapSelector},
    {"Alignment View", ChromatogramGroup_Display::createAlignmentViewSelector},
    {"Time Axis Alignment", ChromatogramGroup_Display::displayAxisAlignmentSelector},
    {"Reset Norm-Protein", ChromatogramGroup_Display::resetNormProteinSelector},
};

// Passes the length along, because a string_view need not end in a null character.
QString textOfView(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

// Gives nothing back, so callers go on without learning how the notice was dismissed;
// resetNormalization, for one, continues its loop after a failure.
void informUser(QWidget* window, std::string_view message) {
  auto* alert = new Alert();
  alert->setAlertStyle(Alert::Style::informational);
  alert->setMessageText(textOfView(message));
  alert->addButtonWithTitle(QStringLiteral("OK"));
  alert->beginSheetModalForWindow(window, nullptr);
}

// Collects the names in the order of groupDropTypeNames(), not in the order the drag source wrote
// them, so the source cannot influence which of several types is chosen. A drag without data
// offers nothing.
std::optional<GroupDropType> offeredType(const DragInfo& info) {
  if (info.mimeData == nullptr) return std::nullopt;
  std::vector<std::string> offered;
  for (std::string_view name : groupDropTypeNames())
    if (info.mimeData->hasFormat(pasteboardType(name))) offered.emplace_back(name);
  return firstOfferedGroupDropType(offered);
}

}  // namespace

// Selected rows drag as what the pane's manager writes of them; the table goes with the pane.
ChromatogramGroup_Display::ChromatogramGroup_Display(QWidget* parent)
    : SingleTable_Display(parent, titleLabelTag, QStringLiteral("chromatogramTable"), [this](const std::vector<std::size_t>& rows) {
        // Looked up when rows are dragged and not when the table is built: no manager need be
        // attached during construction, and a drag without one gets no writer.
        ChromatogramGroup_DisplayManager* manager = groupManager();
        return manager != nullptr ? manager->pasteboardWriterForRows(rows) : nullptr;
      }) {
  controls_ = new QWidget(this);
  controls_->setAutoFillBackground(true);
  auto* align = new QToolButton(controls_);
  align->setObjectName(QStringLiteral("alignChromatograms"));
  align->setText(QStringLiteral("Align"));
  // One pixel is left free above and below: in the 24 pixel strip the button starts at 1 and is 22
  // high, so it ends at 23.
  align->setGeometry(2, 1, 60, alignStripHeight - 2);
  setTag(*align, alignButtonTag);
  setSentAction(*align, alignChromatogramsSelector);
  // Turns null when the pane is destroyed. The callbacks below capture it by value and test it
  // before they touch a member.
  QPointer<ChromatogramGroup_Display> self(this);
  connect(align, &QToolButton::clicked, this, [self] {
    if (self != nullptr) self->performAction(alignChromatogramsSelector, nullptr);
  });
  split_ = new QSplitter(Qt::Vertical, this);
  split_->setObjectName(QStringLiteral("splitView"));
  split_->setChildrenCollapsible(false);
  // Item views receive mouse and context menu events on their viewport, so a filter on the view
  // itself would miss the clicks that eventFilter handles.
  table().view().viewport()->installEventFilter(this);
  info_ = new QTextEdit(split_);
  info_->setObjectName(QStringLiteral("infoView"));
  info_->setReadOnly(true);
  // The order of the two calls decides the layout: the table becomes index 0 on top and the text
  // index 1 below, although the text was already created as the splitter's child.
  split_->addWidget(&table().view());
  split_->addWidget(info_);
  connect(split_, &QSplitter::splitterMoved, this, [self](int position, int index) {
    if (self == nullptr) return;
    // Corrects a drag that left the permitted range by moving the difference between the two
    // neighbours, which keeps their sum. If the handle is dropped at 50 and the rule allows no
    // less than 80, shift is 30: the upper part grows by 30 and the lower one shrinks by 30.
    const int kept = static_cast<int>(clampGroupSplitPosition(position, self->split_->height()));
    if (kept == position) return;
    QList<int> sizes = self->split_->sizes();
    // Handle index lies between widgets index - 1 and index, so both must exist before sizes is
    // written.
    if (index < 1 || index >= sizes.size()) return;
    const int shift = kept - position;
    sizes[index - 1] += shift;
    sizes[index] -= shift;
    self->split_->setSizes(sizes);
  });
  connect(&table().view(), &QAbstractItemView::doubleClicked, this, [self](const QModelIndex& index) {
    if (self != nullptr) self->showChromatogramMap(index.row(), index.column());
  });
  raisePaneControlsBelowTitle(titleHeight);
}

ChromatogramGroup_Display::~ChromatogramGroup_Display() = default;

RestorableTableView* ChromatogramGroup_Display::chromatogramTable() const { return &table().view(); }

// The cast gives null both without a manager and for a manager of another kind, so one null test
// at the caller covers both.
ChromatogramGroup_DisplayManager* ChromatogramGroup_Display::groupManager() const {
  return dynamic_cast<ChromatogramGroup_DisplayManager*>(displayManager());
}

void ChromatogramGroup_Display::awakeFromNib(ChromatogramGroup_DisplayManager& manager) {
  // Works on its own copy of the column descriptions, since the closures added below belong to
  // this pane. They have to be in place before show() takes the vector over.
  std::vector<ColumnDescriptor> columns = manager.columns();
  // Aligned runs bold, the reference run bold in red-brown.
  QPointer<ChromatogramGroup_Display> self(this);
  // Asks the group anew on each call, so a run that gets aligned or becomes the reference changes
  // its look at the next repaint without new columns. A row with no run behind it stays plain.
  const auto emphasisOf = [self](std::size_t row) {
    ChromatogramGroup_DisplayManager* owner = self != nullptr ? self->groupManager() : nullptr;
    ChromatogramGroup* group = owner != nullptr ? owner->chromatogramGroup() : nullptr;
    Chromatogram* run = owner != nullptr ? owner->chromatogramAtRow(row) : nullptr;
    if (group == nullptr || run == nullptr) return RowEmphasis::plain;
    const std::vector<Chromatogram*> aligned = group->alignedChromatograms();
    return chromatogramRowEmphasis(std::find(aligned.begin(), aligned.end(), run) != aligned.end(),
                                   group->referenceChromatogram() == run);
  };
  for (ColumnDescriptor& column : columns) {
    // Names stay at the default alignment; the other columns are centred.
    const bool centred = column.identifier != ChromatogramGroup_DisplayManager::nameColumn;
    column.roleValue = [emphasisOf, centred](std::size_t row, int role) -> QVariant {
      if (role == Qt::TextAlignmentRole && centred) return QVariant::fromValue(Qt::AlignCenter);
      // The empty value means that the pane has no say in this role. Plain rows therefore get no
      // font from here.
      if (role != Qt::FontRole || emphasisOf(row) == RowEmphasis::plain) return {};
      QFont font = QApplication::font();
      font.setPixelSize(rowFontPixelSize);
      font.setBold(true);
      return font;
    };
    column.foreground = [emphasisOf](std::size_t row) {
      // An aligned run that is not the reference gets the bold font but an invalid colour, which
      // stands for no colour of its own.
      if (emphasisOf(row) != RowEmphasis::reference) return QColor();
      return QColor::fromRgbF(static_cast<float>(referenceRowColour[0]), static_cast<float>(referenceRowColour[1]),
                              static_cast<float>(referenceRowColour[2]));
    };
  }
  table().show(manager.chromatogramTableController(), std::move(columns));
  showInfoText();
  // Called for its effects, the stored assistant entries and the new context menus; the returned
  // list is not needed here.
  generateAssistantInfoText();
  resetToolTipRects();
  setBackgroundColor(inactiveBackgroundColor());
  addStaticConstraints();
  displayTitleOfContent();
}

// The rows are read from the group first, as a reload alone would show the manager's former rows
// again. Without a manager only the reload remains.
void ChromatogramGroup_Display::updateTable() {
  if (ChromatogramGroup_DisplayManager* manager = groupManager()) manager->readRows();
  reloadTable();
}

void ChromatogramGroup_Display::reloadTable() { table().reload(); }

std::vector<std::size_t> ChromatogramGroup_Display::selectedRows() const { return table().selectedRows(); }

void ChromatogramGroup_Display::showInfoText() {
  ChromatogramGroup* group = paneChromatogramGroup();
  // Stays empty for no group, a deleted group, no stored bytes or an unreadable archive. The
  // document is set in each of these cases, so the text of a group shown earlier cannot linger.
  AttributedText text;
  if (group != nullptr && !group->isDeleted())
    if (const std::optional<ArchivedBytes> stored = group->info(); stored && !stored->bytes.empty()) {
      // A failed read costs only the display: it is logged with the group's name, and the stored
      // bytes are left as they are.
      Expected<AttributedText> read = infoTextFromArchive(*stored);
      if (read) text = std::move(*read);
      else
        logWarning(displaysLogCategory, "The info text of the chromatogram group \"" + group->chromatogramGroupName().value_or("") +
                                            "\" cannot be read (" + read.error().message() + "); it is shown empty.");
    }
  setDocumentText(*info_->document(), text);
}

ChromatogramGroup* ChromatogramGroup_Display::paneChromatogramGroup() const {
  ChromatogramGroup_DisplayManager* manager = groupManager();
  return manager != nullptr ? manager->chromatogramGroup() : nullptr;
}

ChromatogramAlignment* ChromatogramGroup_Display::alignmentForNewAlignmentDisplay() const {
  ChromatogramGroup_DisplayManager* manager = groupManager();
  ChromatogramGroup* group = paneChromatogramGroup();
  // An alignment takes two runs. The test also covers the use of manager below, because a group
  // can only have come from a manager.
  if (group == nullptr || group->chromatograms().size() < 2) return nullptr;
  // Selected runs are handed over as candidates and the group makes the choice. With rows 0 and 2
  // selected, the runs of those two rows are passed; with no selection the list is empty.
  std::vector<Chromatogram*> considered;
  for (std::size_t row : selectedRows())
    if (Chromatogram* run = manager->chromatogramAtRow(row)) considered.push_back(run);
  return group->alignmentForNewAlignmentDisplayConsideringChromatograms(considered);
}

// ---- Actions

void ChromatogramGroup_Display::cut() {
  ChromatogramGroup_DisplayManager* manager = groupManager();
  ChromatogramGroup* group = manager != nullptr ? manager->chromatogramGroup() : nullptr;
  const std::vector<std::size_t> rows = selectedRows();
  // Without a group or a selected row the cut is meant for the pane itself and goes to the base
  // class.
  if (group == nullptr || rows.empty()) {
    DisplayPane::cut();
    return;
  }
  // All runs are looked up before any is removed: rows are positions in the table, and a removal
  // could shift those still to be read.
  std::vector<Chromatogram*> leaving;
  for (std::size_t row : rows)
    if (Chromatogram* run = manager->chromatogramAtRow(row)) leaving.push_back(run);
  group->removeChromatograms(leaving);
  updateTable();
}

void ChromatogramGroup_Display::resetNormProtein() {
  ChromatogramGroup_DisplayManager* manager = groupManager();
  ChromatogramGroup* group = manager != nullptr ? manager->chromatogramGroup() : nullptr;
  if (group == nullptr) return;
  // As an Option drop of a protein does: both norm-proteins go and the quantities follow.
  const PaneRequests& requests = paneEnvironment().requests();
  // Covers the whole group whatever is selected. Each run needs two calls, as the two kinds of
  // norm-protein are dropped separately; null data together with the option flag set to true is
  // what makes them removals.
  for (Chromatogram* run : group->chromatograms()) {
    ChromatogramDropFlows::dropNormProtein(requests, run, ChromatogramDropFlows::NormProteinKind::proteinID, nullptr, true, this);
    ChromatogramDropFlows::dropNormProtein(requests, run, ChromatogramDropFlows::NormProteinKind::protein, nullptr, true, this);
  }
}

void ChromatogramGroup_Display::showNormalization() {
  ChromatogramGroup_DisplayManager* manager = groupManager();
  ChromatogramGroup* group = manager != nullptr ? manager->chromatogramGroup() : nullptr;
  // Row 0 is the fallback below, so an empty table has to be turned away first.
  if (group == nullptr || manager->chromatogramTableController().count() == 0) return;
  const std::vector<std::size_t> rows = selectedRows();
  // Only the first selected row counts. validateMenuItem asks for a selection, so the fallback to
  // row 0 matters for calls that skip validation.
  Chromatogram* run = manager->chromatogramAtRow(rows.empty() ? 0 : rows.front());
  if (run == nullptr) return;
  // Tries the run's normalization within this group first, then the reference group linked to the
  // run, and tells the user only when both are absent.
  if (ChromatogramNormalization* normalization = run->chromatogramNormalizationInGroup(group)) {
    const Point place = viewLocationInWindow();
    normalization->addDataGraphViewShowingNormalizationAtPosition(XYPoint{place.x, place.y});
  } else if (MolecularReferenceGroup* references = run->molecularReferenceGroup()) {
    paneEnvironment().requests().openPane(
        {.nextTo = this, .dataObject = RepresentedObject{.storedObject = references}, .context = {}});
  } else {
    informUser(window(), "The chromatogram is not normalized.");
  }
}

void ChromatogramGroup_Display::resetNormalization() {
  ChromatogramGroup_DisplayManager* manager = groupManager();
  ChromatogramGroup* group = manager != nullptr ? manager->chromatogramGroup() : nullptr;
  if (group == nullptr) return;
  // Unlike resetNormProtein, this touches the selected runs only. A normalization that cannot be
  // deleted is reported, and the loop goes on with the same run's reference group and then the
  // next run.
  for (std::size_t row : selectedRows()) {
    Chromatogram* run = manager->chromatogramAtRow(row);
    if (run == nullptr) continue;
    if (ChromatogramNormalization* normalization = run->chromatogramNormalizationInGroup(group))
      if (Expected<void> deleted = group->managedObjectContext()->deleteObject(normalization); !deleted)
        informUser(window(), deleted.error().description());
    run->setMolecularReferenceGroup(nullptr);
  }
  // The proteins' quantities follow, as after a norm-protein drop.
  if (WindowServices* services = paneEnvironment().windowServices) services->changeProteinNormalizationStatus(this);
}

void ChromatogramGroup_Display::showChromatogramMap(int row, int column) {
  ChromatogramGroup_DisplayManager* manager = groupManager();
  const ArrayControllerModel* model = tableModel();
  // A negative row is refused before the cast to an unsigned type would turn it into a huge one.
  if (manager == nullptr || model == nullptr || row < 0) return;
  // A double click in the raw file column edits the cell and opens no map. The sign of column is
  // tested before the cast, so -1 is never compared as a very large index; it simply skips the
  // editing branch.
  if (column >= 0 && static_cast<std::size_t>(column) < model->columns().size() &&
      model->columns()[static_cast<std::size_t>(column)].identifier == ChromatogramGroup_DisplayManager::rawFileColumn) {
    table().view().edit(model->index(row, column));
    return;
  }
  Chromatogram* run = manager->chromatogramAtRow(static_cast<std::size_t>(row));
  if (run == nullptr) return;
  paneEnvironment().requests().openPane({.nextTo = this, .dataObject = RepresentedObject{.storedObject = run}, .context = {}});
}

// ---- Drops

std::uint32_t ChromatogramGroup_Display::draggingEntered(const DragInfo& info) {
  const std::optional<GroupDropType> type = offeredType(info);
  ChromatogramGroup_DisplayManager* manager = groupManager();
  ChromatogramGroup* group = manager != nullptr ? manager->chromatogramGroup() : nullptr;
  // The popover is closed on each refusal, as an earlier hover may have left its text standing.
  if (!type || group == nullptr) {
    closePopover();
    return DragOperation::none;
  }
  // A drag whose source manager is gone or of another kind gives null here, and the facts below
  // are then gathered without a source.
  auto* source = dynamic_cast<DisplayPane_DisplayManager*>(info.sourceManager.data());
  ManagedObject* shown = source != nullptr ? ChromatogramDropFlows::shownStoredObject(*source) : nullptr;
  // Gathers everything the rule needs, so that groupDropHover decides from plain facts alone,
  // without access to panes or stored objects.
  GroupDropFacts facts;
  facts.sourceInOtherWindow = info.sourcePane != nullptr && info.sourcePane->window() != window();
  facts.sourceSpectrumHasChromatogram = runOfDraggedPane(source) != nullptr;
  Chromatogram* linked = nullptr;
  // A dragged map names its run through the map's pane, any other type through the stored object
  // that the source shows. A source that leads to no run leaves linked null.
  if (*type == GroupDropType::mapLinkage) linked = runOfDraggedMap(source);
  else if (std::optional<Chromatogram*> run = ChromatogramDropFlows::runLinkedTo(shown)) linked = *run;
  facts.sourceHasChromatogram = linked != nullptr;
  const std::vector<Chromatogram*> members = group->chromatograms();
  facts.sourceChromatogramInGroup = std::find(members.begin(), members.end(), linked) != members.end();
  // Recognizes rows dragged within this pane: the source is the table view itself or another
  // widget nested in the pane.
  facts.rowsOfOwnTable = info.sourcePane != nullptr && (info.sourcePane == &table().view() || isAncestorOf(info.sourcePane));
  facts.groupHasParallelFragmentation = std::any_of(members.begin(), members.end(), [](Chromatogram* run) {
    return ChromatogramDropFlows::hasParallelFragmentation(run);
  });
  const GroupDropHover hover = groupDropHover(*type, facts);
  if (!hover.accepted) {
    closePopover();
    return DragOperation::none;
  }
  // The popover tells what the drop would do. The operation is link for each accepted type,
  // including those that add runs.
  displayPopoverInfoWith(textOfView(hover.popoverText));
  return DragOperation::link;
}

bool ChromatogramGroup_Display::performDragOperation(const DragInfo& info) {
  // Comes before all tests, so the hover text disappears whichever way the drop ends.
  closePopover();
  // In a scripted run, the branches below report failures through reportLinkFailure or the return
  // value instead of opening a notice.
  const bool scripted = ChromatogramDropFlows::isScripted();
  const std::optional<GroupDropType> type = offeredType(info);
  ChromatogramGroup_DisplayManager* manager = groupManager();
  ChromatogramGroup* group = manager != nullptr ? manager->chromatogramGroup() : nullptr;
  if (!type || group == nullptr) return false;
  // Checked again here, because the drop does not reuse the facts gathered while hovering.
  if (info.sourcePane != nullptr && info.sourcePane->window() != window()) return false;
  auto* source = dynamic_cast<DisplayPane_DisplayManager*>(info.sourceManager.data());
  ManagedObject* shown = source != nullptr ? ChromatogramDropFlows::shownStoredObject(*source) : nullptr;
  const bool option = isOptionDrop(info.sourceOperationMask);
  // A copy taken before any change. The branches below loop over it, so requests that alter the
  // group do not disturb the iteration.
  const std::vector<Chromatogram*> members = group->chromatograms();
  // Returns false for no run and true for a run it adds. A run already in the group is an error to
  // a script, but counts as a handled drop once the user has been told.
  const auto addRun = [&](Chromatogram* run) {
    if (run == nullptr) return false;
    if (std::find(members.begin(), members.end(), run) == members.end()) {
      paneEnvironment().requests().addRunsToGroup({.group = group, .runs = {run}});
      updateTable();
      return true;
    }
    if (scripted) {
      ChromatogramDropFlows::reportLinkFailure(Error::invalidArgument(std::string(chromatogramAlreadyInGroupMessage)));
      return false;
    }
    informUser(window(), chromatogramAlreadyInGroupMessage);
    return true;
  };
  switch (groupDropAction(*type)) {
    case GroupDropAction::addChromatogramOfSpectrum: return addRun(runOfDraggedPane(source));
    case GroupDropAction::addChromatogramOfMap: return addRun(runOfDraggedMap(source));
    case GroupDropAction::linkIons: {
      // A refusal can come as an error or as a plain false; both make the drop fail.
      const Expected<bool> linked = paneEnvironment().requests().quantifyIonsInGroup(
          {.source = source, .object = shown, .group = group, .deletingCurrentQuantities = option});
      return linked && *linked;
    }
    case GroupDropAction::linkPeptides: {
      if (shown == nullptr) return false;
      // The question about retention times may be answered after this method has returned. The
      // callback therefore holds a QPointer and object handles instead of bare pointers to things
      // that could be deleted meanwhile.
      QPointer<DisplayPane_DisplayManager> linking(source);
      ManagedObjectHandle object(shown);
      ManagedObjectHandle target(group);
      // Shared with the callback, which may still write to it when this method's locals are gone.
      auto answer = std::make_shared<bool>(false);
      QPointer<QWidget> dropWindow(window());
      const PaneRequests* requests = &paneEnvironment().requests();
      const bool asked = ChromatogramDropFlows::askRetentionTimes(window(), [requests, linking, object, target, option, answer, dropWindow](bool keepStatic) {
        const Expected<bool> started = requests->quantifyPeptidesInGroup({.source = linking,
                                                                         .object = object,
                                                                         .group = target,
                                                                         .deletingCurrentQuantities = option,
                                                                         .keepRetentionTimesStatic = keepStatic});
        // A pane that refuses without a reason tells an empty one.
        if (!started && !started.error().message().empty())
          ChromatogramDropFlows::reportLinkFailure(Error::invalidArgument(groupLinkFailureMessage(started.error().description())), dropWindow);
        *answer = started && *started;
      });
      // A script gets the outcome of the link itself, as it stands when askRetentionTimes returns.
      // Otherwise only the fact that the question was put can be reported, since the answer may
      // still be open.
      return scripted ? *answer : asked;
    }
    case GroupDropAction::addRowsOfOtherGroup: {
      // The payload carries URIs, not pointers, so group and runs are looked up again here. Rows
      // that come from this same group are refused.
      const std::optional<ChromatogramGroupDragPayload> payload = ChromatogramGroupDragPayload::fromDrag(info);
      if (!payload ||
          dynamic_cast<ChromatogramGroup*>(paneEnvironment().objectOfURI(payload->chromatogramGroupURI)) == group)
        return false;
      std::vector<ManagedObjectHandle> runs;
      // Stale, foreign or other objects' URIs are passed over.
      for (const std::string& uri : payload->chromatogramURIs)
        if (auto* run = dynamic_cast<Chromatogram*>(paneEnvironment().objectOfURI(uri));
            run != nullptr && !run->isDeleted())
          runs.emplace_back(run);
      paneEnvironment().requests().addRunsToGroup({.group = group, .runs = std::move(runs)});
      updateTable();
      return true;
    }
    case GroupDropAction::assignReferences: {
      // With Option held the dropped object does not matter, since each run's link is set to null.
      // Without Option, an object that is not a reference group is refused before any run is
      // touched.
      auto* references = dynamic_cast<MolecularReferenceGroup*>(shown);
      if (!option && references == nullptr) return false;
      for (Chromatogram* run : members)
        paneEnvironment().requests().linkObjects({.relation = LinkObjectsRequest::Relation::referencesOfRun,
                                                  .object = run,
                                                  .linked = option ? nullptr : references});
      return referenceDropAnswer(option);
    }
    case GroupDropAction::setNormProtein: {
      // The drop type decides which of the two norm-protein kinds is set; resetNormProtein, by
      // contrast, clears both.
      const auto kind = *type == GroupDropType::proteinIDObjects ? ChromatogramDropFlows::NormProteinKind::proteinID
                                                                 : ChromatogramDropFlows::NormProteinKind::protein;
      // Becomes true once a single run accepts the protein. The call stands left of || in the loop
      // so that it happens for each run: with three members and the first one accepting, the
      // reverse order would skip the other two.
      bool taken = false;
      for (Chromatogram* run : members)
        taken = ChromatogramDropFlows::dropNormProtein(paneEnvironment().requests(), run, kind, info.mimeData, option, this) || taken;
      // Data that names no protein sets nothing; an empty group neither.
      const std::optional<std::string> report = normProteinReport(members.size(), option);
      // An Option drop succeeds even if no run reported a change; a normal drop needs at least one
      // that did.
      if (!report || (!option && !taken)) return false;
      if (!scripted) informUser(window(), *report);
      return true;
    }
    case GroupDropAction::characterizeMarkers:
      return source != nullptr && paneEnvironment().requests().characterizeMarkers(
                                      {.source = source,
                                       .runs = std::vector<ManagedObjectHandle>(members.begin(), members.end()),
                                       .deletingCurrentSpectra = option});
  }
  // Each case above returns, so this is reached only for an action without a case of its own.
  return false;
}

// ---- Assistant, menu

std::vector<AssistantEntry> ChromatogramGroup_Display::generateAssistantInfoText() {
  // The base class's entries come first and the table's gestures are appended to them.
  std::vector<AssistantEntry> entries = DisplayPane::generateAssistantInfoText();
  entries.emplace_back("Chromatogram Table", "Double click", "Shows the chromatogram map.");
  entries.emplace_back("Chromatogram Table", "Click drag lower border", "Opens an associated text view for entering group information.");
  entries.emplace_back("Chromatogram Table", "Click drag chromatograms onto a chromatogram map of one of the groups members",
                       "Adds map overlays to the original chromatogram map");
  entries.emplace_back("Chromatogram Table", "Click drag chromatograms onto a chromatogram group",
                       "Adds the chromatograms to the chromatogram group");
  // Stores the entries as well as returning them, and rebuilds the menus, so a call has effects
  // even if its result is dropped.
  setAssistantInfo(entries);
  generateContextMenu();
  return entries;
}

void ChromatogramGroup_Display::generateContextMenu() {
  DisplayPane::generateContextMenu();
  // The method may run repeatedly; the former menu is deleted before it is replaced, and deleting
  // null the first time does nothing.
  delete tableMenu_;
  QPointer<ChromatogramGroup_Display> self(this);
  tableMenu_ = makePaneItemMenu(
      *this, tableMenuItems,
      [self](std::size_t item) {
        const std::string_view selector = tableMenuItems[item].selector;
        if (self == nullptr) return;
        // The pane does not perform this selector itself, as respondsToAction shows, so it is sent
        // without a target for another responder to pick up. The remaining entries are performed
        // here.
        if (selector == createAlignmentViewSelector) sendAction(selector, nullptr, nullptr);
        else self->performAction(selector, nullptr);
      },
      [self](std::string_view selector) { return self != nullptr && self->validateMenuItem(selector); });
}

bool ChromatogramGroup_Display::validateMenuItem(std::string_view selector) const {
  ChromatogramGroup_DisplayManager* manager = groupManager();
  ChromatogramGroup* group = manager != nullptr ? manager->chromatogramGroup() : nullptr;
  // Offered only if at least one run has a norm-protein ID, as there would otherwise be nothing to
  // take away.
  if (selector == resetNormProteinSelector) {
    if (group == nullptr) return false;
    const std::vector<Chromatogram*> members = group->chromatograms();
    return std::any_of(members.begin(), members.end(), [](Chromatogram* run) { return run->normProteinID() != nullptr; });
  }
  if (selector == displayAxisAlignmentSelector) return group != nullptr && !group->chromatogramAlignments().empty();
  if (selector == createAlignmentViewSelector) return group != nullptr && group->chromatograms().size() >= 2;
  // Both work from selected rows, so the selection decides, not whether a normalization exists;
  // showNormalization handles its absence itself.
  if (selector == showNormalizationSelector || selector == resetNormalizationSelector) return !selectedRows().empty();
  return true;
}

void ChromatogramGroup_Display::resetToolTipRects() {
  // The user's setting is read on each call. Switched off, the tips are set to empty strings,
  // which removes those shown before.
  const bool shows = UserDefaults::standard().boolForKey("displayInfoMessages");
  if (QWidget* align = findByTag(this, alignButtonTag))
    align->setToolTip(shows ? QStringLiteral("Click aligns all unaligned chromatograms\r\u2325 Click realigns all chromatograms\r"
                                             "\u2303Click deletes all alignments")
                            : QString());
  // The table's region tells its gestures, the text below it what it is for.
  table().view().setToolTip(shows ? QString::fromStdString(composeInfoTextForRegion(tableRegion)) : QString());
  info_->setToolTip(shows ? textOfView(infoRegionToolTip) : QString());
}

void ChromatogramGroup_Display::addStaticConstraints() {
  if (split_ == nullptr) return;
  titleStrip().setGeometry(0, 0, width(), titleHeight);
  controls_->setGeometry(0, titleHeight, width(), alignStripHeight);
  // The splitter gets what title and strip leave over. In a pane 300 high with a title of, say,
  // 20, it starts at 44 and is 256 high; in a pane lower than 44 the height stops at 0 instead of
  // going negative.
  split_->setGeometry(0, titleHeight + alignStripHeight, width(), std::max(height() - titleHeight - alignStripHeight, 0));
  DisplayPane::addStaticConstraints();
  // Done last, so that the position given here is the one that stands after the base class's
  // layout.
  placePaneControl();
}

void ChromatogramGroup_Display::placePaneControl() {
  DrawContainer* controls = paneControls().view();
  if (controls == nullptr) return;
  // Keeps two pixels free at the right: controls 60 wide in a pane of 400 start at 338. In a pane
  // too narrow for them they start at 0 and not left of the edge.
  controls->move(std::max(width() - 2 - controls->width(), 0), 0);
  controls->raise();
}

void ChromatogramGroup_Display::setBackgroundColor(const QColor& color) {
  QPalette infoPalette = info_->palette();
  // A text edit paints its background with the Base role, while the strip below uses Window, which
  // shows because the constructor turned on autoFillBackground.
  infoPalette.setColor(QPalette::Base, color);
  info_->setPalette(infoPalette);
  QPalette stripPalette = controls_->palette();
  stripPalette.setColor(QPalette::Window, labelColourOn(color));
  controls_->setPalette(stripPalette);
  SingleTable_Display::setBackgroundColor(color);
}

bool ChromatogramGroup_Display::respondsToAction(std::string_view selector) const {
  // Has to name the same selectors as performAction; one missing here would be left to the base
  // class's answer although the pane can perform it.
  return selector == showChromatogramMapSelector || selector == displayAxisAlignmentSelector ||
         selector == resetNormProteinSelector || selector == alignChromatogramsSelector || selector == cutSelector ||
         selector == showNormalizationSelector || selector == resetNormalizationSelector ||
         DisplayPane::respondsToAction(selector);
}

bool ChromatogramGroup_Display::validateAction(std::string_view selector) const {
  // Only selectors with a rule of their own are passed on, because validateMenuItem answers true
  // to those it does not know.
  if (selector == resetNormProteinSelector || selector == displayAxisAlignmentSelector ||
      selector == showNormalizationSelector || selector == resetNormalizationSelector)
    return validateMenuItem(selector);
  // Allowed without a selection or a manager; performAction then does nothing.
  if (selector == showChromatogramMapSelector || selector == alignChromatogramsSelector) return true;
  return DisplayPane::validateAction(selector);
}

void ChromatogramGroup_Display::performAction(std::string_view selector, QObject* sender) {
  ChromatogramGroup_DisplayManager* manager = groupManager();
  if (selector == cutSelector) cut();
  else if (selector == resetNormProteinSelector) resetNormProtein();
  else if (selector == showChromatogramMapSelector) {
    // The first selected row is used, with column 0 standing in for the cell that a double click
    // would supply.
    const std::vector<std::size_t> rows = selectedRows();
    if (!rows.empty()) showChromatogramMap(static_cast<int>(rows.front()), 0);
  } else if (selector == alignChromatogramsSelector) {
    // The modifier keys are read at the moment of the action, since neither the button nor a
    // selector carries them. Option and Control pick the variants that the button's tool tip
    // describes.
    const LogicalModifiers held = ModifierMap::current();
    if (manager != nullptr) manager->alignChromatograms(held.option, held.control);
  } else if (selector == displayAxisAlignmentSelector) {
    if (manager != nullptr) manager->displayAxisAlignment();
  } else if (selector == showNormalizationSelector) showNormalization();
  else if (selector == resetNormalizationSelector) resetNormalization();
  else DisplayPane::performAction(selector, sender);
}

bool ChromatogramGroup_Display::eventFilter(QObject* watched, QEvent* event) {
  // Other watched objects are the base class's concern.
  if (watched != table().view().viewport()) return DisplayPane::eventFilter(watched, event);
  if (event->type() == QEvent::MouseButtonPress) {
    PaneGridHost* host = gridHost();
    // A press on the table also makes this the active pane. The method then returns false, so the
    // table still receives the press and can change its selection.
    if (host != nullptr && host->activeView() != this) host->setActiveView(this);
  } else if (event->type() == QEvent::ContextMenu && tableMenu_ != nullptr) {
    // Returning true consumes the event, so that no second menu opens for the same click. Without
    // a table menu the event goes on to the table.
    tableMenu_->popup(static_cast<QContextMenuEvent*>(event)->globalPos());
    return true;
  }
  return false;
}

bool ChromatogramGroup_Display::event(QEvent* event) {
  // Drag events are offered to the routing first and reach the base class only if it declines
  // them. The handlers capture this directly, which holds because they live no longer than this
  // call.
  const PaneDropHandlers handlers{
      .offersPaneType = [](const DragInfo& info) { return offeredType(info).has_value(); },
      .draggingEntered = [this](const DragInfo& info) { return draggingEntered(info); },
      .performDragOperation = [this](const DragInfo& info) { return performDragOperation(info); },
      .concludeDragOperation = {}};
  if (routePaneDragEvent(*event, *this, handlers)) return true;
  return DisplayPane::event(event);
}

}  // namespace tessivane
