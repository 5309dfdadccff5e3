// PaneLink - what the pane framework needs of a link between two displays: that it can be
// unregistered, which removes it from the link lists of both its managers. The typed links and
// their restoration data derive from it.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace tessivane {

class PaneLink {
public:
  virtual ~PaneLink() = default;
  // Removes the link from its managers' lists and drops what it drew; twice does nothing.
  virtual void unregister() = 0;
};

// A display's links: link-kind name to the links of that kind.
using ViewLinks = std::map<std::string, std::vector<std::shared_ptr<PaneLink>>, std::less<>>;

}  // namespace tessivane
