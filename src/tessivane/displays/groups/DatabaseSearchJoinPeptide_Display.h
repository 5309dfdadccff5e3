// DatabaseSearchJoinPeptide_Display - the peptide pane of a search group ("DatabaseSearchJoinPeptideView"):
// the table "peptideIDTable" of the joined peptides, sorted by score (highest first), with the
// quantity columns of the join's chromatogram group's chromatograms from the start; its menu also
// opens the sheet that unlinks the join's peptides from their fragment spectra. Main thread only.
#pragma once

#include <string_view>

#include <QtCore/QPointer>

#include "tessivane/displays/groups/PeptideTable_Display.h"

class QDialog;

namespace tessivane {

class DatabaseSearchJoinPeptide_Display : public PeptideTable_Display {
public:
  static constexpr std::string_view peptideViewType = "DatabaseSearchJoinPeptideView";

  explicit DatabaseSearchJoinPeptide_Display(QWidget* parent = nullptr);
  RestorableTableView* peptideIDTable() const { return peptideTable(); }

  // The sheet that unlinks everything or the peptides beyond a threshold (made on first use).
  static constexpr std::string_view unlinkFragmentSpectraSelector = "unlinkFragmentSpectra:";
  void unlinkFragmentSpectra();
  QDialog* unlinkingSheet() const { return unlinkingSheet_; }

  QMenu* addToContextMenu(QMenu* menu) override;

protected:
  void addQuantityColumnsOfGroup(PeptideTable_DisplayManager& manager) override;

private:
  void unlinkingSheetEnded(int returnCode);

  QPointer<QDialog> unlinkingSheet_;
};

}  // namespace tessivane
