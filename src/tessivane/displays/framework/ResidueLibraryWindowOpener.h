// ResidueLibraryWindowOpener - how a pane shows the residue library window at one of its tabs (the
// fragment ion series settings of a sequence pane, say). The application registers the window when
// it makes it. Main thread only.
#pragma once

#include <string_view>

namespace tessivane {

class ResidueLibraryWindowOpener {
public:
  virtual ~ResidueLibraryWindowOpener() = default;

  // The registered window; nullptr before the application made it. setShared answers the one
  // registered before.
  static ResidueLibraryWindowOpener* shared();
  static ResidueLibraryWindowOpener* setShared(ResidueLibraryWindowOpener* opener);

  // Selects the tab titled title (an unknown title keeps the tab shown) and brings the window to the front.
  virtual void showResidueLibraryTab(std::string_view title) = 0;
};

}  // namespace tessivane
