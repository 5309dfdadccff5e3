// ResidueListTable - a table over one list of the residue library (the standard amino acids, the
// modified amino acids, the N- or the C-terminal groups): name, code, masses (a modified residue
// also its base residue) and whether the residue is active, each editable in its cell. It follows
// the list as it changes, adds a residue at its end and removes the selected ones.
//
// Edits that would spoil typed sequences are refused in the cell: codes holding "(", ")" or blanks,
// empty codes of residues that are written in sequences (a terminal group may have none), and masses
// that are no finite numbers. A code in use elsewhere is made unique by the library, which tells the
// user. Main thread only.
#pragma once

#include <cstddef>
#include <memory>
#include <string>

#include <QtWidgets/QTableView>

#include "numerics/chemistry/Residue.h"
#include "platform/observe/Subscription.h"

namespace tessivane {

class ArrayControllerModel;
class ResidueLibrary;

class ResidueListTable final : public QTableView {
public:
  enum class List { standard, modified, nTerminal, cTerminal };

  ResidueListTable(ResidueLibrary& library, List list, QWidget* parent = nullptr);
  ~ResidueListTable() override;

  List list() const { return list_; }
  std::size_t count() const;
  std::shared_ptr<Residue> residueAt(std::size_t row) const;
  ArrayControllerModel& residueModel() const { return *model_; }

  // A new residue at the end of the list, selected.
  void add();
  // Removes the selected residues.
  void remove();

  // Whether code may stand in a cell of this list.
  bool acceptsCode(const std::string& code) const;

private:
  void buildColumns();
  void reloadRows();

  ResidueLibrary& library_;
  List list_;
  ArrayControllerModel* model_ = nullptr;
  Subscription listChanges_;
};

}  // namespace tessivane
