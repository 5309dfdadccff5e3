/*
 * Shows a sequence as an editable line of residues above a table with one row per residue and one
 * mass column per chosen ion series. The constructor makes the widgets; awakeWithManager then adds
 * the model and the columns, so methods that can run earlier test model_ for null. Typed text goes
 * to the manager, which returns it as runs to be shown again, and the table's cells ask the
 * manager for their codes, masses and colours. Table selections travel back to the manager for
 * linked spectra. Rebuilding or recalculating the table loses the selection, so both save it first
 * and put it back afterwards.
 */
#include "tessivane/displays/sequence/Sequence_Display.h"

#include <cmath>

#include <QtCore/QSignalBlocker>
#include <QtGui/QKeyEvent>
#include <QtGui/QTextBlock>
#include <QtGui/QTextCursor>
#include <QtWidgets/QApplication>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QLabel>
#include <QtWidgets/QMenu>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QTableView>
#include <QtWidgets/QToolTip>

#include "platform/core/UndoManager.h"
#include "platform/observe/NotificationCenter.h"
#include "platform/settings/UserDefaults.h"
#include "platform/text/LocaleNumberSymbols.h"
#include "numerics/chemistry/ResidueLibrary.h"
#include "platform/text/NumberFormatter.h"
#include "stored/Sequence.h"
#include "tessivane/displays/framework/PaneEnvironment.h"
#include "tessivane/displays/framework/PaneGridHost.h"
#include "tessivane/displays/framework/ResidueLibraryWindowOpener.h"
#include "tessivane/displays/framework/SharedSequenceEditor.h"
#include "tessivane/displays/sequence/FragmentIonCellDelegate.h"
#include "tessivane/displays/sequence/Sequence_DisplayManager.h"
#include "tessivane/displays/sequence/rules/FragmentIonColumns.h"
#include "tessivane/displays/tables/MassValueTableColumn.h"
#include "tessivane/ui/ArrayControllerModel.h"
#include "tessivane/ui/ModifierMap.h"
#include "tessivane/ui/NamedColors.h"
#include "tessivane/ui/Responder.h"
#include "tessivane/ui/SentAction.h"

namespace tessivane {
namespace {

constexpr int smallSystemFontPixelSize = 11;
constexpr double entryRowHeight = 22.0;
constexpr double margin = 4.0;

// A string_view need not end in a null character, so its length is passed along.
QString fromView(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

bool displayInfoMessages() { return UserDefaults::standard().boolForKey("displayInfoMessages"); }

QFont smallSystemFont() {
  QFont font = QApplication::font();
  font.setPixelSize(smallSystemFontPixelSize);
  return font;
}

// "(1 234.56)": decimal style, blank groups, one to two fraction digits.
std::string terminalMassText(const ModifiedResidues& groups) {
  // The first active group decides; later active ones are not looked at.
  for (const auto& group : groups) {
    if (!group->active()) continue;
    // The pair of comparisons is false for zero and for NaN, while a negative mass passes. Leaving
    // the loop here ends in "(0)", even if another active group follows.
    if (!(group->monoisotopicMass() > 0.0 || group->monoisotopicMass() < 0.0)) break;
    NumberFormatter formatter;
    formatter.setUsesGroupingSeparator(true);
    formatter.setGroupingSeparator(" ");
    formatter.setGroupingSize(3);
    formatter.setMinimumIntegerDigits(1);
    formatter.setMinimumFractionDigits(1);
    // With one to two fraction digits, 1234.5 reads "(1 234.5)" and 1234.56 reads "(1 234.56)".
    formatter.setMaximumFractionDigits(2);
    return "(" + formatter.stringFromNumber(group->monoisotopicMass()) + ")";
  }
  return "(0)";
}

}  // namespace

// ---- The entry

SequenceEntryField::SequenceEntryField(QWidget* parent) : QTextEdit(parent) {
  setObjectName(QStringLiteral("sequenceEntry"));
  setAcceptRichText(false);
  setLineWrapMode(QTextEdit::NoWrap);
  setWordWrapMode(QTextOption::NoWrap);
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setTabChangesFocus(true);
  setFont(smallSystemFont());
  document()->setDocumentMargin(2.0);
  // Reports typing alone: while showTypedSequence rewrites the document, showing_ is true and the
  // handler stays silent. textEdited may also be empty, as it is once the shared sequence editor
  // has taken over.
  connect(this, &QTextEdit::textChanged, this, [this] {
    if (!showing_ && textEdited) textEdited(toPlainText());
  });
}

QSize SequenceEntryField::sizeHint() const { return QSize(200, static_cast<int>(entryRowHeight)); }

void SequenceEntryField::showTypedSequence(const TypedSequence& sequence) {
  // Text set by the pane is no typing: the sequence editor must not hear it either.
  const QSignalBlocker quiet(this);
  // Stops the textChanged handler from calling textEdited for the text inserted below, which would
  // format it and end up here again.
  showing_ = true;
  // Read before clear(), which sends the cursor back to the start. Without it the cursor would
  // jump each time a typed character is formatted.
  const int position = textCursor().position();
  clear();
  QTextCursor cursor(document());
  QTextCharFormat plain;
  plain.setFont(smallSystemFont());
  QTextCharFormat unknown = plain;
  unknown.setForeground(NamedColors::resolve(Color::named(NamedColor::systemRed)));
  // Each run brings its own format, so the red of an unknown run does not spread into the text
  // that follows it.
  for (const TypedSequence::Run& run : sequence.runs) cursor.insertText(QString::fromStdString(run.text), run.unknown ? unknown : plain);
  QTextCursor kept(document());
  // characterCount() includes the closing paragraph mark, so the last valid position is one less.
  // A cursor at 8 in a text that shrinks to 5 characters is set to min(8, 6 - 1) = 5, and in an
  // empty document to 0.
  kept.setPosition(std::min(position, static_cast<int>(document()->characterCount() - 1)));
  setTextCursor(kept);
  showing_ = false;
}

void SequenceEntryField::keyPressEvent(QKeyEvent* event) {
  // Return ends the editing and is not passed to the base class, which would insert a line break
  // into this one-line entry.
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
    if (editingEnded) editingEnded();
    event->accept();
    return;
  }
  QTextEdit::keyPressEvent(event);
}

void SequenceEntryField::focusOutEvent(QFocusEvent* event) {
  QTextEdit::focusOutEvent(event);
  // Pressing Return and then leaving the entry calls editingEnded twice, so its handler has to
  // bear repetition.
  if (editingEnded) editingEnded();
}

// ---- The pane

Sequence_Display::Sequence_Display() {
  // The child widgets get this pane as their parent, which deletes them with it; the plain
  // pointers own nothing.
  entry_ = new SequenceEntryField(this);
  entry_->textEdited = [this](const QString& text) { entryEdited(text); };
  entry_->editingEnded = [this] {
    if (Sequence_DisplayManager* manager = sequenceDisplayManager()) manager->invalidateState();
  };
  nTerminal_ = new QLabel(QStringLiteral("(0)"), this);
  nTerminal_->setObjectName(QStringLiteral("nTerminalMass"));
  cTerminal_ = new QLabel(QStringLiteral("(0)"), this);
  cTerminal_->setObjectName(QStringLiteral("cTerminalMass"));
  for (QLabel* label : {nTerminal_, cTerminal_}) label->setFont(smallSystemFont());
  properties_ = new QPushButton(QApplication::translate("Sequence_Display", "Residues"), this);
  properties_->setObjectName(QStringLiteral("properties"));
  properties_->setFont(smallSystemFont());
  // A click on the button leaves the keyboard focus where it is, for instance in the entry.
  properties_->setFocusPolicy(Qt::NoFocus);
  QObject::connect(properties_, &QPushButton::clicked, this,
                   [this] { tessivane::sendAction(showResidueLibraryWindowSelector, nullptr, properties_, this); });
  table_ = new QTableView(this);
  table_->setObjectName(QStringLiteral("fragmentIonTable"));
  table_->setFont(smallSystemFont());
  table_->setSelectionMode(QAbstractItemView::ExtendedSelection);
  table_->setSelectionBehavior(QAbstractItemView::SelectItems);
  table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  table_->verticalHeader()->setVisible(false);
  table_->verticalHeader()->setDefaultSectionSize(17);
  table_->horizontalHeader()->setHighlightSections(true);
  // The view does not take ownership of a delegate, so the table is made its parent to have it
  // deleted in time.
  table_->setItemDelegate(new FragmentIonCellDelegate(table_));
}

Sequence_Display::~Sequence_Display() = default;

Sequence_DisplayManager* Sequence_Display::sequenceDisplayManager() const {
  return dynamic_cast<Sequence_DisplayManager*>(displayManager());
}

void Sequence_Display::awakeWithManager() {
  Sequence_DisplayManager* manager = sequenceDisplayManager();
  if (manager == nullptr) return;
  // Under the shared sequence editor, which formats through the manager, the entry does not format itself.
  if (attachToSharedSequenceEditor(*entry_, *this, *manager)) entry_->textEdited = {};
  if (const Sequence* sequence = manager->sequence())
    setObjectName(QStringLiteral("sequencePane ") + QString::fromStdString(sequence->objectID().uriRepresentation()));
  // The row count is asked afresh through a guarded pointer: once the manager is gone the model
  // reports zero rows.
  model_ = new ArrayControllerModel([manager = QPointer<DisplayPane_DisplayManager>(manager)] {
    auto* sequence = dynamic_cast<Sequence_DisplayManager*>(manager.data());
    return sequence != nullptr ? sequence->numberOfRows() : std::size_t{0};
  }, this);
  // Builds a column whose colour is asked of the manager at each request, so a colour change needs
  // a redraw and no new descriptor. The identifier is copied into a string because the callback
  // outlives the view passed in.
  const auto fixed = [manager](std::string_view identifier, const char* title, std::function<QString(std::size_t)> value) {
    return ColumnDescriptor{.identifier = std::string(identifier), .title = QString::fromLatin1(title), .value = std::move(value),
                            .foreground = [manager, identifier = std::string(identifier)](std::size_t) {
                              return NamedColors::resolve(manager->colorOfColumn(identifier));
                            }};
  };
  std::vector<ColumnDescriptor> columns;
  // Rows count from 0 and residues from 1, so row 0 shows "1".
  columns.push_back(fixed(FragmentIonColumns::residueNumberColumn, "#", [](std::size_t row) { return QString::number(row + 1); }));
  columns.push_back(fixed(FragmentIonColumns::codeColumn, "Code",
                          [manager](std::size_t row) { return QString::fromStdString(manager->codeOfResidue(row)); }));
  // Has to be the first entry of massColumns_, since rebuildTableWithLinks keeps front() and
  // erases the rest. The reference is to the column itself and not to the pointer that holds it,
  // so it stays valid when further columns are added.
  auto& residueMass = *massColumns_.emplace_back(
      std::make_unique<MassValueTableColumn>(UserDefaults::standard(), NotificationCenter::defaultCenter(), userDecimalSeparator()));
  ColumnDescriptor mass = residueMass.descriptor(std::string(FragmentIonColumns::residueMassColumn), QStringLiteral("Mass"),
                                                 [manager](std::size_t row) { return manager->massOfResidue(row); });
  // Borrows the colour callback of a throwaway descriptor; its empty title and value are dropped.
  mass.foreground = fixed(FragmentIonColumns::residueMassColumn, "", {}).foreground;
  columns.push_back(std::move(mass));
  model_->setColumns(std::move(columns));
  residueMass.setModel(model_, std::string(FragmentIonColumns::residueMassColumn));
  // The view makes its selection model when it is given a model, so the connection to
  // selectionChanged has to follow this line.
  table_->setModel(model_);
  table_->setColumnWidth(0, 34);
  table_->setColumnWidth(1, 40);
  table_->setColumnWidth(2, 64);
  // Each change of selection, by a click or by code, reaches the manager and marks the window
  // state as changed.
  QObject::connect(table_->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
    if (Sequence_DisplayManager* owner = sequenceDisplayManager()) owner->tableViewSelectionDidChange();
    invalidateRestorableState(*this);
  });
  QObject::connect(table_, &QTableView::pressed, this, [this](const QModelIndex& index) { tableClicked(index); });
  // Appends the ion columns behind the three fixed ones, which therefore keep the indexes 0 to 2.
  buildIonColumns();
  labelTermini();
  if (const Sequence* sequence = manager->sequence(); sequence != nullptr && sequence->value() && !sequence->value()->empty())
    entry_->showTypedSequence(manager->generateResiduesFromSequence(*sequence->value()));
  else entry_->showTypedSequence({});
  setAssistantInfo(generateAssistantInfoText());
  paneControls().setToolTipForViewLinker(fromView(linkerToolTip));
  addStaticConstraints();
  layoutParts();
  validateLibraryButton();
}

// ---- Columns

void Sequence_Display::buildIonColumns() {
  // Adds columns without looking for existing ones, so a caller that rebuilds the table has to
  // remove the old ion columns first.
  Sequence_DisplayManager* manager = sequenceDisplayManager();
  if (manager == nullptr || model_ == nullptr) return;
  QFont headerFont = table_->horizontalHeader()->font();
  for (const IonSeriesColumn& series : FragmentIonColumns::allSeries()) {
    // A series is shown when the user default stored under its own identifier is true.
    if (!UserDefaults::standard().boolForKey(series.identifier)) continue;
    const QString title = QApplication::translate("Sequence_Display", std::string(series.headerText).c_str());
    auto& column = *massColumns_.emplace_back(
        std::make_unique<MassValueTableColumn>(UserDefaults::standard(), NotificationCenter::defaultCenter(), userDecimalSeparator()));
    const std::string key(series.identifier);
    // The key is captured by value, because these callbacks are used long after this turn of the
    // loop has ended.
    ColumnDescriptor descriptor =
        column.descriptor(key, title, [manager, key](std::size_t row) { return manager->fragmentIonMass(key, row); });
    descriptor.toolTip = [title] { return title; };
    descriptor.foreground = [manager, key](std::size_t) { return NamedColors::resolve(manager->colorOfColumn(key)); };
    descriptor.roleValue = [](std::size_t, int role) {
      return role == Qt::TextAlignmentRole ? QVariant(int(Qt::AlignRight | Qt::AlignVCenter)) : QVariant();
    };
    // The column has to be in the model before its index is known, and that index is what the
    // width below is set for.
    const int index = model_->appendColumn(std::move(descriptor));
    column.setModel(model_, key);
    // The width follows from the title as drawn in the header's font, so a longer or translated
    // title gets its room.
    const double width = FragmentIonColumns::ionColumnWidth(QFontMetricsF(headerFont).horizontalAdvance(title));
    table_->setColumnWidth(index, static_cast<int>(width));
  }
  table_->horizontalHeader()->setDefaultAlignment(Qt::AlignCenter);
  // Applies the current colour again now that the columns have changed. This call can also move
  // the focus to the entry when the pane is the active one.
  setBackgroundColor(backgroundColor());
}

void Sequence_Display::rebuildTableWithLinks() {
  if (model_ == nullptr) return;
  // Selected columns are remembered by identifier, because their indexes shift when a series is
  // switched on or off. If the series at index 3 goes, the one at 4 moves to 3 and is still found
  // by its key; a series no longer shown is left out.
  std::vector<std::string> keptColumns;
  const std::vector<std::string> identifiers = columnIdentifiers();
  for (std::size_t column : selectedColumns()) keptColumns.push_back(identifiers[column]);
  const std::set<std::size_t> keptRows = selectedRows();
  // Runs from the last column to the first, so a removal does not shift the columns still to be
  // visited and identifiers keeps matching them.
  for (int column = model_->columnCount() - 1; column >= 0; --column)
    if (FragmentIonColumns::isIonColumn(identifiers[static_cast<std::size_t>(column)])) model_->removeColumn(column);
  // The first entry serves the residue mass column, which stays in the table. As it is kept, it
  // does not move during the erasure and front() remains a valid thing to compare with.
  std::erase_if(massColumns_, [this](const std::unique_ptr<MassValueTableColumn>& column) {
    return column != massColumns_.front();
  });
  buildIonColumns();
  labelTermini();
  calculateMasses();
  // Rows come before columns: selectRows replaces the whole selection, while selectColumns is told
  // to add to it. The other way round the columns would be lost.
  selectRows(keptRows);
  std::set<std::size_t> columns;
  for (const std::string& identifier : keptColumns)
    if (int index = model_->columnIndex(identifier); index >= 0) columns.insert(static_cast<std::size_t>(index));
  selectColumns(columns, true);
}

// Position i of the result is column i of the model; rebuildTableWithLinks relies on this to turn
// indexes into keys.
std::vector<std::string> Sequence_Display::columnIdentifiers() const {
  std::vector<std::string> identifiers;
  if (model_ != nullptr)
    for (const ColumnDescriptor& column : model_->columns()) identifiers.push_back(column.identifier);
  return identifiers;
}

std::set<std::size_t> Sequence_Display::selectedColumns() const {
  std::set<std::size_t> columns;
  // In a table without rows no column counts as selected.
  if (table_->selectionModel() == nullptr || model_ == nullptr || model_->rowCount() == 0) return columns;
  // Qt lists a column here when all its rows are selected, so a few selected cells in a column do
  // not report it.
  for (const QModelIndex& index : table_->selectionModel()->selectedColumns()) columns.insert(static_cast<std::size_t>(index.column()));
  return columns;
}

std::set<std::size_t> Sequence_Display::selectedRows() const {
  std::set<std::size_t> rows;
  if (table_->selectionModel() == nullptr || model_ == nullptr) return rows;
  // Likewise a row is listed when it is selected across all columns; a single selected cell does
  // not make a selected row.
  for (const QModelIndex& index : table_->selectionModel()->selectedRows()) rows.insert(static_cast<std::size_t>(index.row()));
  return rows;
}

void Sequence_Display::selectColumns(const std::set<std::size_t>& columns, bool extend) {
  QItemSelectionModel* selection = table_->selectionModel();
  if (selection == nullptr || model_ == nullptr) return;
  QItemSelection wanted;
  // Is -1 for an empty table, in which case the loop below adds nothing.
  const int lastRow = model_->rowCount() - 1;
  for (std::size_t column : columns)
    if (lastRow >= 0 && column < static_cast<std::size_t>(model_->columnCount()))
      wanted.select(model_->index(0, static_cast<int>(column)), model_->index(lastRow, static_cast<int>(column)));
  // Without extend the old selection goes even if none of the wanted columns exists.
  if (!extend) selection->clearSelection();
  if (!wanted.isEmpty()) selection->select(wanted, QItemSelectionModel::Select);
}

void Sequence_Display::selectRows(const std::set<std::size_t>& rows) {
  QItemSelectionModel* selection = table_->selectionModel();
  if (selection == nullptr || model_ == nullptr) return;
  QItemSelection wanted;
  const int lastColumn = model_->columnCount() - 1;
  for (std::size_t row : rows)
    if (row < static_cast<std::size_t>(model_->rowCount()))
      wanted.select(model_->index(static_cast<int>(row), 0), model_->index(static_cast<int>(row), lastColumn));
  // Replaces the whole selection, selected columns included; an empty set of rows therefore clears
  // it. Rows beyond the end of the table have been skipped above.
  selection->select(wanted, QItemSelectionModel::ClearAndSelect);
}

void Sequence_Display::redrawColumn(std::string_view identifier) {
  if (model_ == nullptr) return;
  // columnIndex gives a negative number for an identifier without a column, such as a series that
  // is not shown, and nothing is redrawn.
  if (int column = model_->columnIndex(identifier); column >= 0) model_->reloadColumn(column);
}

// A click on a cell selects its row (with the command key, adds or removes it), as table rows are
// selected elsewhere in the application; the column headers select columns.
void Sequence_Display::tableClicked(const QModelIndex& index) {
  // The press lands on the table and not on the pane itself, so the pane is made the active one
  // here.
  if (PaneGridHost* host = gridHost(); host != nullptr && host->activeView() != this) host->setActiveView(this);
  if (!index.isValid()) return;
  const bool adding = ModifierMap::current().command;
  // The Rows flag widens the one index to its whole row, which is what selectedRows() needs in
  // order to report it.
  const QItemSelectionModel::SelectionFlags flags =
      (adding ? QItemSelectionModel::Toggle : QItemSelectionModel::ClearAndSelect) | QItemSelectionModel::Rows;
  table_->selectionModel()->select(index, flags);
}

// ---- Masses

void Sequence_Display::labelTermini() {
  Sequence_DisplayManager* manager = sequenceDisplayManager();
  // Without a manager or a library both labels fall back to "(0)".
  const ResidueLibrary* library = manager != nullptr ? manager->residueLibrary() : nullptr;
  const std::string nText = library != nullptr ? terminalMassText(library->nTerminalResidues()) : "(0)";
  const std::string cText = library != nullptr ? terminalMassText(library->cTerminalResidues()) : "(0)";
  nTerminal_->setText(QString::fromStdString(nText));
  cTerminal_->setText(QString::fromStdString(cText));
  // The labels' widths are measured from their texts, so new texts need a new layout, which also
  // changes the room left for the entry.
  layoutParts();
}

// The rows are made anew; the selection stays where it was (on the rows that remain), so that
// linked spectra label the same ions at their new masses.
void Sequence_Display::calculateMasses() { calculateMasses(tableSelection()); }

// The caller has to take kept before the call, since the selection does not survive the new rows.
void Sequence_Display::calculateMasses(const TableSelection& kept) {
  if (Sequence_DisplayManager* manager = sequenceDisplayManager()) manager->calculateMasses();
  if (model_ == nullptr) return;
  // Handing the model its own columns makes it build its rows again from the manager's new masses.
  model_->setColumns(model_->columns());
  selectRows(kept.rows);
  // Adds the columns to the rows just selected; passing false here would drop those rows.
  selectColumns(kept.columns, true);
}

void Sequence_Display::displaySequenceIonsAfterInsertion() {
  Sequence_DisplayManager* manager = sequenceDisplayManager();
  const QString text = entry_->plainText();
  // Has the manager read the text as if it had been typed. The returned runs are not used, so the
  // entry keeps its present look.
  if (manager != nullptr && !text.isEmpty()) manager->typedSequence(text.toStdString());
}

// Shows the text as a single run in the plain colour, without asking the manager which parts it
// knows.
void Sequence_Display::setEntryText(const std::string& text) { entry_->showTypedSequence(TypedSequence{{}, {{text, false}}}); }

// Sends typed text to the manager and shows the returned runs, in which unknown parts are marked.
// showTypedSequence does not report its own changes, so this does not call itself again.
void Sequence_Display::entryEdited(const QString& text) {
  Sequence_DisplayManager* manager = sequenceDisplayManager();
  if (manager == nullptr) return;
  const std::string typed = text.toStdString();
  if (typed.empty()) {
    entry_->showTypedSequence({});
    return;
  }
  entry_->showTypedSequence(manager->typedSequence(typed));
}

// ---- Look and layout

void Sequence_Display::setBackgroundColor(const QColor& color) {
  colourTable(*table_, color);
  QPalette entryPalette = entry_->palette();
  entryPalette.setColor(QPalette::Base, color);
  entry_->setPalette(entryPalette);
  PaneGridHost* host = gridHost();
  // The focus moves when this is the active pane and its entry is visible but not yet focused.
  // Without the focus test, a new colour during typing would throw the cursor to the end of the
  // text.
  if (host != nullptr && host->activeView() == this && QApplication::focusWidget() != entry_ && entry_->isVisible()) {
    entry_->setFocus(Qt::OtherFocusReason);
    entry_->moveCursor(QTextCursor::End);
  }
  DisplayPane::setBackgroundColor(color);
  validateLibraryButton();
}

void Sequence_Display::prepareViewForCopyWithUndo(UndoManager& undo) {
  DisplayPane::prepareViewForCopyWithUndo(undo);
  // The undo can run after the table has been deleted, so it holds a guarded pointer and checks
  // it.
  QPointer<QTableView> table(table_);
  // The palette and the alternating rows are copied into the undo step at this point, before the
  // lines below change them for the copy.
  undo.registerUndo(this, [table, palette = table_->palette(), alternating = table_->alternatingRowColors()] {
    if (table == nullptr) return;
    table->setPalette(palette);
    table->setAlternatingRowColors(alternating);
  });
  QPalette copyLook = table_->palette();
  copyLook.setColor(QPalette::Base, NamedColors::color(NamedColor::textBackgroundColor));
  table_->setPalette(copyLook);
  table_->setAlternatingRowColors(false);
}

// Places the parts from the right edge inwards. If the entry is shown at w = 400, the button
// starts at 332; a C-terminal label 20 wide starts at 308 and right becomes 304. With an
// N-terminal label also 20 wide, the entry starts at 28 and is 304 - 4 - 20 - 4 = 276 wide, ending
// 4 before the label.
void Sequence_Display::layoutParts() {
  const double w = width();
  const bool showsEntry = FragmentIonColumns::showsEntryAndTermini(w);
  for (QWidget* part : std::initializer_list<QWidget*>{entry_, nTerminal_, cTerminal_}) part->setVisible(showsEntry);
  const double top = margin + 16.0;  // below the pane controls
  const double buttonWidth = 64.0;
  properties_->setGeometry(QRectF(w - margin - buttonWidth, top, buttonWidth, entryRowHeight).toRect());
  double right = w - margin - buttonWidth - margin;
  if (showsEntry) {
    // Measures with the font the labels were given in the constructor; with another font the
    // widths would not fit their texts.
    const QFontMetricsF metrics(smallSystemFont());
    const double cWidth = std::ceil(metrics.horizontalAdvance(cTerminal_->text())) + 4.0;
    const double nWidth = std::ceil(metrics.horizontalAdvance(nTerminal_->text())) + 4.0;
    cTerminal_->setGeometry(QRectF(right - cWidth, top, cWidth, entryRowHeight).toRect());
    right -= cWidth + margin;
    // At least 10 wide, so long terminal texts cannot give the entry a negative width.
    entry_->setGeometry(QRectF(margin + nWidth + margin, top, std::max(right - margin - nWidth - margin, 10.0), entryRowHeight).toRect());
    nTerminal_->setGeometry(QRectF(margin, top, nWidth, entryRowHeight).toRect());
  }
  // Comes to 20 + 22 + 4 = 46, so a pane 300 high leaves 300 - 46 - 4 = 250 for the table. The
  // table's row is the same whether or not the entry is shown.
  const double tableTop = top + entryRowHeight + margin;
  table_->setGeometry(QRectF(margin, tableTop, std::max(w - 2 * margin, 0.0), std::max(height() - tableTop - margin, 0.0)).toRect());
}

void Sequence_Display::resizeEvent(QResizeEvent* event) {
  DisplayPane::resizeEvent(event);
  layoutParts();
}

void Sequence_Display::showEvent(QShowEvent* event) {
  DisplayPane::showEvent(event);
  validateLibraryButton();
  // Runs until it has succeeded once or has run with a manager present. Later shows skip it, so
  // hiding and showing the pane does not undo a newer selection.
  if (!restoredFromWindow_) restoredFromWindow_ = restoreFromWindowState(*this, *this) || sequenceDisplayManager() != nullptr;
}

void Sequence_Display::validateLibraryButton() {
  properties_->setEnabled(tessivane::validateAction(showResidueLibraryWindowSelector, properties_));
}

// ---- Help, menu, actions

QString Sequence_Display::toolTipAt(QPoint panePosition) const {
  // An empty text means no help: either the user default switches it off or the position lies on
  // none of the parts.
  if (!displayInfoMessages()) return {};
  if (table_->geometry().contains(panePosition)) return QString::fromStdString(composeInfoTextForRegion("Fragment Ion Table"));
  if (properties_->geometry().contains(panePosition)) return fromView(libraryButtonToolTip);
  // A hidden entry keeps its old geometry, so its visibility has to be tested too.
  if (entry_->isVisible() && entry_->geometry().contains(panePosition))
    return QString::fromStdString(composeInfoTextForRegion("Sequence Entry"));
  return {};
}

bool Sequence_Display::event(QEvent* event) {
  if (event->type() == QEvent::ToolTip) {
    const auto* help = static_cast<QHelpEvent*>(event);
    const QString text = toolTipAt(help->pos());
    // With no text of its own the pane leaves the event to the base class.
    if (!text.isEmpty()) {
      QToolTip::showText(help->globalPos(), text, this);
      return true;
    }
  }
  return DisplayPane::event(event);
}

// Does more than return the texts: it also stores them and builds the context menu again.
std::vector<AssistantEntry> Sequence_Display::generateAssistantInfoText() {
  std::vector<AssistantEntry> entries = DisplayPane::generateAssistantInfoText();
  entries.emplace_back("Fragment Ion Table", "Selection", "Selected fragment ions are displayed in linked fragment spectra");
  entries.emplace_back("Sequence Entry", "Entry",
                       "Amino acids codes are defined in the amino acid library. Multiple letter codes have to be bracketed:(aCode)");
  setAssistantInfo(entries);
  generateContextMenu();
  return entries;
}

void Sequence_Display::generateContextMenu() {
  DisplayPane::generateContextMenu();
  QMenu* menu = contextMenu();
  if (menu == nullptr) return;
  // The action belongs to the menu and is deleted with it.
  auto* library = new QAction(QApplication::translate("Sequence_Display", "Amino Acid Library"), menu);
  setSentAction(*library, propertiesForFragmentIonsSelector);
  QObject::connect(library, &QAction::triggered, this, [this] { performAction(propertiesForFragmentIonsSelector, nullptr); });
  // Taken before the insertion, so that the new entry and its separator both go in front of what
  // was first. In an empty menu it is null: the entry is then simply appended and there is no
  // separator.
  QAction* first = menu->actions().isEmpty() ? nullptr : menu->actions().front();
  menu->insertAction(first, library);
  if (first != nullptr) menu->insertSeparator(first);
  table_->setContextMenuPolicy(Qt::CustomContextMenu);
  // The menu is the connection's context, so the connection ends when that menu is deleted. The
  // position arrives in the viewport's coordinates, below the header, and is mapped from there.
  QObject::connect(table_, &QWidget::customContextMenuRequested, menu,
                   [this, menu](QPoint at) { menu->popup(table_->viewport()->mapToGlobal(at)); });
}

CreationInfo Sequence_Display::creationInfo() const {
  Sequence_DisplayManager* manager = sequenceDisplayManager();
  // Without a manager the data object holds no stored object.
  return CreationInfo{.dataObject = RepresentedObject{.storedObject = manager != nullptr ? manager->sequence() : nullptr}, .context = {}};
}

bool Sequence_Display::respondsToAction(std::string_view selector) const {
  // Has to name the selectors that performAction handles itself; the others are left to the base
  // class.
  return selector == propertiesForFragmentIonsSelector || DisplayPane::respondsToAction(selector);
}

void Sequence_Display::performAction(std::string_view selector, QObject* sender) {
  // The residue library window opens from whoever answers along the chain, on its ion series view.
  if (selector == propertiesForFragmentIonsSelector) {
    if (ResidueLibraryWindowOpener* library = paneEnvironment().residueLibraryWindow)
      library->showResidueLibraryTab(fragmentIonSeriesTabTitle);
    else
      tessivane::sendAction(showResidueLibraryWindowSelector, nullptr, sender, this);
    return;
  }
  DisplayPane::performAction(selector, sender);
}

// ---- Window state

Value::Dictionary Sequence_Display::encodeRestorableState() const {
  Value::Array columns;
  // Saves column indexes in ascending order; selected rows are not part of the saved state.
  for (std::size_t column : selectedColumns()) columns.emplace_back(static_cast<std::int64_t>(column));
  return Value::Dictionary{{std::string(columnsSelectionKey), Value(std::move(columns))}};
}

void Sequence_Display::restoreState(const Value::Dictionary& state) {
  auto entry = state.find(columnsSelectionKey);
  // A missing key, a value that is no array or a pane without a model leaves the selection as it
  // is.
  if (entry == state.end() || entry->second.arrayValue() == nullptr || model_ == nullptr) return;
  std::set<std::size_t> saved;
  for (const Value& column : *entry->second.arrayValue())
    if (std::optional<std::int64_t> index = column.integerValue(); index && *index >= 0) saved.insert(static_cast<std::size_t>(*index));
  // Without this return, an empty list would clear the present selection, because the call below
  // replaces it.
  if (saved.empty()) return;
  // The saved indexes are first matched against the present number of columns, which can differ if
  // other series are shown now.
  selectColumns(FragmentIonColumns::restorableColumnSelection(saved, static_cast<std::size_t>(model_->columnCount())), false);
}

}  // namespace tessivane
