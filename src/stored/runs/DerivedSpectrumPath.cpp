// DerivedSpectrumPath - the library-relative path of a data points file derived from a run, and the
// one rule that names every new derived data file.
#include "stored/runs/DerivedSpectrumPath.h"

#include <fmt/format.h>

#include <filesystem>

#include "foundations/DataLibrary.h"
#include "foundations/ProcessServices.h"
#include "platform/store/ManagedObject.h"
#include "stored/Chromatogram.h"

namespace tessivane {

Expected<std::string> derivedSpectrumRelativePath(Chromatogram& run, std::string_view name) {
  // Missing services and services without a library both end as a null library, so one error
  // covers the two cases.
  const std::optional<ProcessServices> services = ProcessServices::of(run.managedObjectContext());
  DataLibrary* library = services ? services->dataLibrary() : nullptr;
  if (library == nullptr)
    return unexpected(Error::unsupported("No data library for the derived data of a chromatogram"));
  Expected<std::string> folder =
      library->relativePathForSpectrumFolderOfChromatogram(run.dataFolderRelativePath(), run.chromatogramName(), false);
  if (!folder) return unexpected(folder.error());
  // Runs only once the folder is known, so a failure leaves the run unchanged, and a path already
  // set is not replaced. The parent is stored, not the folder itself: "runA/derived" would leave
  // "runA" on the run.
  if (!run.dataFolderRelativePath() || run.dataFolderRelativePath()->empty())
    run.setDataFolderRelativePath(std::filesystem::path(*folder).parent_path().generic_string());
  return (std::filesystem::path(*folder) / name).generic_string();
}

std::string derivedDataFileName(std::string_view name, const ManagedObject& row) {
  return fmt::format("{}-{}", name, row.objectID().primaryKey());
}

// The row must already be inserted, because its key becomes part of the name; storeTrace therefore
// creates its row before it asks for the path.
Expected<std::string> derivedDataFileRelativePath(Chromatogram& run, std::string_view name, const ManagedObject& row) {
  return derivedSpectrumRelativePath(run, derivedDataFileName(name, row));
}

}  // namespace tessivane
