// BenchTruth - the scans of a synthetic run's truth file.
#include "support/BenchTruth.h"

#include <fstream>
#include <sstream>

namespace tessivane::bench {

// Skips the header, splits each line at its tabs and keeps the rows that have both a charge and a
// peptide. A number that cannot be parsed throws from the std::sto functions.
std::vector<TruthScan> readTruthScans(const std::filesystem::path& path) {
  std::ifstream file(path);
  std::string line;
  std::getline(file, line);  // the header
  std::vector<TruthScan> scans;
  while (std::getline(file, line)) {
    std::vector<std::string> fields;
    std::stringstream row(line);
    for (std::string field; std::getline(row, field, '\t');) fields.push_back(field);
    // getline yields no field after a trailing tab, so the count is checked before indexing.
    if (fields.size() < 5 || fields[3].empty() || fields[4].empty()) continue;
    scans.push_back({std::stoll(fields[0]), std::stod(fields[1]), std::stod(fields[2]),
                     static_cast<std::int32_t>(std::stoi(fields[3])), fields[4]});
  }
  return scans;
}

}  // namespace tessivane::bench
