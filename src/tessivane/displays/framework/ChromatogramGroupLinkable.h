// ChromatogramGroupLinkable - a pane whose search result, search group, protein group or ion group
// can be linked to a chromatogram group: its peptides or ions are quantified in every run of the
// group and the pane adds its quantity columns when the quantification ends. Panes dropped onto a chromatogram
// group pane are asked through it, so that the dragged pane follows its own link. Main thread only.
#pragma once

#include "platform/core/Error.h"

namespace tessivane {

class ChromatogramGroup;

class ChromatogramGroupLinkable {
public:
  virtual ~ChromatogramGroupLinkable() = default;

  // A search result, search group or protein group: true when the quantification was started; false, with error set when the link failed.
  virtual bool linkToChromatogramGroup(ChromatogramGroup* group, bool deletingCurrentQuantities, bool keepRetentionTimesStatic,
                                       Error* error) = 0;
  // An ion group: whether the quantification was started.
  virtual bool linkToChromatogramGroup(ChromatogramGroup* group, bool deletingCurrentQuantities) = 0;
};

}  // namespace tessivane
