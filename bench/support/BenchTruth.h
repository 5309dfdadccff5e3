// BenchTruth - the truth file that ../shared/tools/gen_lcms.py writes beside a synthetic run: one
// tab-separated line per scan ("scan rt_s precursor_mz charge peptide protein") after a header.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace tessivane::bench {

// One fragment scan of the truth with its peptide.
struct TruthScan {
  std::int64_t scan = 0;
  double seconds = 0.0;
  double precursorMZ = 0.0;
  std::int32_t charge = 0;
  std::string peptide;
};

// The scans of the truth file that carry a peptide and a charge, in file order.
std::vector<TruthScan> readTruthScans(const std::filesystem::path& path);

}  // namespace tessivane::bench
