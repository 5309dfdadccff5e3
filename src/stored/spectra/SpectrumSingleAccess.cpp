// SpectrumSingle::Access - a stored spectrum as the numerical models see it.
#include "stored/spectra/SpectrumSingleAccess.h"

#include "numerics/Search.h"

namespace tessivane {

// Forwards index searches to the free functions of the same names, which take the data before the
// x value or range.
IndexRange SpectrumSingle::Access::indexRangeForXRangeOfDataIndexHint(Interval xRange, std::span<const XYPoint> data,
                                                                      std::size_t indexHint) const {
  // The namespace qualifier is needed because the unqualified name would find this member instead.
  return tessivane::indexRangeForXRangeOfDataIndexHint(data, xRange, indexHint);
}

std::size_t SpectrumSingle::Access::indexOfClosestPointToXOfData(double x, std::span<const XYPoint> data) const {
  return tessivane::indexOfClosestPointToXOfData(data, x);
}

}  // namespace tessivane
