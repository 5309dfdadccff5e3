// PrecursorSelectionQuantification - the quantity of a fragment ion's chromatographic peak over the
// fragment spectra of a precursor selection.
//
// Used on the thread of the selection's context.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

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

// A fragment ion's m/z and the time its quantity is taken near.
struct FragmentIonAtTime {
  double mz = 0;
  double time = 0;
};
// For each ion what quantifyXAtX2QuantificationTypePeakFittingWorkObjects answers, in their order,
// with their traces read together (chromatographicFragmentDataPointsInTimeWindows): the fragments
// of one precursor read the same spectra.
std::vector<ChromatographicQuantity> quantitiesOfFragmentIons(PrecursorSelection& selection,
                                                              std::span<const FragmentIonAtTime> ions,
                                                              std::int64_t type);

}  // namespace tessivane
