// ChromatogramIsotopeRatios - the measured isotope pattern of an ion around a time point of a run.
//
// Used on the queue of the run's context.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

namespace tessivane {

class Chromatogram;

// The isotope pattern of an ion whose first isotope lies at mz, at charge (below 1 counts as 1),
// summed over the spectrum at time and its two neighbours: the most intense isotope found in each
// isotope's m/z window, relative to the most intense of them (all 0.0 when none is found).
// Empty for an mz not above 0, no time, or a mass that expects no isotope.
std::vector<double> isotopeRatiosWithFirstIsotopeAtWithChargeStateAtTime(Chromatogram& run, double mz,
                                                                         std::int64_t charge,
                                                                         std::optional<double> time);

}  // namespace tessivane
