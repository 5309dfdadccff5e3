// FragmentSpectrumChoice - which acquired fragment spectrum a fragment spectrum pane opened from a
// map shows for a precursor and a time range: of the fragment spectra acquired in the range, else
// of those nearest to it in time, the one whose precursor m/z lies nearest to the precursor's.
#pragma once

#include <cstddef>
#include <optional>
#include <span>

namespace tessivane {

// Positions first to last (both included) of a run's fragment spectra.
struct FragmentSpectrumPositions {
  std::size_t first = 0;
  std::size_t last = 0;

  bool operator==(const FragmentSpectrumPositions&) const = default;
};

// The candidates when no fragment spectrum was acquired from earlier to later, over the times of all
// of them in ascending order: from the last one acquired at or before earlier (the first when all
// come later) to the last one at or before later; when that is the same spectrum, it alone, or its
// successor when that one lies strictly nearer to earlier. None without fragment spectra.
std::optional<FragmentSpectrumPositions> fragmentSpectraNearTimeRange(std::span<const double> ascendingTimes,
                                                                      double earlier, double later);

// The position of the candidate whose precursor m/z (none for a spectrum without precursor, which is
// passed over) lies nearest to mz; the first of equally near ones. None when no candidate has one.
std::optional<std::size_t> candidateWithNearestPrecursor(std::span<const std::optional<double>> precursorMzs, double mz);

}  // namespace tessivane
