// FragmentIonSelectionSource - a pane whose fragment ion table labels the fragment spectrum of a
// pane linked to it by "PrecursorLink" (a molecular marker pane): the spectrum pane's info layer
// draws its labels anew whenever the table's selection changes. The marker panes implement it;
// the link wiring finds it on the manager at the other end (dynamic_cast). Main thread only.
#pragma once

#include <functional>

#include "platform/observe/Subscription.h"

namespace tessivane {

class FragmentIonSelectionSource {
public:
  virtual ~FragmentIonSelectionSource() = default;

  // Calls changed after each change of the table's selection while the answer is held.
  virtual Subscription observeFragmentIonSelection(std::function<void()> changed) = 0;
};

}  // namespace tessivane
