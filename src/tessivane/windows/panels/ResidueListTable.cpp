/*
 * Shows one of the four lists of a residue library as a table and edits it in place. The model
 * keeps no residues: each column holds functions that look up the residue by its row whenever a
 * cell is read or written, so an edit goes straight into the object the library shares. The list
 * chosen at construction decides which library list is counted, read, extended and shortened, and
 * under which key changes are observed. A change reported by the library makes the table set its
 * rows up anew.
 */
#include "tessivane/windows/panels/ResidueListTable.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <set>
#include <string_view>
#include <vector>

#include <QtWidgets/QHeaderView>

#include "numerics/chemistry/ModifiedResidue.h"
#include "numerics/chemistry/ResidueLibrary.h"
#include "tessivane/ui/ArrayControllerModel.h"
#include "tessivane/ui/CellDelegate.h"

namespace tessivane {
namespace {

// These texts are both what the "Active" cells show and what its setter compares with, so the
// choices and the comparison must use the same constants.
const QString yes = QStringLiteral("Yes");
const QString no = QStringLiteral("No");

// The constructor observes the library under this key, so a table is told about its own list and
// not about the other three.
std::string_view keyOf(ResidueListTable::List list) {
  switch (list) {
    case ResidueListTable::List::standard:
      return ResidueLibrary::residuesKey;
    case ResidueListTable::List::modified:
      return ResidueLibrary::modifiedResiduesKey;
    case ResidueListTable::List::nTerminal:
      return ResidueLibrary::nTerminalResiduesKey;
    case ResidueListTable::List::cTerminal:
      return ResidueLibrary::cTerminalResiduesKey;
  }
  return {};
}

bool isTerminal(ResidueListTable::List list) {
  return list == ResidueListTable::List::nTerminal || list == ResidueListTable::List::cTerminal;
}

// The standard residues are not held as ModifiedResidues, so that list gives nullptr. Callers have
// to deal with List::standard first, as count and residueAt do before they dereference the result.
const ModifiedResidues* modifiedListOf(const ResidueLibrary& library, ResidueListTable::List list) {
  switch (list) {
    case ResidueListTable::List::modified:
      return &library.modifiedResidues();
    case ResidueListTable::List::nTerminal:
      return &library.nTerminalResidues();
    case ResidueListTable::List::cTerminal:
      return &library.cTerminalResidues();
    case ResidueListTable::List::standard:
      return nullptr;
  }
  return nullptr;
}

std::optional<double> finiteNumber(const QString& text) {
  bool ok = false;
  const double value = text.trimmed().toDouble(&ok);
  if (!ok || !std::isfinite(value)) return std::nullopt;
  return value;
}

// Fixed notation with five decimals: 57.021464 shows as "57.02146".
QString massText(double mass) { return QString::number(mass, 'f', 5); }

}  // namespace

ResidueListTable::ResidueListTable(ResidueLibrary& library, List list, QWidget* parent)
    : QTableView(parent), library_(library), list_(list) {
  // Made before buildColumns, which hands its columns to this model. The model asks for the number
  // of rows through the function and so follows the library without a count of its own.
  model_ = new ArrayControllerModel([this] { return count(); }, this);
  buildColumns();
  setModel(model_);
  setItemDelegate(new CellDelegate(this));
  setSelectionBehavior(QAbstractItemView::SelectRows);
  setSelectionMode(QAbstractItemView::ExtendedSelection);
  setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed);
  verticalHeader()->hide();
  horizontalHeader()->setStretchLastSection(true);
  resizeColumnsToContents();
  // Subscribed last, when the columns that reloadRows passes on are in place.
  listChanges_ = library_.observe(std::string(keyOf(list_)), [this](const auto&...) { reloadRows(); });
}

ResidueListTable::~ResidueListTable() = default;

std::size_t ResidueListTable::count() const {
  if (list_ == List::standard) return library_.residues().size();
  return modifiedListOf(library_, list_)->size();
}

// A row past the end gives nullptr. The column functions rely on this: they show an empty text for
// such a row and drop an edit to it.
std::shared_ptr<Residue> ResidueListTable::residueAt(std::size_t row) const {
  if (row >= count()) return nullptr;
  if (list_ == List::standard) return library_.residues()[row];
  return (*modifiedListOf(library_, list_))[row];
}

// Only terminal groups may go without a code. Elsewhere an empty one is refused, as is any code
// with a parenthesis, space, tab or line break: "Ox" passes, "M(Ox)" does not.
bool ResidueListTable::acceptsCode(const std::string& code) const {
  if (code.empty()) return isTerminal(list_);
  return std::none_of(code.begin(), code.end(), [](char c) { return c == '(' || c == ')' || c == ' ' || c == '\t' || c == '\r' || c == '\n'; });
}

void ResidueListTable::buildColumns() {
  // Turns a getter and a setter for a residue into functions of a row. Both are captured by copy,
  // because the column outlives this call. The reload after each write also brings back the old
  // text when the setter refused the new one.
  auto textColumn = [this](const char* identifier, const char* title, std::function<QString(const Residue&)> value,
                           std::function<void(Residue&, const QString&)> set) {
    return ColumnDescriptor{
        .identifier = identifier,
        .title = QString::fromLatin1(title),
        .value = [this, value](std::size_t row) {
          const std::shared_ptr<Residue> residue = residueAt(row);
          return residue ? value(*residue) : QString();
        },
        .setValue = [this, set](std::size_t row, const QString& text) {
          if (const std::shared_ptr<Residue> residue = residueAt(row)) set(*residue, text);
          // Other rows may follow (a code made unique, another terminal group switched off).
          model_->reloadData();
        },
    };
  };
  // Captures by reference, which holds only because it is called within buildColumns; the
  // functions it passes on copy kind.
  auto massColumn = [&](const char* identifier, const char* title, MassKind kind) {
    return textColumn(identifier, title, [kind](const Residue& residue) { return massText(residue.mass(kind)); },
                      [kind](Residue& residue, const QString& text) {
                        // Text that is no finite number leaves the mass unchanged.
                        if (std::optional<double> mass = finiteNumber(text)) residue.setMass(kind, *mass);
                      });
  };
  std::vector<ColumnDescriptor> columns;
  columns.push_back(textColumn(
      "name", "Name", [](const Residue& residue) { return QString::fromStdString(residue.name().value_or("")); },
      [](Residue& residue, const QString& text) { residue.setName(text.trimmed().toStdString()); }));
  columns.push_back(textColumn(
      "code", "Code", [](const Residue& residue) { return QString::fromStdString(residue.code().value_or("")); },
      [this](Residue& residue, const QString& text) {
        const std::string code = text.trimmed().toStdString();
        if (acceptsCode(code)) residue.setCode(code);
      }));
  if (list_ == List::modified) {
    ColumnDescriptor base = textColumn(
        "basedUpon", "Base",
        [](const Residue& residue) {
          // The rows arrive as plain Residue, while the base exists only on ModifiedResidue, hence
          // the cast. A residue without a base shows an empty cell.
          const auto* modified = dynamic_cast<const ModifiedResidue*>(&residue);
          const std::shared_ptr<Residue> basis = modified != nullptr ? modified->basedUpon() : nullptr;
          return basis ? QString::fromStdString(basis->code().value_or("")) : QString();
        },
        [this](Residue& residue, const QString& text) {
          auto* modified = dynamic_cast<ModifiedResidue*>(&residue);
          if (modified == nullptr) return;
          // Finds the base by its code. A text that matches no standard residue changes nothing,
          // and a residue without a code never matches. The loop does not stop at a match, so of
          // several equal codes the last one counts.
          for (const std::shared_ptr<Residue>& candidate : library_.residues())
            if (candidate->code() == text.toStdString()) modified->setBasedUpon(candidate);
        });
    base.cellKind = [](std::size_t) { return CellKind::popUp; };
    // The choices are gathered at each request, so the menu follows the standard residues as they
    // are added, removed or given other codes. The "Active" column has a fixed pair instead.
    base.roleValue = [this](std::size_t, int role) -> QVariant {
      if (role != PopUpChoicesRole) return {};
      QStringList codes;
      for (const std::shared_ptr<Residue>& residue : library_.residues()) codes << QString::fromStdString(residue->code().value_or(""));
      return codes;
    };
    columns.push_back(std::move(base));
  }
  columns.push_back(massColumn("monoisotopicMass", "Monoisotopic Mass", MassKind::monoisotopic));
  columns.push_back(massColumn("averageMass", "Average Mass", MassKind::average));
  ColumnDescriptor active = textColumn(
      "active", "Active", [](const Residue& residue) { return residue.active() ? yes : no; },
      [](Residue& residue, const QString& text) { residue.setActive(text == yes); });
  active.cellKind = [](std::size_t) { return CellKind::popUp; };
  active.choices = {yes, no};
  columns.push_back(std::move(active));
  model_->setColumns(std::move(columns));
}

void ResidueListTable::reloadRows() { model_->setColumns(model_->columns()); }

void ResidueListTable::add() {
  // Taken before the insertion, this is both the place at the end of the list and the row to
  // select afterwards: with 20 residues the new one gets index 20.
  const std::size_t index = count();
  switch (list_) {
    case List::standard: {
      auto residue = std::make_shared<Residue>();
      // Inserted first and named afterwards, so the library already holds the residue when its
      // name and code are set.
      library_.insertObjectInResiduesAtIndex(residue, index);
      residue->setName("New Residue");
      residue->setCode("X");
      break;
    }
    case List::modified:
    case List::nTerminal:
    case List::cTerminal: {
      auto residue = std::make_shared<ModifiedResidue>();
      if (list_ == List::modified) library_.insertObjectInModifiedResiduesAtIndex(residue, index);
      else if (list_ == List::nTerminal) library_.insertObjectInNTerminalResiduesAtIndex(residue, index);
      else library_.insertObjectInCTerminalResiduesAtIndex(residue, index);
      residue->setName(list_ == List::modified ? "New Modification" : "New Group");
      residue->setCode("New");
      // Switching a terminal group on can switch another one off, so a new group starts inactive
      // and leaves the one in use alone.
      if (isTerminal(list_)) residue->setActive(false);
      break;
    }
  }
  // The model has to know the new row before it can be selected.
  model_->reloadData();
  selectRow(static_cast<int>(index));
}

void ResidueListTable::remove() {
  // Sorted from the highest row down, because each removal moves the later rows up. With rows 2
  // and 5 selected, removing 2 first would turn the old row 6 into row 5 and delete the wrong one.
  // The rows are also copied out before the first removal, since removing can reload the table and
  // disturb the selection.
  std::set<std::size_t, std::greater<>> rows;
  for (const QModelIndex& index : selectionModel()->selectedRows()) rows.insert(static_cast<std::size_t>(index.row()));
  for (std::size_t row : rows) {
    // Skips a row that the list no longer has.
    if (row >= count()) continue;
    switch (list_) {
      case List::standard:
        library_.removeObjectFromResiduesAtIndex(row);
        break;
      case List::modified:
        library_.removeObjectFromModifiedResiduesAtIndex(row);
        break;
      case List::nTerminal:
        library_.removeObjectFromNTerminalResiduesAtIndex(row);
        break;
      case List::cTerminal:
        library_.removeObjectFromCTerminalResiduesAtIndex(row);
        break;
    }
  }
}

}  // namespace tessivane
