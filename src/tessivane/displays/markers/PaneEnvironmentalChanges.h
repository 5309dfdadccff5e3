// PaneEnvironmentalChanges - how a marker or precursor pane follows the changes of settings or
// stored data made outside the panes ("environmentalChange"): each one rebuilds the pane
// (regenerateSelfAfterEnvironmentalChange). It listens from the next turn of the main queue it is
// given on, once the pane's manager has set the pane up, and for as long as it lives. Owned by its
// pane; main thread only.
#pragma once

#include <memory>
#include <string_view>

#include "platform/observe/Subscription.h"

namespace tessivane {

class DisplayPane;
class MainQueue;

class PaneEnvironmentalChanges {
public:
  static constexpr std::string_view notification = "environmentalChange";

  PaneEnvironmentalChanges(DisplayPane& pane, MainQueue& mainQueue);

private:
  // Shared with the posted start, which finds it gone when the pane went before its turn.
  std::shared_ptr<Subscription> subscription_;
};

}  // namespace tessivane
