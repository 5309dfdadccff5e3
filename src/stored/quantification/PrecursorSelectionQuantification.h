// PrecursorSelectionQuantification - the quantity of a fragment ion's chromatographic peak over the
// fragment spectra of a precursor selection.
//
// Used on the thread of the selection's context.
#pragma once

#include <cstdint>

#include "stored/quantification/ChromatographicQuantity.h"

namespace tessivane {

struct MarquardtFit;
class PrecursorSelection;

// The quantity of the fragment ion mz's chromatographic peak near time. Types 0 and 3 follow the
// "quantifyByPeakMatching" default (on or unset: 1, off: 2); 2 integrates the trace over the measured
// peak's extension, every other type the modelled peak. The work objects are not used.
ChromatographicQuantity quantifyXAtX2QuantificationTypePeakFittingWorkObjects(PrecursorSelection& selection, double mz,
                                                                              double time, std::int64_t type,
                                                                              MarquardtFit* workObjects);

}  // namespace tessivane
