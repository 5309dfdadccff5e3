// ProteinMassMarks - where the projected protein masses of a spectrum pane show: for a neutral mass
// M, a mark at the m/z M/z + proton mass of every charge z whose m/z lies in the shown x range, and
// the label of each mass ("Protein mass: M ± s Da").
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace tessivane {

class NumberFormatter;

struct ProteinMassMark {
  std::size_t massIndex = 0;  // which of the projected masses
  int charge = 0;
  double mz = 0.0;
  friend bool operator==(const ProteinMassMark&, const ProteinMassMark&) = default;
};

struct ProjectedMass {
  double mass = 0.0;
  double standardDeviation = 0.0;
};

// Charges beyond this are not marked: their m/z crowd towards the proton mass, where no protein ion
// of a real spectrum lies.
constexpr int highestMarkedCharge = 200;

// The marks of the masses above 0 whose m/z lie in [fromX, toX), in order of mass, then charge.
std::vector<ProteinMassMark> proteinMassMarks(const std::vector<ProjectedMass>& masses, double fromX, double toX);

// "Protein mass: " + mass + (" ± " + deviation when it is above 0) + " Da".
std::string proteinMassLabel(const ProjectedMass& mass, const NumberFormatter& formatter);

}  // namespace tessivane
