// ProteinGroupPeptideLinks - what a protein group's peptide pane links the group to and unlinks it
// from: a chromatogram or a chromatogram group, with the table's quantity columns following when the
// started quantification ends without being cancelled, and the store saved after an unlinking. A
// refused link is told by the caller that takes the error, else by the pane. Main thread only.
#pragma once

#include "platform/core/Error.h"
#include "tessivane/displays/search/PeptideGroupLinks.h"

namespace tessivane {

class Chromatogram;
class ChromatogramGroup;
class ProteinGroupPeptide_DisplayManager;

class ProteinGroupPeptideLinks : public PeptideGroupLinks {
public:
  // pane is the protein group's peptide pane manager: its group, its columns and its window.
  explicit ProteinGroupPeptideLinks(ProteinGroupPeptide_DisplayManager& pane) : pane_(pane) {}
  ProteinGroupPeptideLinks(const ProteinGroupPeptideLinks&) = delete;
  ProteinGroupPeptideLinks& operator=(const ProteinGroupPeptideLinks&) = delete;

  // Links the group to chromatogram; its column comes when the started quantification ends without
  // being cancelled. A refused link answers false with the error in error, for the caller to tell;
  // without error the pane presents it.
  bool linkToChromatogram(Chromatogram* chromatogram, bool deleting, bool keepRetentionTimesStatic, Error* error) override;
  bool linkToChromatogramGroup(ChromatogramGroup* chromatograms, bool deleting, bool keepRetentionTimesStatic,
                               Error* error) override;
  // Unlinks the group from every chromatogram; the columns of those it was quantified in go.
  void unlinkFromChromatogram();
  // Unlinks the group from its chromatogram group; the quantities in its own chromatogram stay.
  void unlinkFromChromatogramGroup() override;

private:
  void tellLinkFailure(const Error& failure, Error* error);
  void presentError(const Error& error);

  ProteinGroupPeptide_DisplayManager& pane_;
};

}  // namespace tessivane
