/*
 * Settles at construction which of the spectrum's two arrays the inherited queries read; since
 * that array is held as a view, a later switch of modelling needs a new object.
 */
#include "tessivane/displays/spectrum/StoredSpectrumPoints.h"

#include "stored/SpectrumSingle.h"
#include "stored/spectra/SpectrumSinglePointQueries.h"

namespace tessivane {

StoredSpectrumPoints::StoredSpectrumPoints(const SpectrumSingle& spectrum)
    : spectrum_(spectrum),
      points_(usesModeledDataFor(spectrum, SpectrumSingle::drawingPurpose) ? spectrum.modeledDataArray()
                                                                           : spectrum.dataArray()) {}

double StoredSpectrumPoints::xUncertaintyAt(double x) const { return spectrum_.xUncertaintyAtX(x); }

}  // namespace tessivane
