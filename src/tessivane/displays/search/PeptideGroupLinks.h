// PeptideGroupLinks - what each kind of peptide table's links role does with its group (a search
// result, a search group or a protein group): the group linked to a run or a run group, its
// peptides quantified there and the table's quantity columns following, and the group unlinked from
// its run group. The peptide table base answers drops and the table's action through it. Main
// thread only.
#pragma once

#include "platform/core/Error.h"

namespace tessivane {

class Chromatogram;
class ChromatogramGroup;

class PeptideGroupLinks {
public:
  // Links the group to chromatogram (its quantities there deleted first with deleting); false, with
  // the error in error (or told by the pane without one, as the kind does), when no link started.
  virtual bool linkToChromatogram(Chromatogram* chromatogram, bool deleting, bool keepRetentionTimesStatic,
                                  Error* error) = 0;
  // The same for a chromatogram group.
  virtual bool linkToChromatogramGroup(ChromatogramGroup* group, bool deleting, bool keepRetentionTimesStatic,
                                       Error* error) = 0;
  // Unlinks the group from its chromatogram group; the columns of its chromatograms go.
  virtual void unlinkFromChromatogramGroup() = 0;

protected:
  ~PeptideGroupLinks() = default;
};

}  // namespace tessivane
