// FragmentSpectrumCandidates - the fragment spectra within tolerance of an identification.
#include "operations/FragmentSpectrumCandidates.h"

#include <algorithm>
#include <cmath>
#include <numeric>

#include "platform/store/ManagedObjectContext.h"
#include "stored/FragmentSpectrum.h"
#include "stored/PeptideID.h"
#include "stored/PrecursorSelection.h"
#include "stored/extraction/ExistingObject.h"

namespace tessivane {
namespace {

// Finds the fragment spectra that fit an identification by bisection in a table held column by
// column. read resolves the IDs, extracts the attribute values and brings the rows into order;
// candidatesFor then cuts a range out of the first column and thins it with the others. The
// bisection relies on the first column ascending, which read ensures by sorting or takes over from
// the caller's order of ids. Attributes, peptide values and tolerances are matched by index alone,
// so they must be listed in the same order.
constexpr std::string_view precursorMZAttribute = "precursorMZ";

// A selection without m/z counts as 0 and so becomes the smallest; found lets the first value
// replace the initial 0.
double smallestPrecursorMZ(const FragmentSpectrum& spectrum) {
  double smallest = 0.0;
  bool found = false;
  for (const PrecursorSelection* selection : spectrum.precursorSelections()) {
    const double mz = selection->mz().value_or(0.0);
    if (!found || mz < smallest) smallest = mz;
    found = true;
  }
  return smallest;
}

}  // namespace

// With width 10 around 100, a factor of 0.3 gives the window 97 to 107; a factor of 0 falls back
// to 0.5 and gives 95 to 105. NaN fails both comparisons and falls back too.
double CorrelationToleranceInterval::effectiveSymmetryFactor() const {
  return symmetryFactor > 0.0 && symmetryFactor <= 1.0 ? symmetryFactor : 0.5;
}

bool CorrelationAttributes::isComplete() const {
  return !peptideAttributes.empty() && fragmentSpectrumAttributes.size() == peptideAttributes.size() &&
         tolerances.size() == peptideAttributes.size();
}

std::optional<float> peptideCorrelationValue(const PeptideID& identification, const std::string& attribute) {
  std::optional<double> value;
  if (attribute == PeptideID::Keys::elutionTime)
    value = identification.elutionTime();
  else if (attribute == PeptideID::Keys::mzValue)
    value = identification.mzValue();
  // NaN must not pass: as the first value it would make every comparison of the bisection false,
  // and the window would span the whole table.
  if (!value || std::isnan(*value)) return std::nullopt;
  return static_cast<float>(*value);
}

double fragmentSpectrumCorrelationValue(const FragmentSpectrum& spectrum, const std::string& attribute) {
  if (attribute == precursorMZAttribute) {
    const std::vector<PrecursorSelection*> selections = spectrum.precursorSelections();
    return selections.size() == 1 ? selections.front()->mz().value_or(0.0) : 0.0;
  }
  if (attribute == FragmentSpectrum::Keys::time) return spectrum.time().value_or(0.0);
  return 0.0;
}

FragmentSpectrumCandidateTable FragmentSpectrumCandidateTable::read(ManagedObjectContext& context,
                                                                    const std::vector<ManagedObjectID>& ids,
                                                                    const std::vector<std::string>& attributes,
                                                                    bool sortByFirstAttribute) {
  FragmentSpectrumCandidateTable table;
  if (attributes.empty()) return table;
  struct Row {
    ManagedObjectID id;
    double order;
    std::vector<double> values;
  };
  std::vector<Row> rows;
  rows.reserve(ids.size());
  const bool byPrecursor = attributes.front() == precursorMZAttribute;
  for (const ManagedObjectID& id : ids) {
    auto* spectrum = existingObject<FragmentSpectrum>(context, id);
    // Spectra skipped here or below shift the later ones, so a position in the table is not a
    // position in ids; translate it with idAt.
    if (spectrum == nullptr) continue;
    Row row{id, 0.0, {}};
    for (const std::string& attribute : attributes)
      row.values.push_back(fragmentSpectrumCorrelationValue(*spectrum, attribute));
    // This applies to the first attribute only. As a further attribute, a precursor m/z of 0 stays
    // in the table and is left to the tolerance test.
    if (byPrecursor && row.values.front() == 0.0) continue;  // no single precursor: never in a window
    row.order = byPrecursor ? smallestPrecursorMZ(*spectrum) : row.values.front();
    rows.push_back(std::move(row));
  }
  // Stable, so spectra with equal keys keep the order of ids. Without sorting, ids must already
  // ascend by the first attribute.
  if (sortByFirstAttribute)
    std::ranges::stable_sort(rows, [](const Row& a, const Row& b) { return a.order < b.order; });
  table.values_.assign(attributes.size(), {});
  for (Row& row : rows) {
    table.ids_.push_back(row.id);
    for (std::size_t a = 0; a < attributes.size(); ++a) table.values_[a].push_back(row.values[a]);
  }
  return table;
}

std::vector<std::size_t> FragmentSpectrumCandidateTable::candidatesFor(
    const std::vector<std::optional<float>>& peptideValues,
    const std::vector<CorrelationToleranceInterval>& tolerances) const {
  // An empty values_ means that read got no attributes; first and front below need at least one.
  if (values_.empty() || peptideValues.size() != values_.size() || tolerances.size() != values_.size()) return {};
  for (const std::optional<float>& value : peptideValues)
    if (!value) return {};
  const std::vector<double>& first = values_.front();
  const double center = *peptideValues.front();
  const auto begin = std::ranges::lower_bound(first, tolerances.front().lowerEnd(center));
  // For values 10, 12, 12, 15 and a window of 12 to 14, begin is at 1 and end at 3, which gives
  // positions 1 and 2.
  const auto end = std::ranges::upper_bound(begin, first.end(), tolerances.front().upperEnd(center));
  std::vector<std::size_t> candidates(static_cast<std::size_t>(end - begin));
  std::iota(candidates.begin(), candidates.end(), static_cast<std::size_t>(begin - first.begin()));
  for (std::size_t a = 1; a < values_.size() && !candidates.empty(); ++a) {
    const double attributeCenter = *peptideValues[a];
    std::erase_if(candidates,
                  [&](std::size_t index) { return !tolerances[a].contains(attributeCenter, values_[a][index]); });
  }
  return candidates;
}

}  // namespace tessivane
