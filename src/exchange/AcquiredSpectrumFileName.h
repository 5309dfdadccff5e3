// AcquiredSpectrumFileName - where the points of a run's spectrum read from a whole-run ruvXML file
// go: a file in the run's "acquired" folder named after the spectrum's start time.
//
// Spectra of several byte ranges of one file are read at the same time and may share a start time,
// so a name is reserved by creating the file exclusively: two readers never get the same file.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/core/Error.h"

namespace tessivane {

class DataLibrary;

// "spectrum-" + n + " " with n = trunc(startX2 x 60000) (a value that is not finite counts as 0, one
// beyond a 64-bit integer is clamped), or a random n in [0, 10000000) without a start time.
std::string acquiredSpectrumBaseName(std::optional<double> startX2);

// Creates an empty file in the library-relative folder (made when missing) under the first free
// name of baseName, baseName + "-0", baseName + "-1", ..., and answers its library-relative path
// (folder + "/" + name). The caller writes the points over it or removes it. Errors: a folder the
// library refuses or that cannot be made, a file that cannot be created for another reason than
// its name being taken, no free name among the first million.
[[nodiscard]] Expected<std::string> reserveAcquiredSpectrumFile(const DataLibrary& library, std::string_view folder,
                                                               std::string_view baseName);

}  // namespace tessivane
