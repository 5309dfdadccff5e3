// TerminiResiduesViewController - the tab of the residue library window with the N- and C-terminal
// groups, one table each. One add and one remove button serve both: they act on the table that
// holds the keyboard focus, and do nothing while neither does. Main thread only.
#pragma once

#include <string_view>

#include <QtWidgets/QWidget>

#include "tessivane/windows/panels/ResidueListTable.h"

namespace tessivane {

class ResidueLibrary;

class TerminiResiduesViewController final : public QWidget {
public:
  static constexpr std::string_view title = "Termini";

  explicit TerminiResiduesViewController(ResidueLibrary& library, QWidget* parent = nullptr);

  ResidueLibrary& representedObject() const { return library_; }
  ResidueListTable& nTerminiTableView() const { return *nTermini_; }
  ResidueListTable& cTerminiTableView() const { return *cTermini_; }

  // Puts the standard groups of both ends back.
  void activateDefaultTermini();
  void newResidue();
  void deleteResidue();

private:
  // The table the focus is in, or nullptr.
  ResidueListTable* focusedTable() const;

  ResidueLibrary& library_;
  ResidueListTable* nTermini_ = nullptr;
  ResidueListTable* cTermini_ = nullptr;
};

}  // namespace tessivane
