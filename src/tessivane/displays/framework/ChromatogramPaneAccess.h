// ChromatogramPaneAccess - what a collection window's View menu reads of the active pane when it is
// a chromatogram map, a precursor table or a chromatogram group pane: its run or its group, and the
// alignment a new alignment pane of the group would show. Those panes implement it; windows find it
// on a pane by dynamic_cast. Main thread only.
#pragma once

namespace tessivane {

class Chromatogram;
class ChromatogramAlignment;
class ChromatogramGroup;

class ChromatogramPaneAccess {
public:
  enum class Kind { chromatogramMap, precursor, chromatogramGroup };

  virtual ~ChromatogramPaneAccess() = default;

  virtual Kind chromatogramPaneKind() const = 0;
  // The run a map or precursor pane shows; nullptr for a group pane.
  virtual Chromatogram* paneChromatogram() const = 0;
  // The group a group pane shows; nullptr for the others.
  virtual ChromatogramGroup* paneChromatogramGroup() const = 0;
  // A group pane's alignment for a new alignment pane: of the runs selected in its table when the
  // group holds two or more, else nullptr.
  virtual ChromatogramAlignment* alignmentForNewAlignmentDisplay() const = 0;
};

}  // namespace tessivane
