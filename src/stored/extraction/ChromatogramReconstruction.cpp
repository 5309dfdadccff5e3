// ChromatogramReconstruction - the names and the combined error of chromatogram reconstructions.
#include "stored/extraction/ChromatogramReconstruction.h"

#include <fmt/format.h>

#include <cmath>

#include "foundations/ErrorSupport.h"

namespace tessivane {

// Twice the start plus the length is twice the centre, so multiplying by 50 gives the centre in
// hundredths: a window starting at 500.25 with length 0.5 gives 50 * 1001 = 50050, hence
// "massChromatogram-50050". Later windows affect only the prefix, so lists sharing a first window
// can share a name.
std::string ChromatogramReconstruction::chromatogramName(const MzRangeList& ranges) {
  const Interval first = ranges.empty() ? Interval{} : ranges.front().mzInterval;
  const long long centre = std::llround(50 * (2 * first.location + first.length));
  // An empty list takes the singular prefix too, as only more than one window counts as multiple.
  return fmt::format("{}-{}", ranges.size() > 1 ? "multipleMassChromatogram" : "massChromatogram", centre);
}

std::optional<Error> ChromatogramReconstruction::combinedError(std::span<const Error> errors) {
  return customErrorFromErrorsCodeErrorMessage(errors, combinedErrorCode,
                                               errors.size() == 1
                                                   ? "An error occurred during chromatogram reconstruction."
                                                   : "Errors occurred during chromatogram reconstruction.");
}

}  // namespace tessivane
