// AlignmentTraceTable - many extracted-ion traces of a run from one walk over its spectra.
#include "operations/AlignmentTraceTable.h"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "platform/store/ManagedObjectContext.h"
#include "stored/Chromatogram.h"
#include "stored/Spectrum.h"
#include "stored/runs/ChromatogramTimeLookups.h"
#include "stored/runs/SerialLinkWalk.h"
#include "stored/runs/SpectrumTimeIndex.h"

namespace tessivane {

// Walks a run's spectra once and keeps their start times beside one column of values per range
// list, so that an index means the same spectrum in the times and in the columns. read() fills the
// table; trace() then cuts a time window out of it by binary search, without going back to the
// store. A list that is missing or has no ranges gets no column, and trace() answers none for it.
Expected<AlignmentTraceTable> AlignmentTraceTable::read(Chromatogram& run,
                                                        const std::vector<std::optional<MzRangeList>>& rangeLists) {
  AlignmentTraceTable table;
  table.values_.resize(rangeLists.size());
  for (std::size_t list = 0; list < rangeLists.size(); ++list)
    if (rangeLists[list] && !rangeLists[list]->empty()) table.values_[list].emplace();
  ManagedObjectContext* context = run.managedObjectContext();
  if (context == nullptr) return table;
  // The error count is noted before the walk so that the check after it sees only read errors that
  // came since, not older ones of the same context.
  const std::uint64_t readErrors = context->readErrorCount();
  // Each spectrum is released after its visit, which drops its decoded points.
  walkSerialLinks({.from = firstSpectrum(run), .limit = spectrumIndex(run)->size(), .releasesSpectra = true},
                  [&](Spectrum& spectrum) {
                    table.startTimes_.push_back(spectrum.startX2().value_or(0.0));
                    for (std::size_t list = 0; list < rangeLists.size(); ++list)
                      if (table.values_[list])
                        table.values_[list]->push_back(spectrumRangeValue(spectrum, *rangeLists[list]).value);
                    return true;
                  });
  if (std::optional<Error> error = context->readErrorSince(readErrors))
    return unexpected(error->withContext(fmt::format("the traces of \"{}\"", run.chromatogramName().value_or(""))));
  return table;
}

std::optional<XYValues> AlignmentTraceTable::trace(std::size_t list, double t1, double t2, std::uint64_t steps) const {
  if (list >= values_.size() || !values_[list] || std::isnan(t1) || std::isnan(t2)) return std::nullopt;
  const std::vector<double>& values = *values_[list];
  // Both bounds are inclusive: with start times 1, 2, 3, 4 the window from 3 to 2 is turned round
  // and gives the spectra at 2 and 3; with steps 2 it gives the one at 2.
  const auto first = std::ranges::lower_bound(startTimes_, std::min(t1, t2));
  const auto end = std::ranges::upper_bound(startTimes_, std::max(t1, t2));
  const std::uint64_t step = std::max<std::uint64_t>(steps, 1);
  XYValues trace;
  const auto from = static_cast<std::size_t>(first - startTimes_.begin());
  const auto to = static_cast<std::size_t>(end - startTimes_.begin());
  for (std::size_t index = from; index < to; index += step) {
    trace.xValues.push_back(startTimes_[index]);
    trace.yValues.push_back(values[index]);
  }
  return trace;
}

}  // namespace tessivane
