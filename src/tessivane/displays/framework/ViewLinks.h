// ViewLinks - the links of a display: link-kind name to the links of that kind, in the order they
// were filed.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace tessivane {

class Link;

using LinkList = std::vector<std::shared_ptr<Link>>;
using ViewLinks = std::map<std::string, LinkList, std::less<>>;

}  // namespace tessivane
