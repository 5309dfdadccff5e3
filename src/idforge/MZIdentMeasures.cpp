// MZIdentMeasures - the measures of fragment arrays.
#include "idforge/MZIdentMeasures.h"

#include "idforge/MZIdentCvTerm.h"

namespace tessivane {
namespace {

// Sorts the arrays of fragment values into m/z, intensity or neither. recordCvParam notes what a
// document declares for each measure ID, and kindOf later answers from those notes, so the
// declarations have to be recorded before they are asked for.
MZIdentMeasures::Kind kindOfCvParam(std::string_view accession, std::string_view name) {
  if (MZIdentCvTerms::productIonMZ.isNamedBy(accession, name)) return MZIdentMeasures::Kind::mz;
  if (MZIdentCvTerms::productIonIntensity.isNamedBy(accession, name)) return MZIdentMeasures::Kind::intensity;
  return MZIdentMeasures::Kind::none;
}

}  // namespace

void MZIdentMeasures::recordCvParam(std::string_view measureID, std::string_view accession, std::string_view name) {
  auto [entry, inserted] = declared_.try_emplace(std::string(measureID), Kind::none);
  // The first recognised term decides; an unknown one leaves the entry open for the next cvParam.
  if (entry->second == Kind::none) entry->second = kindOfCvParam(accession, name);
}

MZIdentMeasures::Kind MZIdentMeasures::kindOf(std::string_view measureReference) const {
  // A declared measure is not guessed from its ID, even when its kind is none.
  if (auto found = declared_.find(measureReference); found != declared_.end()) return found->second;
  // Undeclared references go by their spelling, case included: "m_mz" gives mz, "M_MZ" none.
  if (measureReference.find("mz") != std::string_view::npos) return Kind::mz;
  if (measureReference.find("intensity") != std::string_view::npos) return Kind::intensity;
  return Kind::none;
}

}  // namespace tessivane
