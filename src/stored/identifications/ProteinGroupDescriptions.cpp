// ProteinGroup and Protein - the texts and property rows the library shows.
#include <fmt/format.h>

#include "stored/Protein.h"
#include "stored/ProteinGroup.h"
#include "stored/identifications/IdentificationPropertyRows.h"
#include "stored/runs/ProcessValueFormatters.h"

namespace tessivane {

// Reading the counts may bring the stored counts up to date, which is not a change of what the
// group describes; the descriptions are const for the lists that show any stored object.
namespace {
ProteinGroup& counted(const ProteinGroup& group) { return const_cast<ProteinGroup&>(group); }
}  // namespace

// Peptides alone are not described.
std::string ProteinGroup::objectDescription() const {
  const std::int64_t proteins = counted(*this).numberOfProteins();
  if (proteins <= 0) return std::string();
  std::string description = fmt::format("{} proteins", proteins);
  if (const std::int64_t peptides = counted(*this).numberOfPeptides(); peptides > 0)
    description += fmt::format(" with {} peptides", peptides);
  return description;
}

std::string ProteinGroup::shortObjectDescription() const {
  return fmt::format("({} - {})", counted(*this).numberOfProteins(), counted(*this).numberOfPeptides());
}

std::string ProteinGroup::contentName() {
  const std::string counts = fmt::format("({} proteins, {} peptides)", numberOfProteins(), numberOfPeptides());
  const std::string groupName = name().value_or(std::string());
  return groupName.empty() ? counts : groupName + " " + counts;
}

// The counts of the group's proteins are live, that of its peptides the stored one.
std::vector<PropertyDescriptor> ProteinGroup::propertiesDescription() {
  std::vector<PropertyDescriptor> rows;
  rows.push_back(editableIdentificationRow(*this, "Name: ", Keys::name,
                                           [](ProteinGroup& group) { return group.objectName(); }));
  rows.push_back(identificationRow(*this, "No. of Proteins: ", [](ProteinGroup& group) {
    return countText(static_cast<std::int64_t>(group.proteins().size()));
  }));
  rows.push_back(identificationRow(*this, "No. of Peptides: ",
                                   [](ProteinGroup& group) { return countText(group.numberOfPeptides()); }));
  rows.push_back(editableIdentificationRow(*this, "18O-Labelling:  ", Keys::o18LabellingDegree, [](ProteinGroup& group) {
    const std::optional<double> degree = group.o18LabellingDegree();
    return degree ? currentXValueFormatter().stringFromNumber(*degree) : std::string();
  }));
  appendChromatogramRow(*this, rows);
  appendChromatogramGroupRows(*this, rows);
  return rows;
}

std::string Protein::objectDescription() const { return fmt::format("{} peptides", numberOfPeptides()); }

}  // namespace tessivane
