// O18LabellingPercentage - the 18O labelling entry.
#include "tessivane/displays/groups/rules/O18LabellingPercentage.h"

#include <cmath>

namespace tessivane {

double o18PercentageOfDegree(std::optional<double> degree) { return degree.value_or(0.0) * 100.0; }

O18DegreeEntry o18DegreeOfEntry(std::optional<double> entered, double shownPercentage) {
  if (!entered) return {};
  // NaN passes both range comparisons, so only the finiteness test refuses it.
  if (!std::isfinite(*entered) || *entered < 0.0 || *entered > 100.0)
    return O18DegreeEntry{.refusal = std::string(o18PercentageRefusal)};
  // An unchanged entry leaves the degree empty, so the stored fraction is not rewritten with a
  // value rounded by the way through percent.
  if (*entered == shownPercentage) return O18DegreeEntry{.save = true};
  return O18DegreeEntry{.degree = *entered / 100.0, .save = true};
}

}  // namespace tessivane
