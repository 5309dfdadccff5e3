#include "tessivane/displays/spectrum/rules/ProteinMassMarks.h"

#include <cmath>

#include "numerics/chemistry/PeptideModel.h"
#include "platform/text/NumberFormatter.h"

namespace tessivane {

std::vector<ProteinMassMark> proteinMassMarks(const std::vector<ProjectedMass>& masses, double fromX, double toX) {
  std::vector<ProteinMassMark> marks;
  if (!(fromX < toX)) return marks;
  for (std::size_t index = 0; index < masses.size(); ++index) {
    const double mass = masses[index].mass;
    if (!(mass > 0.0) || !std::isfinite(mass)) continue;
    for (int charge = 1; charge <= highestMarkedCharge; ++charge) {
      const double mz = mass / charge + PeptideModel::protonMass;
      if (mz < fromX) break;  // m/z only falls as the charge grows
      if (mz < toX) marks.push_back(ProteinMassMark{.massIndex = index, .charge = charge, .mz = mz});
    }
  }
  return marks;
}

std::string proteinMassLabel(const ProjectedMass& mass, const NumberFormatter& formatter) {
  std::string label = "Protein mass: " + formatter.stringFromNumber(mass.mass);
  if (mass.standardDeviation > 0.0) label += " \u00b1 " + formatter.stringFromNumber(mass.standardDeviation);
  return label + " Da";
}

}  // namespace tessivane
