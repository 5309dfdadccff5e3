// DerivedSpectrumPath - the library-relative path of a data points file derived from a run.
#include "stored/runs/DerivedSpectrumPath.h"

#include <filesystem>

#include "foundations/DataLibrary.h"
#include "foundations/ProcessServices.h"
#include "stored/Chromatogram.h"

namespace tessivane {

Expected<std::string> derivedSpectrumRelativePath(Chromatogram& run, std::string_view name) {
  const std::optional<ProcessServices> services = ProcessServices::of(run.managedObjectContext());
  DataLibrary* library = services ? services->dataLibrary() : nullptr;
  if (library == nullptr)
    return unexpected(Error::unsupported("No data library for the derived data of a chromatogram"));
  Expected<std::string> folder =
      library->relativePathForSpectrumFolderOfChromatogram(run.dataFolderRelativePath(), run.chromatogramName(), false);
  if (!folder) return unexpected(folder.error());
  if (!run.dataFolderRelativePath() || run.dataFolderRelativePath()->empty())
    run.setDataFolderRelativePath(std::filesystem::path(*folder).parent_path().generic_string());
  return (std::filesystem::path(*folder) / name).generic_string();
}

}  // namespace tessivane
