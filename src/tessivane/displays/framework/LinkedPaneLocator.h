// LinkedPaneLocator - finds the pane a display shows its findings in, or makes it: the first link
// of a kind among the display's links names it (the link's source when that passes the display's
// test of the wanted class, else its target), and when there is none a new pane is made through
// the grid, placed in the second column of the first row or as a new first row, and linked to the
// display both ways. A pane whose end of the link is gone counts as none.
//
// The wanted class and the making of the pane are the caller's, so the framework names no later
// pane class. Main thread only.
#pragma once

#include <functional>
#include <memory>

#include "tessivane/displays/framework/ViewLinks.h"
#include "tessivane/displays/framework/rules/LinkKinds.h"

namespace tessivane {

class DisplayPane;
class DisplayPane_DisplayManager;
struct PaneEnvironment;

class LinkedPaneLocator {
public:
  // newRowBelowPane: a row of its own right below the row of the display's pane (row 1 when the pane
  // stands in no row).
  enum class Placement { secondColumnOfFirstRow, newFirstRow, newRowBelowPane };
  using PaneTest = std::function<bool(const DisplayPane*)>;
  // A new manager in environment (the display's), not placed; nullptr when none can be made.
  using ManagerMaker = std::function<std::shared_ptr<DisplayPane_DisplayManager>(const PaneEnvironment& environment)>;

  struct Located {
    DisplayPane* pane = nullptr;
    bool made = false;
  };

  // The pane of the first link of kind in links: its source when sourceIsWanted says so, else its
  // target; nullptr without such a link or when that end is gone.
  static DisplayPane* linkedPane(const ViewLinks& links, LinkKind kind, const PaneTest& sourceIsWanted);

  // The linked pane of manager, else a new one from make placed as placement says and linked to
  // manager by kind both ways. Nothing (logged) when manager is in no grid or make gives nothing.
  static Located locate(DisplayPane_DisplayManager& manager, LinkKind kind, const PaneTest& sourceIsWanted,
                        const ManagerMaker& make, Placement placement);
};

}  // namespace tessivane
