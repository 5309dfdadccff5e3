// FragmentSpectrumCandidates - which fragment spectra of a run may belong to a peptide
// identification: those whose values lie within tolerance windows around the identification's
// values, attribute by attribute ("elutionTime" against "time", "mzValue" against the precursor
// m/z).
//
// The fragment spectra of a pass are read once into a table sorted by the first attribute, so that
// each identification finds its candidates by two bisections and tests only those against the
// further attributes. Tables and windows are plain values: read them from any thread.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "platform/store/ManagedObjectID.h"

namespace tessivane {

class FragmentSpectrum;
class ManagedObjectContext;
class PeptideID;

// The window width x symmetryFactor below a value and width x (1 - symmetryFactor) above it, both
// ends included. A symmetry factor not in (0, 1] counts as 0.5.
struct CorrelationToleranceInterval {
  double width = 0.0;
  double symmetryFactor = 0.5;

  double effectiveSymmetryFactor() const;
  double lowerEnd(double value) const { return value - width * effectiveSymmetryFactor(); }
  double upperEnd(double value) const { return value + width * (1.0 - effectiveSymmetryFactor()); }
  bool contains(double center, double value) const { return value >= lowerEnd(center) && value <= upperEnd(center); }
};

// The attributes compared, index by index, with one tolerance each.
struct CorrelationAttributes {
  std::vector<std::string> peptideAttributes;
  std::vector<std::string> fragmentSpectrumAttributes;
  std::vector<CorrelationToleranceInterval> tolerances;

  // At least one attribute, and as many spectrum attributes and tolerances as peptide attributes.
  bool isComplete() const;
};

// The value of an identification attribute ("elutionTime", "mzValue") in single precision, as the
// search engine reported it; nullopt when missing, no number or another key.
std::optional<float> peptideCorrelationValue(const PeptideID& identification, const std::string& attribute);
// The value of a fragment spectrum attribute: "time", or "precursorMZ", the m/z of its one
// precursor selection (0 for none or several); 0 when missing or for another key.
double fragmentSpectrumCorrelationValue(const FragmentSpectrum& spectrum, const std::string& attribute);

// The fragment spectra of one pass, in ascending order of the first attribute, with the values of
// every attribute read once. Spectra whose first attribute is the precursor m/z are ordered by
// their smallest precursor m/z; those without exactly one selection (value 0) cannot lie in a
// window around an identification's m/z and are left out, so that the values stay ascending.
class FragmentSpectrumCandidateTable {
public:
  // Reads the spectra of ids (in context, on its queue) in the order of ids; missing ones are left
  // out. sortByFirstAttribute sorts them as above (ids already sorted by time need not be).
  static FragmentSpectrumCandidateTable read(ManagedObjectContext& context, const std::vector<ManagedObjectID>& ids,
                                             const std::vector<std::string>& attributes, bool sortByFirstAttribute);

  std::size_t size() const { return ids_.size(); }
  const ManagedObjectID& idAt(std::size_t index) const { return ids_[index]; }
  // The positions of the spectra matching the identification's values on every attribute; empty
  // when the identification lacks one of them.
  std::vector<std::size_t> candidatesFor(const std::vector<std::optional<float>>& peptideValues,
                                         const std::vector<CorrelationToleranceInterval>& tolerances) const;

private:
  std::vector<ManagedObjectID> ids_;
  std::vector<std::vector<double>> values_;  // [attribute][spectrum]; values_[0] ascending
};

}  // namespace tessivane
