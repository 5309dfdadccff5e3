// AlignmentFingerprint - the reference traces of a retention-time alignment.
#include "operations/AlignmentFingerprint.h"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "foundations/ErrorDomains.h"
#include "foundations/ErrorSupport.h"
#include "numerics/spectrum/SpectrumModel.h"
#include "operations/LogCategory.h"
#include "platform/core/Log.h"
#include "platform/core/ResultIntent.h"
#include "platform/store/ManagedObjectContext.h"
#include "stored/Chromatogram.h"
#include "stored/DatabaseSearchResult.h"
#include "stored/PeptideID.h"
#include "stored/Spectrum.h"
#include "stored/extraction/ChromatogramExtraction.h"
#include "stored/extraction/ChromatogramWindowQueries.h"
#include "stored/identifications/PeptideMassConstants.h"
#include "stored/runs/ChromatogramSerialSpectra.h"
#include "stored/runs/ChromatogramTimeLookups.h"
#include "stored/runs/SerialLinkWalk.h"
#include "stored/runs/SpectrumTimeIndex.h"
#include "stored/spectra/SpectrumSinglePointQueries.h"
#include "operations/AlignmentTraceTable.h"

namespace tessivane {
namespace {

// The run's time span is cut into equal windows, but none is narrower than 1. A run from 0 to 60
// gets windows of 3; one from 0 to 10 gets windows of 1, and since callers cap each window's end
// at the last time, the windows after the tenth add nothing.
double fingerprintWindowWidth(double firstTime, double lastTime) {
  return std::max(1.0, (lastTime - firstTime) / static_cast<double>(alignmentFingerprintWindows));
}

// Drops what the run and the given spectra hold in memory (points read, cached models); objects
// with unsaved changes keep them.
void refreshFingerprintObjects(Chromatogram& run, const std::vector<Spectrum*>& spectra = {}) {
  ManagedObjectContext* context = run.managedObjectContext();
  if (context == nullptr) return;
  for (Spectrum* spectrum : spectra)
    if (!spectrum->hasChanges()) ignoreResult(context->refreshObject(spectrum), "only memory is at stake");
  if (!run.hasChanges())
    ignoreResult(context->refreshObject(&run), "a refresh only frees memory: the object is read as it is otherwise");
}

double startTimeOf(const Spectrum& spectrum) { return spectrum.startX2().value_or(0.0); }

// The m/z a peptide's precursor is measured at: from its calculated mass and charge, else its m/z.
double precursorMzOfPeptide(const PeptideID& peptide) {
  const double mass = peptide.calculatedMass().value_or(0.0);
  const std::int32_t charge = peptide.charge().value_or(0);
  // Mass and charge are used only when both are positive: mass 1000 with charge 2 gives 500 plus
  // the proton mass. Otherwise the stored m/z is used, or 0 when that is missing too.
  if (mass > 0 && charge > 0) {
    const double mz = mass / charge + peptideProtonMass;
    if (mz != 0) return mz;
  }
  return peptide.mz().value_or(0.0);
}

Interval fallbackMzRange(double mz) { return {mz - alignmentFallbackMzBelow, alignmentFallbackMzWidth}; }

double precursorIntensityOfPeptide(Chromatogram& reference, const PeptideID& peptide) {
  const double mz = precursorMzOfPeptide(peptide);
  std::optional<Interval> extent;
  if (std::shared_ptr<const SpectrumModel> model = reference.spectrumModel()) extent = model->peakExtensionWithMaximumAtX(mz);
  // Without a model, or when the model finds no peak, a fixed range is taken: m/z 500 gives 499.95
  // to 500.05.
  const Interval range = extent.value_or(fallbackMzRange(mz));
  // The intensity is read over one stretch that starts at the peptide's retention time and lasts
  // deltaTimeMin; when that value is missing the stretch has no length.
  const double time = peptide.retentionTime();
  return yMaxFromXToXBetweenTimeAndTime(reference, range.location, range.location + range.length, time,
                                        time + reference.deltaTimeMin().value_or(0.0));
}

// The most intense point of the spectrum, with the spectrum's time; none for an empty spectrum.
std::optional<ChromatographicDataPoint> basePeakOfSpectrum(const Spectrum& spectrum) {
  const std::vector<XYPoint> extrema =
      yExtremaBetweenXAndX(spectrum, spectrum.startX().value_or(0.0), spectrum.endX().value_or(0.0));
  // The entry at index 1 is taken as the maximum, so a result with fewer than two entries has no
  // base peak to give.
  if (extrema.size() < 2) return std::nullopt;
  return ChromatographicDataPoint(extrema[1].x, extrema[1].y, startTimeOf(spectrum));
}

// The reference's traces for the range lists; none (logged) when the reference cannot be read.
std::optional<AlignmentTraceTable> fingerprintTraceTable(Chromatogram& reference,
                                                         const std::vector<std::optional<MzRangeList>>& ranges) {
  Expected<AlignmentTraceTable> table = AlignmentTraceTable::read(reference, ranges);
  if (table) return std::move(*table);
  logError(operationsLogCategory,
           fmt::format("The reference chromatogram could not be read. Reason: {}", table.error().description()));
  return std::nullopt;
}

// The position counter of the fingerprint walks: counts from 1 and passes over the multiples of
// ten, at each of which the reference drops what it holds in memory.
class FingerprintCounter {
public:
  explicit FingerprintCounter(Chromatogram& reference) : reference_(reference) {}
  // The counter value of the next item.
  int next() {
    // At 10 the memory is dropped and the value moves on to 11 before it is returned, so callers
    // see 1 to 9, then 11 to 19, then 21. The call both counts and frees memory, so it belongs
    // exactly once in each pass of a walk.
    if (value_ % 10 == 0) {
      refreshFingerprintObjects(reference_);
      ++value_;
    }
    return value_++;
  }

private:
  Chromatogram& reference_;
  int value_ = 1;
};

// Counters 1 to 5 are the first five items, because the first skipped value is 10. This matches
// positions 0 to 4 in alignmentTraceHalfWidthAt; the two limits must change together, or the
// reference and the searched traces get different widths.
double halfWidthForCounter(int counter) {
  return counter < 6 ? alignmentEarlyTraceHalfWidth : alignmentTraceHalfWidth;
}

}  // namespace

double alignmentTraceHalfWidthAt(std::size_t position) {
  return position < 5 ? alignmentEarlyTraceHalfWidth : alignmentTraceHalfWidth;
}

std::pair<double, std::int64_t> alignmentPeptideMassAndCharge(const PeptideID& peptide) {
  const double mz = peptide.mz().value_or(0.0);
  std::int64_t charge = peptide.charge().value_or(0);
  double mass = peptide.calculatedMass().value_or(0.0);
  // A missing mass is rebuilt from the charge as stored, before the charge is corrected below; a
  // missing charge therefore leaves the mass at 0.
  if (mass == 0) mass = static_cast<double>(charge) * (mz - peptideProtonMass);
  if (charge < 2) {
    // A mass of 1000 and an m/z that is 500 above the proton mass give charge 2. If m/z equals the
    // proton mass, the quotient is infinite or not-a-number, and the charge becomes 0 because such
    // a value cannot be converted to an integer.
    const double derived = std::round(mass / (mz - peptideProtonMass));
    charge = std::isfinite(derived) ? static_cast<std::int64_t>(derived) : 0;
  }
  return {mass, charge};
}

std::optional<MzRangeList> alignmentPeptideRanges(Chromatogram& run, const PeptideID& peptide) {
  const auto [mass, charge] = alignmentPeptideMassAndCharge(peptide);
  return peptideRangeListForMassChargeState(run, mass, charge);
}

MzRangeList alignmentBasePeakRanges(Chromatogram& run, double mz) {
  std::optional<Interval> extent;
  if (std::shared_ptr<const SpectrumModel> model = run.spectrumModel())
    extent = model->peakExtensionWithMaximumAtX(mz, alignmentBasePeakThreshold);
  // A base peak has no isotope pattern to follow, so its list holds a single range, and unlike a
  // peptide's list it is never absent.
  return {IsotopePeakExtension{extent.value_or(fallbackMzRange(mz)), 1.0}};
}

std::vector<PeptideID*> extractReferencePeptideIDs(Chromatogram& reference) {
  DatabaseSearchResult* result = reference.databaseSearchResult();
  if (result == nullptr) return {};
  std::vector<PeptideID*> peptides = result->peptideID();
  // Returning here, in the order of the search result, also guarantees that the first and last
  // peptides below are two different entries.
  if (peptides.size() <= 1) return peptides;
  std::vector<std::pair<double, PeptideID*>> byTime;
  for (PeptideID* peptide : peptides) byTime.emplace_back(peptide->retentionTime(), peptide);
  // The stable sort keeps peptides of equal retention time in the order of the search result, so
  // the choice is repeatable.
  std::ranges::stable_sort(byTime, {}, &std::pair<double, PeptideID*>::first);

  const double firstTime = byTime.front().first;
  const double lastTime = byTime.back().first;
  const double width = fingerprintWindowWidth(firstTime, lastTime);
  std::vector<PeptideID*> chosen{byTime.front().second};
  // The first and last peptides are added outside the windows, so the scan starts at 1 and stops
  // before the last entry; otherwise they could be chosen twice.
  std::size_t position = 1;
  for (int k = 1; k <= alignmentFingerprintWindows; ++k) {
    // For times 0 to 100 the width is 5 and the third window ends at 15. The end is exclusive, so
    // a peptide at 15 falls in the fourth window. The position carries over between windows, so
    // each peptide's intensity is measured at most once.
    const double windowEnd = std::min(lastTime, firstTime + k * width);
    std::vector<std::pair<double, PeptideID*>> window;  // (precursor intensity, peptide)
    for (; position + 1 < byTime.size() && byTime[position].first < windowEnd; ++position)
      window.emplace_back(precursorIntensityOfPeptide(reference, *byTime[position].second), byTime[position].second);
    // Highest intensity comes first, and equal intensities stay in time order. The chosen list is
    // therefore ordered by intensity within a window, not by time; referenceDataSetsForPeptideIDs
    // sorts it again.
    std::ranges::stable_sort(window, std::ranges::greater{}, &std::pair<double, PeptideID*>::first);
    for (std::size_t i = 0; i < window.size() && i < alignmentTracesPerWindow; ++i) chosen.push_back(window[i].second);
    // The intensities are already copied out as numbers, so the run can let go of what their
    // reading loaded before the next window.
    refreshFingerprintObjects(reference);
  }
  chosen.push_back(byTime.back().second);
  return chosen;
}

Expected<std::vector<ChromatographicDataPoint>> extractReferencePoints(Chromatogram& reference) {
  std::vector<Spectrum*> spectra;
  // The spectra are kept in link order, and everything below relies on that being ascending time:
  // the front and back give the time span, and the window scan never looks back.
  walkSerialLinks({.from = firstSpectrum(reference), .limit = spectrumIndex(reference)->size()}, [&](Spectrum& spectrum) {
    spectra.push_back(&spectrum);
    return true;
  });
  if (spectra.size() < 2)
    return unexpected(customErrorWithDomainCodeErrorMessage(std::string(tessivaneErrorDomain), tooFewSpectraErrorCode,
                                                            "The chromatogram contains to few spectra"));
  const double firstTime = startTimeOf(*spectra.front());
  const double lastTime = startTimeOf(*spectra.back());
  const double elutionStart = determineElutionStartPoint(reference);
  // This finds the first spectrum at or after the elution start. It may be the last one of the
  // run; then the windows stay empty and its base peak is the only point.
  const auto start = std::ranges::find_if(spectra, [&](Spectrum* s) { return startTimeOf(*s) >= elutionStart; });
  if (start == spectra.end())
    return unexpected(customErrorWithDomainCodeErrorMessage(
        std::string(tessivaneErrorDomain), elutionStartErrorCode,
        fmt::format("Error in the determination of the elution start point of a chromatogram. Time range: {:f} - "
                    "{:f}, elution start point: {:f}",
                    firstTime, lastTime, elutionStart)));

  std::vector<ChromatographicDataPoint> points;
  if (std::optional<ChromatographicDataPoint> point = basePeakOfSpectrum(**start)) points.push_back(*point);
  // The windows divide the whole run, not just the part after the elution start. In a run from 0
  // to 100 with elution starting at 12, the windows ending at 5 and 10 are empty and the third
  // covers only what follows the start spectrum up to 15.
  const double width = fingerprintWindowWidth(firstTime, lastTime);
  auto position = static_cast<std::size_t>(start - spectra.begin()) + 1;
  for (int k = 1; k <= alignmentFingerprintWindows; ++k) {
    const double windowEnd = std::min(lastTime, firstTime + k * width);
    std::vector<Spectrum*> window;
    // The last spectrum is left out of the windows and, unlike the last peptide in
    // extractReferencePeptideIDs, is not added afterwards.
    for (; position + 1 < spectra.size() && startTimeOf(*spectra[position]) < windowEnd; ++position)
      window.push_back(spectra[position]);
    // Spectra are ranked by their stored maximum, a missing one counting as 0, so points have to
    // be read only for the few that are chosen.
    std::ranges::stable_sort(window, std::ranges::greater{}, [](Spectrum* s) { return s->yMax().value_or(0.0); });
    // A chosen spectrum without a base peak still uses up one of the four places; no weaker
    // spectrum moves up.
    for (std::size_t i = 0; i < window.size() && i < alignmentTracesPerWindow; ++i)
      if (std::optional<ChromatographicDataPoint> point = basePeakOfSpectrum(*window[i])) points.push_back(*point);
    // This has to follow the base peak reads, which would otherwise load the points again. It
    // covers the whole window, chosen or not.
    refreshFingerprintObjects(reference, window);
  }
  return points;
}

std::vector<AlignmentReferenceDataSet> referenceDataSetsForPeptideIDs(Chromatogram& reference,
                                                                       std::vector<PeptideID*> peptides,
                                                                       const AlignmentProgress& progress) {
  // Time order decides which five items get the wide traces. The list is a copy, so the caller's
  // order is unchanged.
  std::ranges::stable_sort(peptides, {}, [](PeptideID* peptide) { return peptide->retentionTime(); });
  std::vector<std::optional<MzRangeList>> ranges;
  // A peptide without ranges still adds an empty entry: trace i of the table must belong to
  // peptide i.
  for (PeptideID* peptide : peptides) ranges.push_back(alignmentPeptideRanges(reference, *peptide));
  const std::optional<AlignmentTraceTable> table = fingerprintTraceTable(reference, ranges);
  std::vector<AlignmentReferenceDataSet> dataSets;
  FingerprintCounter counter(reference);
  for (std::size_t i = 0; i < peptides.size(); ++i) {
    // The counter advances before it is known whether a trace exists, so a peptide without one
    // still counts towards the first five.
    const double halfWidth = halfWidthForCounter(counter.next());
    const double time = peptides[i]->retentionTime();
    // The start is held at 0: a peptide at time 8 with half-width 20 is read from 0 to 28. When
    // the table could not be read, the loop still runs so that progress gets its full number of
    // steps.
    std::optional<XYValues> trace =
        table ? table->trace(i, std::max(0.0, time - halfWidth), time + halfWidth, alignmentSamplingSteps) : std::nullopt;
    if (trace) dataSets.push_back({peptides[i]->objectID(), std::nullopt, std::move(*trace), time});
    if (progress) progress(1);
  }
  return dataSets;
}

std::vector<AlignmentReferenceDataSet> referenceDataSetsForPoints(Chromatogram& reference,
                                                                  std::vector<ChromatographicDataPoint> points,
                                                                  const AlignmentProgress& progress) {
  // Points arrive grouped by window and ordered by intensity within it, so they need sorting
  // before the ranges are built; the table's entries then follow the sorted order.
  std::ranges::stable_sort(points, [](const ChromatographicDataPoint& a, const ChromatographicDataPoint& b) {
    return a.compareTime(b) < 0;
  });
  std::vector<std::optional<MzRangeList>> ranges;
  for (const ChromatographicDataPoint& point : points) ranges.push_back(alignmentBasePeakRanges(reference, point.xValue()));
  const std::optional<AlignmentTraceTable> table = fingerprintTraceTable(reference, ranges);
  std::vector<AlignmentReferenceDataSet> dataSets;
  FingerprintCounter counter(reference);
  for (std::size_t i = 0; i < points.size(); ++i) {
    const double halfWidth = halfWidthForCounter(counter.next());
    const double time = points[i].timeValue();
    std::optional<XYValues> trace =
        table ? table->trace(i, std::max(0.0, time - halfWidth), time + halfWidth, alignmentSamplingSteps) : std::nullopt;
    // The peptide identifier stays empty here. matchedDataSets relies on this to tell a base peak
    // fingerprint from one of peptides, so the two kinds must not be mixed in one list.
    if (trace) dataSets.push_back({std::nullopt, points[i], std::move(*trace), time});
    if (progress) progress(1);
  }
  return dataSets;
}

}  // namespace tessivane
