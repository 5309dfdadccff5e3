// DatabaseSearchJoinPeptide_Display - the peptide pane of a search group ("DatabaseSearchJoinPeptideView"):
// the table "peptideIDTable" of the joined peptides, sorted by score (highest first), with the
// quantity columns of the join's chromatogram group's chromatograms from the start. Main thread only.
#pragma once

#include <string_view>

#include "tessivane/displays/groups/PeptideTable_Display.h"

namespace tessivane {

class DatabaseSearchJoinPeptide_Display : public PeptideTable_Display {
public:
  static constexpr std::string_view peptideViewType = "DatabaseSearchJoinPeptideView";

  explicit DatabaseSearchJoinPeptide_Display(QWidget* parent = nullptr);
  RestorableTableView* peptideIDTable() const { return peptideTable(); }

protected:
  void addQuantityColumnsOfGroup(PeptideTable_DisplayManager& manager) override;
};

}  // namespace tessivane
