// AlignmentTraceMatching - the anchors of one chromatogram against a reference fingerprint.
#include "operations/AlignmentTraceMatching.h"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "numerics/Correlation.h"
#include "operations/LogCategory.h"
#include "platform/core/Log.h"
#include "platform/store/ManagedObjectContext.h"
#include "stored/Chromatogram.h"
#include "stored/PeptideID.h"
#include "stored/extraction/ExistingObject.h"
#include "operations/AlignmentTraceTable.h"

namespace tessivane {
namespace {

// A data set with what its search needs: its peptide (null for a base peak) and its m/z.
struct MatchedDataSet {
  // Points into the list given to matchedDataSets, which must stay alive and unchanged, and must
  // not be sorted again, while this entry is in use.
  const AlignmentReferenceDataSet* dataSet = nullptr;
  PeptideID* peptide = nullptr;
  double mz = 0.0;
};

// The data sets in ascending time; a peptide that no longer exists leaves a skipped entry (none).
std::vector<std::optional<MatchedDataSet>> matchedDataSets(Chromatogram& reference,
                                                           const std::vector<AlignmentReferenceDataSet>& dataSets) {
  // The first data set decides for the whole list, so the list must not be empty and must hold one
  // kind only.
  const bool ofPeptides = dataSets.front().peptideIDID.has_value();
  ManagedObjectContext* context = reference.managedObjectContext();
  std::vector<std::optional<MatchedDataSet>> matched;
  for (const AlignmentReferenceDataSet& dataSet : dataSets) {
    if (!ofPeptides) {
      const double mz = dataSet.chromatographicDataPoint ? dataSet.chromatographicDataPoint->xValue() : 0.0;
      matched.push_back(MatchedDataSet{&dataSet, nullptr, mz});
      continue;
    }
    PeptideID* peptide = context != nullptr ? existingObject<PeptideID>(*context, dataSet.peptideIDID) : nullptr;
    if (peptide == nullptr) {
      // The empty entry keeps later data sets at their positions, which select both the trace in
      // the table and its half-width.
      matched.push_back(std::nullopt);
      continue;
    }
    matched.push_back(MatchedDataSet{&dataSet, peptide, peptide->mz().value_or(0.0)});
  }
  return matched;
}

}  // namespace

void AlignmentDrift::addShift(double shift) {
  // The size is taken before the new shift goes in, so that half of it is the middle index. While
  // the list is still filling, an even count takes the lower middle: shifts 2 then 4 give 2, and a
  // third shift of 3 gives 3. A median keeps one false match from pulling the search window away.
  const std::size_t before = recent_.size();
  if (recent_.size() == alignmentRecentShifts) recent_.pop_front();
  recent_.push_back(shift);
  std::vector<double> sorted(recent_.begin(), recent_.end());
  std::ranges::sort(sorted);
  shift_ = sorted[std::min(before / 2, sorted.size() - 1)];
}

std::optional<double> alignmentLagOfTraces(const XYValues& referenceTrace, const XYValues& trace) {
  Expected<XYValues> profile = correlateData(referenceTrace, trace, alignmentRelativeXShift);
  // The length check protects the lookup below, which uses the position of the best correlation as
  // an index into the lags.
  if (!profile || profile->yValues.empty() || profile->xValues.size() < profile->yValues.size()) return std::nullopt;
  const auto best = std::ranges::max_element(profile->yValues);  // the first of equal maxima
  // A profile without any positive value has matched nothing: its first entry is no lag.
  if (!(*best > 0)) return std::nullopt;
  return profile->xValues[static_cast<std::size_t>(best - profile->yValues.begin())];
}

std::optional<std::vector<AlignmentAnchor>> alignChromatogramToReference(
    Chromatogram& chromatogram, Chromatogram& reference, std::vector<AlignmentReferenceDataSet> dataSets,
    const AlignmentProgress& progress) {
  // No value means there was nothing to search for; an empty list means the search ran or was
  // tried and gave no anchors.
  if (dataSets.empty()) return std::nullopt;
  // Sorting must come before matchedDataSets, whose entries point into this list. The drift also
  // needs ascending time, since each match guides the search for the next.
  std::ranges::stable_sort(dataSets, {}, &AlignmentReferenceDataSet::time);
  const std::vector<std::optional<MatchedDataSet>> matched = matchedDataSets(reference, dataSets);
  std::vector<AlignmentAnchor> anchors;

  // The reference matches itself without any shift, so its anchors are written directly, with no
  // spectra read or traces correlated.
  if (&chromatogram == &reference) {
    for (const std::optional<MatchedDataSet>& entry : matched)
      if (entry) anchors.push_back({entry->mz, entry->dataSet->time, entry->mz, entry->dataSet->time});
    if (progress) progress(static_cast<double>(dataSets.size()));
    return anchors;
  }

  std::vector<std::optional<MzRangeList>> ranges;
  // Skipped entries get an empty range list, so that the table's positions stay equal to those of
  // the matched list.
  for (const std::optional<MatchedDataSet>& entry : matched) {
    if (!entry)
      ranges.emplace_back();
    else if (entry->peptide != nullptr)
      ranges.push_back(alignmentPeptideRanges(chromatogram, *entry->peptide));
    else
      ranges.push_back(alignmentBasePeakRanges(chromatogram, entry->mz));
  }
  Expected<AlignmentTraceTable> table = AlignmentTraceTable::read(chromatogram, ranges);
  if (!table) {
    logError(operationsLogCategory,
             fmt::format("A chromatogram to align could not be read. Reason: {}", table.error().description()));
    // Reports in one go the steps the loop below would have made, which passes over skipped
    // entries without a step.
    if (progress) progress(static_cast<double>(std::ranges::count_if(matched, [](const auto& e) { return e.has_value(); })));
    return anchors;
  }

  AlignmentDrift drift;
  for (std::size_t position = 0; position < matched.size(); ++position) {
    const std::optional<MatchedDataSet>& entry = matched[position];
    if (!entry) continue;
    const double time = entry->dataSet->time;
    // The search is centred where recent matches suggest: reference time 50 with a drift of 3 is
    // searched around 53, from 43 to 63 at half-width 10. Until the first match the drift has
    // nothing to go on.
    const double centre = time + drift.shift();
    const double halfWidth = alignmentTraceHalfWidthAt(position);
    const double from = std::max(0.0, centre - halfWidth);
    const double to = centre + halfWidth;
    const std::optional<XYValues> trace = table->trace(position, from, to, alignmentSamplingSteps);
    if (trace) {
      if (const std::optional<double> lag = alignmentLagOfTraces(entry->dataSet->chromatographicData, *trace)) {
        // The lag counts against the direction of the shift, so it is subtracted: a lag of −2 at
        // reference time 50 puts the anchor at 52 and adds a shift of +2, which moves later
        // windows to later times. An item without a trace or a lag leaves the drift as it was.
        anchors.push_back({entry->mz, time - *lag, entry->mz, time});
        drift.addShift(-*lag);
      }
    }
    if (progress) progress(1);
  }
  return anchors;
}

}  // namespace tessivane
