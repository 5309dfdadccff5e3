// MarkerMassChange - shifting the m/z values of all molecular markers of a marker group, and of all
// their marker fragments, by a relative amount in parts per million or an absolute one in
// milli-Dalton; marker and fragment shifts are given separately, and a relative shift other than 0
// wins over the absolute one.
//
// The changes are checked, and every marker that is to have its fragments shifted is checked for
// a fragment group, before any value changes. Nothing is saved. Main thread only (the objects of
// the main context).
#pragma once

#include <cstdint>

#include "platform/core/Error.h"
#include "tessivane/windows/panels/ErrorCodes.h"

namespace tessivane {

class MolecularMarkerGroup;

struct MarkerMassChanges {
  double markerMZRelativeChange = 0.0;  // ppm
  double markerMZAbsoluteChange = 0.0;  // mDa
  double fragmentMZRelativeChange = 0.0;
  double fragmentMZAbsoluteChange = 0.0;
};

inline constexpr std::int64_t unusableMarkerMassChangeErrorCode = PanelErrorCodes::code("unusableMarkerMassChange");
inline constexpr std::int64_t markerWithoutFragmentGroupErrorCode = PanelErrorCodes::code("markerWithoutFragmentGroup");

// The largest changes accepted: a relative shift must leave a positive m/z (a change of a million
// ppm would make it 0), an absolute one stays below a thousand Dalton.
inline constexpr double largestRelativeMassChange = 1.0e6;
inline constexpr double largestAbsoluteMassChange = 1.0e6;

// mz x (1 + relative / 1 000 000) for a relative change other than 0, else mz + absolute / 1000.
double shiftedMZ(double mz, double relativeChange, double absoluteChange);

// Refuses, naming the field, a change that is not a number, infinite, or beyond the largest.
[[nodiscard]] Expected<void> checkMarkerMassChanges(const MarkerMassChanges& changes);

// Shifts each marker's m/z (a marker without one keeps none) and, when a fragment change is given,
// every fragment of its fragment group. An error for unusable changes and for a marker without
// fragment group while fragments are to shift; nothing changes then.
[[nodiscard]] Expected<void> modifyMarkerMasses(MolecularMarkerGroup& group, const MarkerMassChanges& changes);

}  // namespace tessivane
