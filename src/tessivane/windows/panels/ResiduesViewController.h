// ResiduesViewController - the tab of the residue library window with the standard amino acids: their
// table (tag 1, the view that takes the focus), buttons that add and remove residues, and one that
// puts the twenty standard amino acids back. ModResiduesViewController shows the modified ones.
// Main thread only.
#pragma once

#include <string_view>

#include <QtWidgets/QWidget>

#include "tessivane/windows/panels/ResidueListTable.h"

class QPushButton;

namespace tessivane {

class ResidueLibrary;

class ResiduesViewController : public QWidget {
public:
  static constexpr std::string_view title = "Standard Amino Acids";

  explicit ResiduesViewController(ResidueLibrary& library, QWidget* parent = nullptr);

  ResidueLibrary& representedObject() const { return library_; }
  ResidueListTable& residuesController() const { return *table_; }
  QPushButton* defaultsButton() const { return defaults_; }

  // Replaces the standard amino acids by the twenty of the standard library.
  void activateDefaultStandardAA();

protected:
  ResiduesViewController(ResidueLibrary& library, ResidueListTable::List list, const char* defaultsTitle, QWidget* parent);
  virtual void activateDefaults() { activateDefaultStandardAA(); }

private:
  ResidueLibrary& library_;
  ResidueListTable* table_ = nullptr;
  QPushButton* defaults_ = nullptr;
};

}  // namespace tessivane
