// Sequence_Display - the pane of a stored peptide sequence: a one-line entry in which the user types
// the sequence (codes the residue library does not know shown in red), the masses of the active N-
// and C-terminal groups, a button that opens the residue library window, and the fragment ion
// table: residue number, code and mass, then one column per fragment ion series switched on in the
// user defaults. Selecting ion columns or rows labels those ions in linked spectrum panes. Below
// 173 points of width only the table shows. Dragging its linker onto a spectrum pane links them.
//
// The pane belongs to its Sequence_DisplayManager, which answers the table's cells. The selected
// columns come back with the window ("columnsSelection"). Main thread only.
#pragma once

#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include <QtWidgets/QTextEdit>

#include "tessivane/displays/framework/DisplayPane.h"
#include "tessivane/displays/sequence/rules/TypedSequence.h"
#include "tessivane/ui/RestorableResponder.h"

class QLabel;
class QPushButton;
class QTableView;

namespace tessivane {

class ArrayControllerModel;
class MassValueTableColumn;
class Sequence_DisplayManager;

// The sequence entry: one line of rich text that keeps the red marks of unknown codes. Return ends
// editing instead of breaking the line.
class SequenceEntryField final : public QTextEdit {
public:
  explicit SequenceEntryField(QWidget* parent = nullptr);
  // Shows text with its unknown runs in red, the cursor kept at the same character offset.
  void showTypedSequence(const TypedSequence& sequence);
  QString plainText() const { return toPlainText(); }
  // Called after each edit by the user with the entry's text.
  std::function<void(const QString& text)> textEdited;
  std::function<void()> editingEnded;
  QSize sizeHint() const override;

protected:
  void keyPressEvent(QKeyEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;

private:
  bool showing_ = false;
};

class Sequence_Display final : public DisplayPane, public RestorableResponder {
public:
  static constexpr std::string_view columnsSelectionKey = "columnsSelection";
  static constexpr std::string_view showResidueLibraryWindowSelector = "showResidueLibraryWindow:";
  static constexpr std::string_view propertiesForFragmentIonsSelector = "propertiesForFragmentIons:";
  // The tab of the residue library window that the fragment ion properties open.
  static constexpr std::string_view fragmentIonSeriesTabTitle = "Fragment Ion Series";
  static constexpr std::string_view linkerToolTip = "Dropping onto a fragment spectrum overlays the calculated fragment masses";
  static constexpr std::string_view libraryButtonToolTip = "Access to the amino acid library";

  Sequence_Display();
  ~Sequence_Display() override;

  Sequence_DisplayManager* sequenceDisplayManager() const;
  // Wires the table, builds the ion columns, writes the terminal masses and reads the stored text.
  void awakeWithManager();

  QTableView* fragmentIonTable() const { return table_; }
  ArrayControllerModel* fragmentIonModel() const { return model_; }
  SequenceEntryField* sequenceEntry() const { return entry_; }
  QLabel* nTerminalMass() const { return nTerminal_; }
  QLabel* cTerminalMass() const { return cTerminal_; }
  QPushButton* properties() const { return properties_; }

  // The ion columns anew from the series defaults, keeping the selection by identifier.
  void rebuildTableWithLinks();
  void labelTermini();
  struct TableSelection {
    std::set<std::size_t> columns;
    std::set<std::size_t> rows;
  };
  TableSelection tableSelection() const { return {selectedColumns(), selectedRows()}; }
  // Recalculates through the manager and shows the new values, the selection kept.
  void calculateMasses();
  // The same after the rows changed: kept is the selection taken before, selected again on the
  // rows that remain.
  void calculateMasses(const TableSelection& kept);
  // Reads the entry's text through the manager (after other code filled the entry).
  void displaySequenceIonsAfterInsertion();
  void setEntryText(const std::string& text);

  std::vector<std::string> columnIdentifiers() const;
  std::set<std::size_t> selectedColumns() const;
  std::set<std::size_t> selectedRows() const;
  void selectColumns(const std::set<std::size_t>& columns, bool extend);
  void selectRows(const std::set<std::size_t>& rows);
  void redrawColumn(std::string_view identifier);

  void setBackgroundColor(const QColor& color) override;
  // The base's copy look, and the table on the text background (Undo gives its colours back).
  void prepareViewForCopyWithUndo(UndoManager& undo) override;
  std::vector<AssistantEntry> generateAssistantInfoText() override;
  void generateContextMenu() override;
  CreationInfo creationInfo() const override;
  std::string_view paneClassName() const override { return "Sequence_Display"; }
  bool respondsToAction(std::string_view selector) const override;
  void performAction(std::string_view selector, QObject* sender) override;
  // Whether something along the responder chain opens the residue library window now.
  void validateLibraryButton();

  Value::Dictionary encodeRestorableState() const override;
  void restoreState(const Value::Dictionary& state) override;

protected:
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;
  bool event(QEvent* event) override;

private:
  void buildIonColumns();
  void layoutParts();
  void entryEdited(const QString& text);
  void tableClicked(const QModelIndex& index);
  QString toolTipAt(QPoint panePosition) const;

  SequenceEntryField* entry_ = nullptr;
  QLabel* nTerminal_ = nullptr;
  QLabel* cTerminal_ = nullptr;
  QPushButton* properties_ = nullptr;
  QTableView* table_ = nullptr;
  ArrayControllerModel* model_ = nullptr;
  std::vector<std::unique_ptr<MassValueTableColumn>> massColumns_;
  bool restoredFromWindow_ = false;
};

}  // namespace tessivane
