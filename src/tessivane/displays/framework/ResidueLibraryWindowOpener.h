// ResidueLibraryWindowOpener - how a pane shows the residue library window at one of its tabs (the
// fragment ion series settings of a sequence pane, say). The application lends the window it made
// to the panes in their environment. Main thread only.
#pragma once

#include <string_view>

namespace tessivane {

class ResidueLibraryWindowOpener {
public:
  virtual ~ResidueLibraryWindowOpener() = default;

  // Selects the tab titled title (an unknown title keeps the tab shown) and brings the window to the front.
  virtual void showResidueLibraryTab(std::string_view title) = 0;
};

}  // namespace tessivane
