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

// Walks the pending components from reached (a resolved location), replacing every link met by
// its target; whole names the path in messages.
Expected<fs::path> resolvedComponents(fs::path reached, std::deque<fs::path> pending, const fs::path& whole) {
  std::error_code error;
  // Turns false at the first missing name and stays so; the names after it are joined on without
  // asking the file system.
  bool exists = true;
  int links = 0;
  while (!pending.empty()) {
    fs::path part = std::move(pending.front());
    pending.pop_front();
    if (part.empty() || part == ".") continue;
    // Because reached holds no links, its parent is the real one: with /a/link leading to /b/c,
    // "/a/link/.." gives /b, not /a. At the root, parent_path() stays at the root.
    if (part == "..") {
      reached = reached.parent_path();
      continue;
    }
    fs::path next = reached / part;
    if (exists) {
      fs::file_status status = fs::symlink_status(next, error);
      // Tested before error, which may be set for a missing name as well; a missing name is no
      // failure here.
      if (status.type() == fs::file_type::not_found) {
        exists = false;
      } else if (error) {
        return unexpected(examinationError(next, error));
      } else if (fs::is_symlink(status)) {
        // Counts the links of the whole walk, so a loop ends at its 41st replacement.
        if (++links > maximumLinks)
          return unexpected(Error::io(fmt::format("{}: symbolic links nest too deeply", whole.string())));
        fs::path target = fs::read_symlink(next, error);
        if (error) return unexpected(examinationError(next, error));
        // A relative target goes on from reached, which is still the folder holding the link.
        if (target.is_absolute()) reached = target.root_path();
        const fs::path targetComponents = target.relative_path();
        // The target's components go ahead of the rest, as they may hold ".." or further links
        // themselves. For /a/link/x with link leading to "../b", pending becomes "..", "b", "x"
        // and the walk ends at /b/x.
        pending.insert(pending.begin(), targetComponents.begin(), targetComponents.end());
        continue;
      }
    }
    reached = std::move(next);
  }
  return reached;
}

// Compares whole components of two resolved paths: from /data/a, /data/ab is "../ab" and so
// outside, /data/a/x is "x" and inside, and the folder itself is "." and not strictly inside.
bool liesStrictlyInside(const fs::path& location, const fs::path& root) {
  fs::path relative = location.lexically_relative(root);
  return !relative.empty() && relative != "." &&
         std::none_of(relative.begin(), relative.end(), [](const fs::path& part) { return part == ".."; });
}

}  // namespace

Expected<fs::path> resolvedLocation(const fs::path& path) {
  std::error_code error;
  const fs::path absolute = fs::absolute(path, error);
  if (error) return unexpected(examinationError(path, error));
  const fs::path components = absolute.relative_path();
  return resolvedComponents(absolute.root_path(), std::deque<fs::path>(components.begin(), components.end()), absolute);
}

// The folder must already be free of links, since its components are not examined. An absolute
// second path starts over at the root, as its first component is "/".
Expected<fs::path> resolvedLocationFrom(const fs::path& resolvedFolder, const fs::path& relative) {
  return resolvedComponents(resolvedFolder, std::deque<fs::path>(relative.begin(), relative.end()),
                            resolvedFolder / relative);
}

// A path or folder that cannot be resolved gives false, the same answer as one that lies outside.
bool leadsInside(const fs::path& path, const fs::path& folder) {
  Expected<fs::path> location = resolvedLocation(path);
  Expected<fs::path> root = resolvedLocation(folder);
  return location && root && liesStrictlyInside(*location, *root);
}

bool leadsInsideResolvedFolder(const fs::path& relative, const fs::path& resolvedFolder) {
  Expected<fs::path> location = resolvedLocationFrom(resolvedFolder, relative);
  return location && liesStrictlyInside(*location, resolvedFolder);
}

}  // namespace tessivane
