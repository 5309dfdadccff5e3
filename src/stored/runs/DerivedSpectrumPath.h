// DerivedSpectrumPath - the library-relative path of a data points file derived from a run.
#pragma once

#include <string>
#include <string_view>

#include "platform/core/Error.h"

namespace tessivane {

class Chromatogram;

// The path of name in the run's "derived" folder. A run without a data folder gets one from the
// data library lent to the run's store and keeps its path (dataFolderRelativePath is set). Errors:
// no data library lent, no folder for the run. Call on the run's context queue.
[[nodiscard]] Expected<std::string> derivedSpectrumRelativePath(Chromatogram& run, std::string_view name);

}  // namespace tessivane
