// LinkResolution - where a path really leads, worked out one component at a time.
#include "platform/io/LinkResolution.h"

#include <fmt/core.h>

#include <algorithm>
#include <deque>
#include <system_error>

namespace tessivane {
namespace {

namespace fs = std::filesystem;

// As the kernel allows (ELOOP).
constexpr int maximumLinks = 40;

Error examinationError(const fs::path& path, const std::error_code& cause) {
  return Error::io(fmt::format("{}: cannot be examined: {}", path.string(), cause.message()));
}

}  // namespace

Expected<fs::path> resolvedLocation(const fs::path& path) {
  std::error_code error;
  const fs::path absolute = fs::absolute(path, error);
  if (error) return unexpected(examinationError(path, error));
  const fs::path components = absolute.relative_path();
  std::deque<fs::path> pending(components.begin(), components.end());
  fs::path reached = absolute.root_path();
  bool exists = true;
  int links = 0;
  while (!pending.empty()) {
    fs::path part = std::move(pending.front());
    pending.pop_front();
    if (part.empty() || part == ".") continue;
    if (part == "..") {
      reached = reached.parent_path();
      continue;
    }
    fs::path next = reached / part;
    if (exists) {
      fs::file_status status = fs::symlink_status(next, error);
      if (status.type() == fs::file_type::not_found) {
        exists = false;
      } else if (error) {
        return unexpected(examinationError(next, error));
      } else if (fs::is_symlink(status)) {
        if (++links > maximumLinks)
          return unexpected(Error::io(fmt::format("{}: symbolic links nest too deeply", absolute.string())));
        fs::path target = fs::read_symlink(next, error);
        if (error) return unexpected(examinationError(next, error));
        if (target.is_absolute()) reached = target.root_path();
        const fs::path targetComponents = target.relative_path();
        pending.insert(pending.begin(), targetComponents.begin(), targetComponents.end());
        continue;
      }
    }
    reached = std::move(next);
  }
  return reached;
}

bool leadsInside(const fs::path& path, const fs::path& folder) {
  Expected<fs::path> location = resolvedLocation(path);
  Expected<fs::path> root = resolvedLocation(folder);
  if (!location || !root) return false;
  fs::path relative = location->lexically_relative(*root);
  return !relative.empty() && relative != "." &&
         std::none_of(relative.begin(), relative.end(), [](const fs::path& part) { return part == ".."; });
}

}  // namespace tessivane
