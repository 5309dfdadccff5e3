// DerivedSpectrumPath - the library-relative path of a data points file derived from a run, and the
// one rule that names every new derived data file.
#pragma once

#include <string>
#include <string_view>

#include "platform/core/Error.h"

namespace tessivane {

class Chromatogram;
class ManagedObject;

// The path of name in the run's "derived" folder. A run without a data folder gets one from the
// data library lent to the run's store and keeps its path (dataFolderRelativePath is set). Errors:
// no data library lent, no folder for the run. Call on the run's context queue.
[[nodiscard]] Expected<std::string> derivedSpectrumRelativePath(Chromatogram& run, std::string_view name);

// The name of a new data file derived for row: the kind's name, then "-" and the row's key
// ("nullSpectrum-42"). Keys are unique within an entity tree and never reused, so two rows never
// share a derived file by name, and a row's earlier file is not overwritten when a later one of
// the same kind is made (writers still take a free name when a file is in the way).
std::string derivedDataFileName(std::string_view name, const ManagedObject& row);
// derivedSpectrumRelativePath of that name.
[[nodiscard]] Expected<std::string> derivedDataFileRelativePath(Chromatogram& run, std::string_view name,
                                                                const ManagedObject& row);

}  // namespace tessivane
