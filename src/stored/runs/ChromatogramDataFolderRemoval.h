// ChromatogramDataFolderRemoval - removes a chromatogram's data folder, which holds the data points
// files of its acquired and derived spectra, with everything in it.
//
// The path comes from stored data, so it is confined before anything is removed: it must name a
// chromatogram data folder ("<name>.chromData") directly inside the library's
// "MassSpectrometry Data/Chromatograms" folder, and be a real directory, not a link. Callable from
// any thread.
#pragma once

#include <string_view>

#include "platform/core/Error.h"

namespace tessivane {

class DataLibrary;

// Removes the folder at relativePath (library-relative) and its content. A folder that is already
// gone is no error; a path that is not a chromatogram data folder of the library, or a removal that
// fails, is an error naming the path.
[[nodiscard]] Expected<void> removeChromatogramDataFolder(const DataLibrary& library, std::string_view relativePath);
// The same, at once: the folder goes into the library's trash and is removed there in the
// background (DataFolderTrash); where it cannot be moved, it is removed in place.
[[nodiscard]] Expected<void> discardChromatogramDataFolder(const DataLibrary& library, std::string_view relativePath);

}  // namespace tessivane
