// ProteinGroupPeptide_Display - the peptide pane of a protein group ("ProteinGroupPeptideView"): the
// table "peptideTable" of the group's peptides sorted by monoisotopic mass, with the quantity columns
// of the chromatograms the group is quantified in from the start, and sequences edited in place.
// Main thread only.
#pragma once

#include <string_view>

#include "tessivane/displays/groups/PeptideTable_Display.h"

namespace tessivane {

class ProteinGroupPeptide_Display : public PeptideTable_Display {
public:
  static constexpr std::string_view peptideViewType = "ProteinGroupPeptideView";

  explicit ProteinGroupPeptide_Display(QWidget* parent = nullptr);

protected:
  void addQuantityColumnsOfGroup(PeptideTable_DisplayManager& manager) override;
  void cellEditEnded(QWidget* editor) override;
};

}  // namespace tessivane
