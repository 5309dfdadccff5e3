// ProteinGroupPeptide_Display - the peptide pane of a protein group.
#include "tessivane/displays/groups/ProteinGroupPeptide_Display.h"

#include <QtCore/QMimeData>
#include <QtCore/QPointer>
#include <QtCore/QStringDecoder>
#include <QtGui/QClipboard>
#include <QtGui/QGuiApplication>
#include <QtWidgets/QApplication>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QTextEdit>
#include <QtWidgets/QToolButton>

#include <algorithm>
#include <optional>
#include <span>
#include <string>
#include <typeinfo>

#include "platform/core/ResultIntent.h"
#include "platform/settings/UserDefaults.h"
#include "platform/store/ManagedObjectContext.h"
#include "stored/Chromatogram.h"
#include "stored/DataCollection.h"
#include "stored/NormIonGroup.h"
#include "stored/Peptide.h"
#include "stored/Protein.h"
#include "stored/ProteinGroup.h"
#include "stored/ions/IonGroupDisplayManager.h"
#include "stored/pasteboard/StoredObjectPayloads.h"
#include "tessivane/displays/framework/PaneArrangement.h"
#include "tessivane/displays/framework/PaneDropRouting.h"
#include "tessivane/displays/framework/PaneGridHost.h"
#include "tessivane/displays/framework/PaneRequests.h"
#include "tessivane/displays/framework/StoredObjectMimeData.h"
#include "tessivane/displays/framework/rules/PaneFactoryTable.h"
#include "tessivane/displays/groups/ProteinGroupPeptide_DisplayManager.h"
#include "tessivane/displays/groups/rules/GroupPasteRules.h"
#include "tessivane/displays/groups/rules/ProteinTableRules.h"
#include "tessivane/displays/search/DatabaseSearchPeptide_Display.h"
#include "tessivane/displays/search/ResultPaneLinkTransfer.h"
#include "tessivane/displays/search/rules/ResultPaneRules.h"
#include "tessivane/displays/tables/RestorableTableView.h"
#include "tessivane/ui/ArrayControllerModel.h"
#include "tessivane/ui/DragInfo.h"
#include "tessivane/ui/FindByTag.h"
#include "tessivane/ui/ModifierMap.h"
#include "tessivane/ui/PasteboardItems.h"
#include "tessivane/ui/PasteboardType.h"
#include "tessivane/ui/SentAction.h"

namespace tessivane {
namespace {

constexpr std::string_view displayInfoMessagesKey = "displayInfoMessages";
constexpr std::string_view proteinGroupLinkage = "ProteinGroupLinkage";
constexpr int rowButtonSize = 18;

// The tag lets findByTag reach the button again when the tool tips are set, and the parent owns
// the button.
QToolButton* makeRowButton(QWidget& parent, const QString& text, int tag) {
  auto* button = new QToolButton(&parent);
  button->setText(text);
  button->setAutoRaise(true);
  button->setFocusPolicy(Qt::NoFocus);  // cut and add act on the table that has the focus
  button->setFixedSize(rowButtonSize, rowButtonSize);
  setTag(*button, tag);
  return button;
}

}  // namespace

ProteinGroupPeptide_Display::ProteinGroupPeptide_Display(QWidget* parent)
    : PeptideTable_Display(peptideViewType, QStringLiteral("peptideTable"), parent) {
  // A single click must not open an editor, since a click on a quantity shows its chromatogram;
  // editing takes a double click or the edit key.
  peptideTable()->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed);
  addButton_ = makeRowButton(*this, QStringLiteral("+"), addButtonTag);
  deleteButton_ = makeRowButton(*this, QStringLiteral("\u2212"), deleteButtonTag);
  // Each button carries its selector as well as a click handler, so that code that looks at the
  // sender can tell which action it stands for.
  setSentAction(*addButton_, addPeptideSelector);
  setSentAction(*deleteButton_, cutSelector);
  setAcceptDrops(true);
  QPointer<ProteinGroupPeptide_Display> self(this);
  // The button itself is passed as the sender. performAction relies on that to tell a click on the
  // minus button from a cut that came from a menu or a key.
  connect(addButton_, &QAbstractButton::clicked, this, [self] {
    if (self != nullptr) sendAction(addPeptideSelector, self.data(), self->addButton_);
  });
  connect(deleteButton_, &QAbstractButton::clicked, this, [self] {
    if (self != nullptr) sendAction(cutSelector, self.data(), self->deleteButton_);
  });
  // A header click with Control selects or deselects its column for a paste; other clicks sort.
  connect(peptideTable()->horizontalHeader(), &QHeaderView::sectionPressed, this, [self](int logical) {
    if (self == nullptr || !QGuiApplication::keyboardModifiers().testFlag(Qt::ControlModifier)) return;
    // Works on a copy and hands it to setSelectedColumns, so that the set and the bold headers
    // change together. erase answers 0 for a column that was not selected, and only then is it
    // inserted: a second Control click takes the column out again.
    std::set<int> columns = self->selectedColumns_;
    if (!columns.erase(logical)) columns.insert(logical);
    self->setSelectedColumns(std::move(columns));
  });
}

// Gives nullptr when no manager is set or when it is of another type, so callers have to test the
// result.
ProteinGroupPeptide_DisplayManager* ProteinGroupPeptide_Display::groupPeptideManager() const {
  return dynamic_cast<ProteinGroupPeptide_DisplayManager*>(peptideTableManager());
}

// Adds a column for each chromatogram the group has quantities in, then sorts by monoisotopic
// mass. Without a group neither is done.
void ProteinGroupPeptide_Display::addQuantityColumnsOfGroup(PeptideTable_DisplayManager& manager) {
  auto* groupManager = dynamic_cast<ProteinGroupPeptide_DisplayManager*>(&manager);
  ProteinGroup* group = groupManager != nullptr ? groupManager->proteinGroup() : nullptr;
  if (group == nullptr) return;
  for (Chromatogram* chromatogram : group->allIonVolumeChromatograms()) manager.addIonTableColumnForChromatogram(chromatogram);
  manager.sortRows(std::string(ProteinGroupPeptide_DisplayManager::monoisotopicMassColumn), true);
}

// Only a text edit is taken over; other editors and other managers are ignored here. The text goes
// to the manager as UTF-8.
void ProteinGroupPeptide_Display::cellEditEnded(QWidget* editor) {
  auto* field = qobject_cast<QTextEdit*>(editor);
  auto* manager = dynamic_cast<ProteinGroupPeptide_DisplayManager*>(peptideTableManager());
  if (field != nullptr && manager != nullptr) manager->textDidEndEditing(field->toPlainText().toStdString());
}

void ProteinGroupPeptide_Display::addStaticConstraints() {
  PeptideTable_Display::addStaticConstraints();
  placeRowButtons();
}

// Works from the current width, so it has to run again after the pane's size changes. At a width
// of 400, right is 340: the minus button starts at 322 and the plus button at 302, which leaves a
// gap of 2 between them. In a very narrow pane both stop at 0 instead of leaving the pane.
void ProteinGroupPeptide_Display::placeRowButtons() {
  if (addButton_ == nullptr) return;
  // In the title strip, left of the pane's controls.
  const int top = (titleHeight - rowButtonSize) / 2;
  const int right = width() - 60;
  deleteButton_->move(std::max(right - rowButtonSize, 0), top);
  addButton_->move(std::max(right - 2 * rowButtonSize - 2, 0), top);
  // Raised so that widgets laid over the title strip later do not cover them.
  addButton_->raise();
  deleteButton_->raise();
}

std::vector<AssistantEntry> ProteinGroupPeptide_Display::generateAssistantInfoText() {
  std::vector<AssistantEntry> entries = DisplayPane::generateAssistantInfoText();
  // The key's name differs between platforms, so the texts take it from ModifierMap and do not
  // spell it out.
  const std::string option = ModifierMap::keyNameOfOption().toStdString();
  entries.push_back({"View Linker", "Click-drag",
                     "Dragging onto a chromatogram defines the primary chromatogram: peptides are quantified.\r\t"
                     "Dragging onto a chromatogram group quantifies the peptides over all chromatograms if the "
                     "primary chromatogram is part of the group."});
  entries.push_back({"View Linker", option + " Drag", "Dragging onto a chromatogram or chromatogram group requantifies the peptides."});
  entries.push_back({"View Linker", "Click-drag",
                     "Dragging onto a database search result or a search result group assigns retention times and "
                     "charge states to peptides from identified peptides with identical sequences."});
  entries.push_back({"View Linker", "Click-drag",
                     "Dragging onto a protein group creates a new protein group with those peptides whose sequences "
                     "can be found in both groups."});
  entries.push_back({"Sequence", "Double Click", "Edits the sequence."});
  entries.push_back({"Quantity", "Click",
                     "Shows the chromatogram which allows to edit the quantity figure if it was generated by integration."});
  entries.push_back({"Quantity", option + " Click", "Shows the chromatogram by changing the mode of quantification."});
  // Stored only once the list is complete. The tool tips and the context menu are then refreshed
  // as part of the same call.
  setAssistantInfo(entries);
  resetToolTipRects();
  generateContextMenu();
  return entries;
}

// The setting is read on each call, so a change shows after the next refresh. When it is off, an
// empty text takes away a tool tip set before.
void ProteinGroupPeptide_Display::resetToolTipRects() {
  const bool shown = UserDefaults::standard().boolForKey(displayInfoMessagesKey);
  if (QWidget* add = findByTag(this, addButtonTag)) add->setToolTip(shown ? QStringLiteral("Adds empty row") : QString());
  if (QWidget* remove = findByTag(this, deleteButtonTag))
    remove->setToolTip(shown ? QStringLiteral("Deletes selected rows") : QString());
}

// ---- Editing

Protein* ProteinGroupPeptide_Display::currentPeptideProtein() {
  ProteinGroupPeptide_DisplayManager* manager = groupPeptideManager();
  ProteinGroup* group = manager != nullptr ? manager->proteinGroup() : nullptr;
  ManagedObjectContext* context = group != nullptr ? group->managedObjectContext() : nullptr;
  if (context == nullptr) return nullptr;
  // Picks the row whose protein a new peptide should share: the last selected one, else the last
  // row of the table. With rows 1 and 4 selected, the protein of row 4 is taken.
  const PeptideTable_DisplayManager::Rows& rows = manager->peptideTableController();
  std::optional<std::size_t> row;
  if (!rows.selectionIndexes().empty()) row = *rows.selectionIndexes().rbegin();
  else if (rows.count() > 0) row = rows.count() - 1;
  // Once there is a row its answer stands, even nullptr for a peptide without a protein; a new
  // protein is made only for an empty table.
  if (row) {
    Peptide* peptide = manager->peptideAtRow(*row);
    return peptide != nullptr ? peptide->protein() : nullptr;
  }
  // The first peptide of an empty group needs a protein to belong to, so one is made, named after
  // the group, and added to it.
  Expected<Protein*> made = context->insertNewObject<Protein>("Protein");
  if (!made || *made == nullptr) return nullptr;
  (*made)->setName(firstProteinName(group->name()));
  (*made)->setProteinGroup(group);
  // The count is a stored number, so it has to be raised by hand together with the new protein.
  group->setNumberOfProteins(group->numberOfProteins() + 1);
  return *made;
}

void ProteinGroupPeptide_Display::addPeptide() {
  ProteinGroupPeptide_DisplayManager* manager = groupPeptideManager();
  ProteinGroup* group = manager != nullptr ? manager->proteinGroup() : nullptr;
  ManagedObjectContext* context = group != nullptr ? group->managedObjectContext() : nullptr;
  if (context == nullptr) return;
  // Asked for before the peptide is inserted, so that the choice rests on the rows and the
  // selection as the user sees them.
  Protein* protein = currentPeptideProtein();
  Expected<Peptide*> peptide = context->insertNewObject<Peptide>("Peptide");
  if (!peptide || *peptide == nullptr) return;
  (*peptide)->setProtein(protein);
  // Kept in step by hand, like the number of proteins.
  group->setNumberOfPeptides(group->numberOfPeptides() + 1);
  PeptideTable_DisplayManager::Rows& rows = manager->peptideTableController();
  // The new row goes right below the last selected one, or to the end without a selection: with
  // rows 1 and 4 selected it becomes row 5. The insertion caps the place at the row count, so a
  // selection that reaches past the rows cannot give an invalid place.
  const std::size_t at = rows.selectionIndexes().empty() ? rows.count() : *rows.selectionIndexes().rbegin() + 1;
  rows.insertObjectAtArrangedObjectIndex(ManagedObjectHandle(*peptide), std::min(at, rows.count()));
  displayTitleOfContent();
}

// The one place where the set changes, so the headers match it. A set is used because the order of
// the clicks does not matter: a paste fills the columns from left to right.
void ProteinGroupPeptide_Display::setSelectedColumns(std::set<int> columns) {
  selectedColumns_ = std::move(columns);
  // The header shows the selected columns in bold.
  if (ArrayControllerModel* model = tableModel()) {
    QHeaderView* header = peptideTable()->horizontalHeader();
    // Goes through all columns, not just the selected ones, so that a column that was deselected
    // loses its bold font.
    for (int column = 0; column < model->columnCount(); ++column) {
      QFont font = header->font();
      font.setBold(selectedColumns_.contains(column));
      model->setHeaderData(column, Qt::Horizontal, font, Qt::FontRole);
    }
  }
}

void ProteinGroupPeptide_Display::copyRows() {
  ProteinGroupPeptide_DisplayManager* manager = groupPeptideManager();
  const auto& selected = manager != nullptr ? manager->peptideTableController().selectionIndexes() : decltype(manager->peptideTableController().selectionIndexes()){};
  // With no manager or no selected rows, copying falls back to what any pane does.
  if (manager == nullptr || selected.empty()) {
    DisplayPane::copy();
    return;
  }
  // The selection is copied into a plain set, the type the manager takes.
  manager->copyObjectsAtArrangedObjectIndexes(std::set<std::size_t>(selected.begin(), selected.end()));
}

// Text becomes either cell values, when columns are selected, or new peptides, one per line.
// Whatever was pasted, the group is recounted and its rows are read again at the end.
void ProteinGroupPeptide_Display::paste(const QMimeData* data) {
  ProteinGroupPeptide_DisplayManager* manager = groupPeptideManager();
  ProteinGroup* group = manager != nullptr ? manager->proteinGroup() : nullptr;
  ManagedObjectContext* context = group != nullptr ? group->managedObjectContext() : nullptr;
  if (context == nullptr || data == nullptr) return;
  const PasteboardItems items(data);
  if (items.count() == 0) return;
  const QString textType = pasteboardType(StoredObjectPayloads::plainTextType);
  std::optional<QByteArray> bytes;
  // Several items are not taken as text. For a single one the text type is preferred, and the
  // general text of the mime data is used when that type is missing.
  if (items.count() == 1) {
    bytes = items.firstOfType(textType);
    if (!bytes && data->hasText()) bytes = data->text().toUtf8();
  }
  std::optional<QString> text;
  if (bytes) {
    QStringDecoder decoder(QStringDecoder::Utf8);
    QString decoded = decoder(*bytes);
    // Bytes that are not valid UTF-8 leave text empty, so nothing is pasted from them, rather than
    // a text with replacement characters.
    if (!decoder.hasError()) text = std::move(decoded);
  }
  if (text) {
    const std::vector<std::string> lines = GroupPasteRules::lines(text->toStdString());
    if (!selectedColumns_.empty()) {
      pasteValues(lines);
    } else if (!lines.empty()) {
      std::vector<PasteboardItems::PromisedItem> perLine;
      // Each line becomes an item of its own because the reader works item by item. Three lines
      // give three items, each of which can be read as a peptide.
      for (const std::string& line : lines) {
        // The closure captures the bytes by value, since they are asked for later, when the loop's
        // own variable is gone.
        const QByteArray lineBytes = QByteArray::fromStdString(line);
        perLine.push_back({{textType, [lineBytes] { return lineBytes; }}});
      }
      QClipboard* clipboard = QGuiApplication::clipboard();
      // The clipboard takes ownership, hence the release. Setting it can invalidate mime data
      // obtained from it before, and performAction passes exactly that, so data must not be used
      // after this line.
      clipboard->setMimeData(PasteboardItems::promisedMimeData(std::move(perLine)).release());
      const std::vector<ManagedObject*> read =
          StoredObjectMimeData::read(clipboard->mimeData(), Peptide::entityName, PasteboardKind::general, *context);
      // The protein is asked for only when something was read; otherwise text that holds no
      // peptide would give an empty group a new protein.
      if (!read.empty()) {
        Protein* protein = currentPeptideProtein();
        for (ManagedObject* object : read)
          if (auto* peptide = dynamic_cast<Peptide*>(object)) peptide->setProtein(protein);
      }
    }
  }
  // A paste can add any number of peptides, so the counts are taken anew, not raised one by one as
  // in addPeptide. This comes before the title is shown again.
  group->refreshMembersCount();
  manager->setProteinGroup(group);  // the new rows are read
  displayTitleOfContent();
}

void ProteinGroupPeptide_Display::pasteValues(const std::vector<std::string>& lines) {
  ProteinGroupPeptide_DisplayManager* manager = groupPeptideManager();
  ArrayControllerModel* model = tableModel();
  if (manager == nullptr || model == nullptr) return;
  // Copied from an ordered set, so the columns run from left to right whatever order they were
  // clicked in.
  const std::vector<std::size_t> columns(selectedColumns_.begin(), selectedColumns_.end());
  const std::vector<ColumnDescriptor>& descriptors = model->columns();
  // The rules are given the numbers of rows and columns as limits, and each cell they return is
  // used directly as an index into the descriptors.
  for (const GroupPasteRules::CellValue& cell :
       GroupPasteRules::cellValues(lines, columns, manager->peptideTableController().count(), descriptors.size())) {
    const ColumnDescriptor& column = descriptors[cell.column];
    if (!column.setValue) continue;  // a column that takes no value (a computed one)
    // The value now in the cell decides whether the text is read as a number. A column without a
    // reader, or a cell whose present value is not a number, takes the text as it is.
    const bool numeric = column.objectValue && column.objectValue(cell.row).kind == CellValue::Kind::number;
    // Seventeen significant digits bring a double through text unchanged: 0.1 is written as
    // 0.10000000000000001 and reads back as the same value.
    const QString value = numeric ? QString::number(GroupPasteRules::number(cell.value), 'g', 17) : QString::fromStdString(cell.value);
    column.setValue(cell.row, value);
  }
  // The table is redrawn once, after all cells have been set.
  manager->beginRedraw();
  model->reloadData();
}

// ---- Other panes

void ProteinGroupPeptide_Display::replaceByPaneOfGroup(Value::Dictionary context) {
  ProteinGroupPeptide_DisplayManager* manager = groupPeptideManager();
  ProteinGroup* group = manager != nullptr ? manager->proteinGroup() : nullptr;
  PaneGridHost* host = gridHost();
  if (group == nullptr || host == nullptr) return;
  // The place is read while this pane is still in the window; it is what puts the new pane where
  // the old one was.
  const Point place = viewLocationInWindow();
  context["position"] = Value(Value::Array{Value(place.x), Value(place.y)});
  std::shared_ptr<DisplayPane_DisplayManager> replacement = paneEnvironment().requests().openPane(
      {.nextTo = this, .dataObject = RepresentedObject{.storedObject = group}, .context = context});
  // When no pane could be opened, this one stays, so the user is not left without either.
  if (replacement == nullptr) return;
  // The links have to move before the cut below, which takes this pane and its links away. The
  // base class's cut is called by name because the cut action of this class removes rows.
  if (DisplayPane* pane = replacement->view()) transferLinksTo(*pane);
  DisplayPane::cut();
}

// An empty context leaves the kind of pane to the default for a protein group.
void ProteinGroupPeptide_Display::createProteinGroupView() { replaceByPaneOfGroup({}); }

void ProteinGroupPeptide_Display::createNormIonGroup() {
  ProteinGroupPeptide_DisplayManager* manager = groupPeptideManager();
  PaneGridHost* host = gridHost();
  if (manager == nullptr || host == nullptr) return;
  // nullptr covers both a group without peptides and a failure, and in either case no pane is
  // opened.
  NormIonGroup* made = manager->actions().createNormalizationIonGroup();
  if (made == nullptr) return;
  const Point place = viewLocationInWindow();
  std::shared_ptr<DisplayPane_DisplayManager> pane = paneEnvironment().requests().openPane(
      {.nextTo = this,
       .dataObject = RepresentedObject{.storedObject = made},
       .context = {{"position", Value(Value::Array{Value(place.x), Value(place.y)})}}});
  // The new pane shows the group's norm values in its run at once.
  if (auto* shown = dynamic_cast<IonGroupDisplayManager*>(pane.get()); shown != nullptr && made->chromatogram() != nullptr)
    shown->updateNormValuesForChromatogram(made->chromatogram());
}

// Takes the first two of carriedLinkKinds, so the order of that list matters here: a kind put in
// front of them would change what is carried.
void ProteinGroupPeptide_Display::transferLinksTo(DisplayPane& newPane) {
  // A protein group pane carries its map and ion chromatogram links.
  transferPaneLinks(*this, newPane, std::span(carriedLinkKinds).first(2));
}

// ---- Drops

std::uint32_t ProteinGroupPeptide_Display::draggingEntered(const DragInfo& info) {
  // A drop is offered only from another protein group's peptide pane. Dragging a group onto itself
  // is refused, also when the same group is shown in two panes, because the groups are compared
  // and not the panes.
  auto* source = dynamic_cast<ProteinGroupPeptide_DisplayManager*>(info.sourceManager.data());
  ProteinGroupPeptide_DisplayManager* manager = groupPeptideManager();
  const bool offered = info.mimeData != nullptr && info.mimeData->hasFormat(pasteboardType(proteinGroupLinkage));
  if (!offered || source == nullptr || manager == nullptr || source->proteinGroup() == nullptr ||
      source->proteinGroup() == manager->proteinGroup()) {
    // Closes the hint that an earlier accepted drag may have left open.
    closePopover();
    return DragOperation::none;
  }
  displayPopoverInfoWith(QString::fromUtf8(dropHoverText.data(), static_cast<qsizetype>(dropHoverText.size())));
  return DragOperation::link;
}

bool ProteinGroupPeptide_Display::performDragOperation(const DragInfo& info) {
  closePopover();
  // The conditions are checked again instead of relying on draggingEntered, since either pane's
  // group may have changed during the drag.
  auto* source = dynamic_cast<ProteinGroupPeptide_DisplayManager*>(info.sourceManager.data());
  ProteinGroupPeptide_DisplayManager* manager = groupPeptideManager();
  const bool offered = info.mimeData != nullptr && info.mimeData->hasFormat(pasteboardType(proteinGroupLinkage));
  ProteinGroup* own = manager != nullptr ? manager->proteinGroup() : nullptr;
  ProteinGroup* other = source != nullptr ? source->proteinGroup() : nullptr;
  // Past this line source is not null, because other could only come from it; the typeid below
  // depends on that, as it dereferences source.
  if (!offered || own == nullptr || other == nullptr || other == own) return false;
  // The new group is shown in the kind of pane that was dragged.
  const bool peptidePane = typeid(*source) == typeid(ProteinGroupPeptide_DisplayManager);
  QPointer<ProteinGroupPeptide_Display> self(this);
  // The new group is handed to a handler that may run after this method has returned, so the pane
  // is guarded and only plain values are captured besides. No group made means no pane.
  other->newProteinGroupWithIdenticalSequencesOfWithCompletionHandler(own, [self, peptidePane](ProteinGroup* made) {
    if (made == nullptr || self == nullptr) return;
    PaneGridHost* host = self->gridHost();
    if (host == nullptr) return;
    // The group joins the host's collection before it is shown. If that is refused, no pane opens;
    // a host without a collection skips the step.
    if (DataCollection* collection = host->representedCollection())
      if (!self->paneEnvironment().requests().addProteinGroupToCollection({.collection = collection, .group = made})) return;
    const Point place = self->viewLocationInWindow();
    Value::Dictionary context{{"position", Value(Value::Array{Value(place.x), Value(place.y)})}};
    if (peptidePane)
      context[std::string(PaneFactoryTable::typeOfViewKey)] = Value(std::string(ProteinGroupPeptide_Display::peptideViewType));
    self->paneEnvironment().requests().openPane(
        {.nextTo = self.data(), .dataObject = RepresentedObject{.storedObject = made}, .context = context});
  });
  // Says that the drop was accepted, not that a group was made: that is known only in the handler.
  return true;
}
bool ProteinGroupPeptide_Display::event(QEvent* event) {
  // The handlers capture this, which is sound because they live only for the length of this call.
  const PaneDropHandlers handlers{
      .offersPaneType =
          [](const DragInfo& info) {
            return info.mimeData != nullptr && info.mimeData->hasFormat(pasteboardType(proteinGroupLinkage));
          },
      .draggingEntered = [this](const DragInfo& info) { return draggingEntered(info); },
      .performDragOperation = [this](const DragInfo& info) { return performDragOperation(info); },
      .concludeDragOperation = {}};
  // Drag events that the routing takes end here; everything else, ordinary events included, goes
  // to the base class.
  if (routePaneDragEvent(*event, *this, handlers)) return true;
  return PeptideTable_Display::event(event);
}

// ---- Actions

std::span<const MenuCommand> ProteinGroupPeptide_Display::groupCommands() {
  // Static, because the returned span only points at the array and must stay valid after the call.
  static constexpr MenuCommand commands[] = {
      {"18O Labelling...", o18LabellingRequestSelector},
      {"Unlink from Chromatogram", unlinkPeptidesSelector},
      {"Replace Amino Acids...", replaceAminoAcidsSelector},
      {"Isotope Distribution...", PeptideTable_DisplayManager::displayIsotopeDistributionWindowSelector},
  };
  return commands;
}

std::vector<MenuCommand> ProteinGroupPeptide_Display::paneCommands() const {
  std::vector<MenuCommand> commands;
  // The two commands that work on a whole group come first, and only in the peptide pane itself;
  // panes derived from it get just the shared ones.
  if (isPeptidePane()) commands = {proteinGroupViewCommand, normIonGroupCommand};
  commands.insert(commands.end(), groupCommands().begin(), groupCommands().end());
  return commands;
}

bool ProteinGroupPeptide_Display::respondsToAction(std::string_view selector) const {
  // Only says which selectors this class handles; whether one can be used right now is up to
  // validateAction. A selector added here needs its branch in performAction as well.
  if (isPeptidePane() && (selector == pasteSelector || selector == copySelector || selector == addPeptideSelector ||
                          selector == createProteinGroupViewSelector || selector == createNormIonGroupSelector))
    return true;
  return selector == o18LabellingRequestSelector || selector == unlinkPeptidesSelector ||
         selector == PeptideTable_DisplayManager::displayPeptideChromatogramSelector ||
         PeptideTable_Display::respondsToAction(selector);
}

bool ProteinGroupPeptide_Display::validateAction(std::string_view selector) const {
  ProteinGroupPeptide_DisplayManager* manager = groupPeptideManager();
  ProteinGroup* group = manager != nullptr ? manager->proteinGroup() : nullptr;
  // These need a group but no peptides, so an empty group can still be pasted into or given its
  // first row.
  if (isPeptidePane() && (selector == pasteSelector || selector == addPeptideSelector ||
                          selector == createProteinGroupViewSelector))
    return group != nullptr;
  // A group without peptides makes no normalisation ion group.
  if (isPeptidePane() && selector == createNormIonGroupSelector) return group != nullptr && !group->peptides().empty();
  if (selector == o18LabellingRequestSelector) return group != nullptr;
  // Both act on the peptides' quantities in the group's primary chromatogram.
  if (selector == unlinkPeptidesSelector) return group != nullptr && group->chromatogram() != nullptr;
  // The group's primary chromatogram is tested first and the manager has the last word, for
  // instance on whether the present selection fits.
  if (selector == PeptideTable_DisplayManager::displayPeptideChromatogramSelector)
    return group != nullptr && group->chromatogram() != nullptr && manager->validateAction(selector);
  return PeptideTable_Display::validateAction(selector);
}

void ProteinGroupPeptide_Display::performAction(std::string_view selector, QObject* sender) {
  if (isPeptidePane()) {
    // Only a button as sender removes rows here. A cut from anywhere else falls through to the
    // base class at the end.
    if (selector == cutSelector && qobject_cast<QAbstractButton*>(sender) != nullptr) {
      ProteinGroupPeptide_DisplayManager* manager = groupPeptideManager();
      if (manager == nullptr) return;
      const auto& selected = manager->peptideTableController().selectionIndexes();
      // The indexes are passed as a copy, so a selection that changes while the rows go does not
      // alter which rows are removed.
      if (!selected.empty()) manager->removeObjectsAtArrangedObjectIndexes(std::set<std::size_t>(selected.begin(), selected.end()));
      displayTitleOfContent();
      return;
    }
    // The clipboard's own mime data is passed, which paste may replace while it runs.
    if (selector == pasteSelector) return paste(QGuiApplication::clipboard()->mimeData());
    if (selector == copySelector) return copyRows();
    if (selector == addPeptideSelector) return addPeptide();
    if (selector == createProteinGroupViewSelector) return createProteinGroupView();
    if (selector == createNormIonGroupSelector) return createNormIonGroup();
  }
  // From here on the actions are shared with derived panes. Without a manager they do nothing, and
  // they are not passed on to the base class either.
  ProteinGroupPeptide_DisplayManager* manager = groupPeptideManager();
  if (selector == o18LabellingRequestSelector) {
    if (manager != nullptr) manager->actions().o18LabellingDialog();
  } else if (selector == unlinkPeptidesSelector) {
    if (manager != nullptr) manager->links().unlinkFromChromatogram();
  } else if (selector == PeptideTable_DisplayManager::displayPeptideChromatogramSelector) {
    // Goes to the manager, not the base pane, to match validateAction, which asks the manager
    // about the same selector.
    if (manager != nullptr) manager->performAction(selector, sender);
  } else {
    PeptideTable_Display::performAction(selector, sender);
  }
}

}  // namespace tessivane
