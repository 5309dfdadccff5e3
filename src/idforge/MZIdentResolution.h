// MZIdentResolution - the references of an mzIdentML file resolved when their lists end.
//
// At the end of the sequence collection each peptide gets the proteins its accepted evidences name,
// and peptides with none are deleted. At the end of the spectrum identification lists each peptide
// gets the first top-ranked item that identifies it (fragment peaks, scores, charge, masses);
// peptides without fragment data are deleted, then decoy proteins (a description or accession that
// holds "Decoy sequence") with the peptides that belong to them alone, and proteins left without
// peptides; the proteins kept get their number of peptides and their sequence coverage (the
// residues of their peptides, overlaps counted twice, over the sequence length: a fraction that
// can exceed 1).
//
// References are matched by walking lists sorted by id side by side and proteins found by binary
// search, so n references cost n log n comparisons. References that lead nowhere are passed over
// while others resolve; an error names the first of them where they would leave the result empty
// (no peptide linked to a protein, no item naming a peptide there is; an item may name a peptide
// that went for want of an accepted evidence), and an id given to two elements is an error.
// Used on the queue of the result's context.
#pragma once

#include <string_view>
#include <vector>

#include "idforge/MZIdentReadState.h"
#include "platform/core/Error.h"

namespace tessivane {

class DatabaseSearchResult;

class MZIdentResolution {
public:
  // The orders of the walks: ascending by the bytes of the ids, false for equal ones.
  static bool relationshipSourceSorter(const MZIdentRelationship& a, const MZIdentRelationship& b);
  static bool spectrumIdentificationItemSorter(const std::unique_ptr<SpectrumIdentificationsItem>& a,
                                               const std::unique_ptr<SpectrumIdentificationsItem>& b);
  static bool peptideSorter(const MZIdentKeyedPeptide& a, const MZIdentKeyedPeptide& b);
  static bool proteinSorter(const MZIdentKeyedProtein& a, const MZIdentKeyedProtein& b);
  // The protein of key in proteins ordered by proteinSorter; null for none (and for an empty key).
  static ProteinID* proteinFinder(std::string_view key, const std::vector<MZIdentKeyedProtein>& proteins);

  // At the end of the sequence collection; the relationships are used up. Nothing happens without
  // relationships.
  [[nodiscard]] static Expected<void> linkPeptidesToProteins(MZIdentReadState& state);
  // At the end of the spectrum identification lists; the items are used up. Nothing happens without
  // items.
  [[nodiscard]] static Expected<void> applySpectrumIdentifications(DatabaseSearchResult& result,
                                                                   MZIdentReadState& state);
};

}  // namespace tessivane
