// SafePathComponent - a name from another process made fit to be one component of a path in the
// data library: it can neither climb out of its folder nor name a folder of its own.
#pragma once

#include <string>
#include <string_view>

namespace tessivane {

// "/", NUL and the other control characters become "_"; a name that is empty, "." or ".." becomes
// fallback; a long name is cut (at a character boundary) so that a data folder's extension and
// running number still fit the file system's limit.
std::string safePathComponent(std::string_view name, std::string_view fallback);

}  // namespace tessivane
