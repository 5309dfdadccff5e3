// SpectrumDerivedDataFolder - the library folder for data derived from a spectrum: its
// chromatogram's "derived" folder, or a "derived" folder beside the spectrum's own file.
//
// Call on the thread of the spectrum's context.
#pragma once

#include <string>

#include "platform/core/Error.h"

namespace tessivane {

class DataLibrary;
class SpectrumSingle;

// The library-relative path of the folder, made sure to exist. A spectrum of a chromatogram uses
// the chromatogram's "derived" folder (a chromatogram without a folder gets a new one, as the data
// library makes it); any other spectrum the "derived" folder in its file's folder. An error for a
// spectrum without a data file path, or when the folder cannot be made.
[[nodiscard]] Expected<std::string> relativePathForDerivedDataFolderOfSpectrum(const SpectrumSingle& spectrum,
                                                                               DataLibrary& library);

}  // namespace tessivane
