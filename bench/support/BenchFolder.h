// BenchFolder - fresh folders for the stores and files a benchmark makes, removed at exit.
#pragma once

#include <filesystem>
#include <string_view>

namespace tessivane::bench {

// A new folder under the system's temporary folder, named "<prefix>-XXXXXX" and removed with its
// contents when the process exits. A folder that cannot be made ends the benchmark.
std::filesystem::path makeBenchFolder(std::string_view prefix);

}  // namespace tessivane::bench
