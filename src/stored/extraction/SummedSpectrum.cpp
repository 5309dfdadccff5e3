// SummedSpectrum - the spectra of a time window added up on the m/z grid of their spectrum model.
#include "stored/extraction/SummedSpectrum.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "foundations/ErrorSupport.h"
#include "numerics/FloatLimits.h"
#include "numerics/spectrum/SpectrumModel.h"
#include "platform/core/Log.h"
#include "platform/core/ResultIntent.h"
#include "platform/store/ManagedObjectContext.h"
#include "stored/LogCategory.h"
#include "stored/SpectrumSingle.h"
#include "stored/extraction/SummingLimits.h"
#include "stored/spectra/SpectrumSingleDataFile.h"

namespace tessivane {
namespace {


// Adds up spectra in one array with a cell for each grid index, then turns the cells above zero
// into lists of m/z values and intensities. The array reaches from index 0 to that of the highest
// end of any spectrum, so its size follows the m/z range and not the number of points, and is
// checked against a limit before it is allocated. The extent starts reversed, so that the first
// real bounds replace it.
struct MzExtent {
  double lowest = largestFloat;
  double highest = 0.0;
};

// A missing bound falls back to the extent so far and changes nothing. Ranges of 100 to 900 and
// 150 to 1200 give 100 and 1200.
MzExtent mzExtentOf(std::span<SpectrumSingle* const> spectra) {
  MzExtent extent;
  for (const SpectrumSingle* spectrum : spectra) {
    extent.lowest = std::min(extent.lowest, spectrum->startX().value_or(extent.lowest));
    extent.highest = std::max(extent.highest, spectrum->endX().value_or(extent.highest));
  }
  return extent;
}

}  // namespace

// Only a grid over the limit is an error; no spectra, no model or no cell above zero give an empty
// optional.
Expected<std::optional<SummedSpectrum>> sumSpectraOnModelGrid(std::span<SpectrumSingle* const> spectra,
                                                              const SpectrumModel* model, ManagedObjectContext& context,
                                                              std::string_view namePrefix, double t1, double t2) {
  if (spectra.empty() || model == nullptr) return std::optional<SummedSpectrum>{};
  const MzExtent extent = mzExtentOf(spectra);
  const SpectrumSingle& first = *spectra.front();
  const double uncertainty = first.xUncertaintyAtX((first.startX().value_or(0.0) + first.endX().value_or(0.0)) / 2);
  const std::uint64_t gridEnd = model->indexForX(extent.highest);
  // Equality is refused too, since the array needs gridEnd + 1 cells.
  if (gridEnd >= maximumSummingCells)
    return std::unexpected(Error::limitExceeded(
        fmt::format("A summed spectrum up to m/z {} would span {} grid points, more than the {} allowed.",
                    extent.highest, gridEnd + 1, maximumSummingCells)));
  std::vector<double> sums(gridEnd + 1, 0.0);
  for (SpectrumSingle* spectrum : spectra) {
    addDataToSpectra(*spectrum, sums);
    ignoreResult(context.refreshObject(spectrum), "releasing the points is only a memory saving");
  }
  SummedSpectrum summed;
  // Without coefficients x is spaced evenly from the lowest start: cell 10 at an uncertainty of
  // 0.01 from 100 lies at 100.1.
  const bool onModelGrid = !model->xAxisModelCoefficients().empty();
  for (std::size_t i = 0; i < sums.size(); ++i) {
    // Written as a negation so that a NaN is skipped as well.
    if (!(sums[i] > 0)) continue;
    summed.mzValues.push_back(onModelGrid ? model->xForIndex(static_cast<std::int64_t>(i))
                                          : static_cast<double>(i) * uncertainty + extent.lowest);
    summed.intensities.push_back(sums[i]);
  }
  if (summed.mzValues.empty()) return std::optional<SummedSpectrum>{};
  // The sum times 50 is the middle of the window in hundredths: 10.0 and 10.5 give 1025.
  summed.name = fmt::format("{}-{}", namePrefix, static_cast<long long>(std::llround((t1 + t2) * 50)));
  return std::optional<SummedSpectrum>{std::move(summed)};
}

void reportSummingFailure(const Error& error) {
  logError(storedLogCategory, error.description());
  presentErrorWithMessage(error, "The spectrum could not be summed.");
}

}  // namespace tessivane
