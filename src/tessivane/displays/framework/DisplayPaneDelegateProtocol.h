// DisplayPaneDelegateProtocol - what a manager that embeds other managers (a parallel fragment
// spectrum display) offers them: it may refuse a link, it may keep their links for them (the link
// administrator), and it names the embedded manager a restored link attaches to.
#pragma once

#include <string_view>

namespace tessivane {

class DisplayPane;
class DisplayPane_DisplayManager;

class DisplayPaneDelegateProtocol {
public:
  virtual ~DisplayPaneDelegateProtocol() = default;
  virtual bool allowLinkToView(std::string_view linkKind, DisplayPane* view) = 0;
  virtual DisplayPane_DisplayManager* linkAdminstrator() = 0;
  virtual DisplayPane_DisplayManager* linkedDisplayManager() = 0;
};

}  // namespace tessivane
