// AssistantInfoSource - what the assistant can be given to show: an object that answers its help
// (a display pane, a view box, a table of a window).
#pragma once

#include <vector>

#include "tessivane/ui/rules/AssistantEntry.h"

namespace tessivane {

class AssistantInfoSource {
public:
  virtual ~AssistantInfoSource() = default;
  // The help as last generated, in display order.
  virtual const std::vector<AssistantEntry>& assistantInfo() const = 0;
};

}  // namespace tessivane
