// IdentificationPropertyRows - the rows of the property lists of the identification entities.
#include "stored/identifications/IdentificationPropertyRows.h"

#include "stored/runs/ProcessValueFormatters.h"

namespace tessivane {

// Prepares counts and names as text for property rows, formatting counts without fraction digits
// and sorting names after dropping empty ones.
std::string countText(std::int64_t count) {
  NumberFormatter formatter = currentXValueFormatter();
  formatter.setMaximumFractionDigits(0);
  return formatter.stringFromNumber(static_cast<double>(count));
}

std::vector<std::string> sortedNames(std::vector<std::string> names) {
  std::erase_if(names, [](const std::string& name) { return name.empty(); });
  // Comparison is by character code, so "Zeta" sorts before "alpha"; duplicates stay.
  std::ranges::sort(names);
  return names;
}

std::vector<std::string> chromatogramNamesOfGroup(const ChromatogramGroup& group) {
  std::vector<std::string> names;
  // A missing name becomes an empty string, which sortedNames removes.
  for (const Chromatogram* chromatogram : group.chromatograms())
    names.push_back(chromatogram->chromatogramName().value_or(std::string()));
  return sortedNames(std::move(names));
}

}  // namespace tessivane
