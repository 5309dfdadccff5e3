// DisplayPaneDelegateProtocol - what a manager that embeds other managers (a parallel fragment
// spectrum display) offers them: it may refuse a link, it may keep their links for them (the link
// administrator), and it names the embedded manager a restored link attaches to.
#pragma once

#include <cstdint>

namespace tessivane {

class DisplayPane;
class DisplayPane_DisplayManager;

class DisplayPaneDelegateProtocol {
public:
  virtual ~DisplayPaneDelegateProtocol() = default;
  // Whether a link of kind may tie the embedded display to view (the pane at the other end).
  virtual bool allowLinkToView(std::int64_t linkKind, DisplayPane* view) = 0;
  virtual DisplayPane_DisplayManager* linkAdminstrator() = 0;
  virtual DisplayPane_DisplayManager* linkedDisplayManager() = 0;
};

}  // namespace tessivane
