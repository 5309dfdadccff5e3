// SpectrumDataFileRemoval - removes a spectrum's data points file and the folders it leaves empty.
//
// The path comes from stored data, so it is confined before anything is removed: it must lie
// inside the library's "MassSpectrometry Data" folder and name a plain file. Folders are only
// removed when nothing but hidden files remains in them; nothing is ever removed recursively.
// Callable from any thread.
#pragma once

#include <string_view>

namespace tessivane {

class DataLibrary;

// Removes the file at relativePath (library-relative) when it is there; then, unless keepFolder,
// the file's folder when it is now empty, and when that folder is a "derived" folder also its
// parent when empty. Failures are logged and otherwise ignored.
void removeSpectrumDataFile(const DataLibrary& library, std::string_view relativePath, bool keepFolder);

}  // namespace tessivane
