// ChromatogramSerialSpectra - the serial links of a run's spectra (formerSpectrum / nextSpectrum),
// the measures taken along them (integrated ion count, duration, smallest time step, peak shapes)
// and the traces read along them.
//
// Used on the queue of the run's context.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "numerics/XYPoint.h"
#include "stored/spectra/SpectrumSinglePointQueries.h"

namespace tessivane {

class Chromatogram;
class DataLibrary;
class ProgressManager;
class Spectrum;
class SpectrumModel;
struct RunTraceSpectra;
struct SpectrumTimeIndex;

// Links the MS1 spectra in ascending start time (formerSpectrum / nextSpectrum) and sets
// integratedIonCount, numberOfSpectra and duration. importManager (may be null) gets the number of
// spectra as its maximum and an increment after every 50 spectra and for the remainder.
void generateSerialSpectrumRelationshipWithImportManager(Chromatogram& run, ProgressManager* importManager);
// The same links among the fragment spectra; sets nothing else.
void generateSerialFragmentSpectrumRelationshipWithImportManager(Chromatogram& run, ProgressManager* importManager);
// Sets deltaTimeMin: the smallest positive start time step along the linked MS1 spectra, 0.001
// when there is none.
void analyzeForDeltaTimeMin(Chromatogram& run);

// (start time, largest intensity) of each MS1 spectrum in time order; as many pairs as MS1 spectra.
std::vector<XYPoint> basePeakChromatogramData(Chromatogram& run);
// Characterises the MS1 peak shape from the two most intense spectra of each sixth of the linked
// run (of all its spectra when it has fewer than 6) and stores the changed model.
void analyzeSpectrumPeaks(Chromatogram& run);
// The same for the fragment spectra: the 10 most intense of the 1000 earliest.
void analyzeFragmentSpectrumPeaks(Chromatogram& run);
// The run's first limit fragment spectra by start time (ties by ascending ySum), loaded; none when
// the fetch fails (noted as the context's read error). A parallel import hands out keys in an order
// of its own, so samples are taken in time order to be the same for every import of a file.
std::vector<Spectrum*> earliestFragmentSpectra(Chromatogram& run, std::size_t limit);
// (start time, summed intensity between x1 and x2) of every steps-th MS1 spectrum from the one at
// the earlier time to the last one starting at or before the later time (bounds in either
// order; steps 0 counts as 1). When the links follow the run's time index the spectra are read by
// position from one shared fetch of their file values (RunTraceSpectra) and their files through
// StoredPointsCache, spectra the context holds loaded from themselves; otherwise along the links.
std::vector<XYPoint> chromatogramPointsFromXToXBetweenTimeAndTimeWithSamplingSteps(Chromatogram& run, double x1,
                                                                                   double x2, double t1, double t2,
                                                                                   std::uint64_t steps);
// The same traces, of every spectrum, for several m/z ranges at once, each spectrum read once: one
// trace for each range, in the order of the ranges.
std::vector<std::vector<XYPoint>> chromatogramTracesOfXRangesBetweenTimeAndTime(Chromatogram& run,
                                                                                std::span<const XBounds> ranges,
                                                                                double t1, double t2);
// An m/z range traced over a time window (bounds in either order), for
// chromatogramTracesOfXRangesInTimeWindows.
struct XRangeInTimeWindow {
  XBounds range;
  double t1;
  double t2;
};
// The traces of chromatogramPointsFromXToXBetweenTimeAndTimeWithSamplingSteps (steps 1) of several
// ranges, each over its own window: spectra read by position are read once for all the windows
// that cover them. One trace for each request, in their order.
std::vector<std::vector<XYPoint>> chromatogramTracesOfXRangesInTimeWindows(Chromatogram& run,
                                                                           std::span<const XRangeInTimeWindow> traces);
// What reading a run's MS1 spectra by position takes: the run's time index and its spectrum list as
// they agree (RunTraceSpectra), its spectrum model and the data library lent to its store. Values,
// usable in any context of the run's store: a reader of many traces of a run whose spectra stay as
// they are opens them once, so that saves of other objects in between cost no new fetch of the lists.
struct TraceSpectraByPosition {
  const DataLibrary* library = nullptr;
  std::shared_ptr<const SpectrumModel> model;
  std::shared_ptr<const SpectrumTimeIndex> index;
  std::shared_ptr<const RunTraceSpectra> spectra;
};
// None when the run's traces cannot be read by position; they are read along the links then.
std::optional<TraceSpectraByPosition> openTraceSpectraByPosition(Chromatogram& run);
// chromatogramTracesOfXRangesInTimeWindows on spectra opened before (none: as that function reads them).
std::vector<std::vector<XYPoint>> chromatogramTracesOfXRangesInTimeWindows(
    Chromatogram& run, std::span<const XRangeInTimeWindow> traces, const std::optional<TraceSpectraByPosition>& opened);
// The elution start time of the run's chromatographic peak model; 0 when it cannot be told.
double determineElutionStartPoint(Chromatogram& run);

}  // namespace tessivane
