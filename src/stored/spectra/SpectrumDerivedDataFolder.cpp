// SpectrumDerivedDataFolder - the folder for data derived from a spectrum.
#include "stored/spectra/SpectrumDerivedDataFolder.h"

#include <filesystem>

#include "foundations/DataLibrary.h"
#include "stored/Chromatogram.h"
#include "stored/SpectrumSingle.h"

namespace tessivane {

// Chooses the folder by the spectrum's origin: a chromatogram takes precedence, and the spectrum's
// own file path is read only without one. Both branches pass library errors on to the caller.
Expected<std::string> relativePathForDerivedDataFolderOfSpectrum(const SpectrumSingle& spectrum, DataLibrary& library) {
  if (const Chromatogram* chromatogram = spectrum.chromatogram())
    return library.relativePathForSpectrumFolderOfChromatogram(chromatogram->dataFolderRelativePath(),
                                                               chromatogram->chromatogramName(), false);
  const std::optional<std::string> file = spectrum.dataFileRelativePath();
  if (!file || file->empty())
    return unexpected(Error::invalidArgument("A spectrum without a data file has no folder for derived data"));
  // A file a/b/s gives the derived folder inside a/b; generic_string keeps forward slashes on
  // every platform.
  const std::string folder =
      (std::filesystem::path(*file).parent_path() / DataLibrary::derivedFolderName).generic_string();
  // The returned location serves only as the success check; callers get the relative path.
  Expected<std::filesystem::path> made = library.ensureAvailabilityOfLibraryFolder(folder);
  if (!made) return unexpected(made.error());
  return folder;
}

}  // namespace tessivane
