// ProteinQuantityGraph - what a protein answers a data graph pane that shows its quantities: the
// kind of its discrete x axis ("Chromatogram": the chromatograms' numbers; "MolecularReference":
// the reference ions' mass shifts in Da), the series, and a legend that names the chromatogram
// behind each number.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "stored/groups/GroupDisplayServices.h"

namespace tessivane {

struct ProteinQuantityGraph {
  static constexpr std::string_view chromatogramAxis = "Chromatogram";
  static constexpr std::string_view molecularReferenceAxis = "MolecularReference";

  std::string typeOfXAxis{};
  std::vector<GraphSeries> dataGraphObjects{};  // never empty
  std::string legend{};
};

}  // namespace tessivane
