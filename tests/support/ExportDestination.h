// ExportDestination - what the export tests plant at a destination and look for afterwards: a file
// the export would replace, a link to another file, and the temporary files an export leaves.
#pragma once

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace tessivane::testing {

inline std::string destinationText(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Names in folder other than those of finished files: what a write left behind.
inline std::size_t temporaryFilesIn(const std::filesystem::path& folder) {
  std::size_t count = 0;
  for (const auto& entry : std::filesystem::directory_iterator(folder))
    if (entry.path().filename().string().find(".tmp-") != std::string::npos) ++count;
  return count;
}

// A link at destination to a file of its own that holds "victim"; answers that file.
inline std::filesystem::path plantLinkAt(const std::filesystem::path& destination) {
  const std::filesystem::path victim = destination.parent_path() / ("victim of " + destination.filename().string());
  std::ofstream(victim) << "victim";
  std::filesystem::create_symlink(victim, destination);
  return victim;
}

}  // namespace tessivane::testing
