// DataLibrary - the data library folders beside the store, which hold the data of spectra and
// chromatograms, and the library-relative paths that stored objects keep.
//
// Keeps no state beyond a hint where searches for free names stopped and the folders found free of
// symbolic links (which the programs never put in their place): every answer is worked out
// from the store directory and the file system at the time of the call, so folders removed while
// the program runs are made again when needed. Called
// from any thread; relativePathForSpectrumFolderOfChromatogram serialises its callers.
//
// Library-relative paths begin with "/" ("/MassSpectrometry Data/Chromatograms/Run 1.chromData").
// Every such path that comes from stored data goes through URLForRelativePath, which confines it
// to the library folder.
#pragma once

#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "foundations/DataStorageType.h"
#include "platform/core/Error.h"

namespace tessivane {

class ManagedObject;
class ProcessServices;

class DataLibrary {
public:
  static constexpr std::string_view massSpectrometryDataFolderName = "MassSpectrometry Data";
  static constexpr std::string_view temporaryDataFolderName = "Temporary Data";
  static constexpr std::string_view acquiredFolderName = "acquired";
  static constexpr std::string_view derivedFolderName = "derived";
  static constexpr std::string_view defaultChromatogramBaseName = "Chromatogram";

  // A library whose folder exists; an error naming the folder when it cannot be made.
  [[nodiscard]] static Expected<std::shared_ptr<DataLibrary>> create();

  // The store directory, made sure to exist (a failure is reported as the store directory's is);
  // its path is answered in any case.
  std::filesystem::path URLforLibraryFolder() const;
  // The store file of the program whose services are given; empty while it has none.
  static std::filesystem::path URLForStore(const ProcessServices& services);
  // "MassSpectrometry Data" in the library; not created here.
  std::filesystem::path URLForMassSpectrometryDataFolder() const;
  // "Temporary Data" in the library, made sure to be a directory.
  [[nodiscard]] Expected<std::filesystem::path> URLforTemporaryDataFolder() const;

  // The library folder (empty subpath) or the library-relative subfolder, made sure to be a
  // directory: missing folders are created, a plain file in the folder's place is removed first.
  [[nodiscard]] Expected<std::filesystem::path> ensureAvailabilityOfLibraryFolder(
      std::string_view relativeSubpath = {}) const;

  // A name free in directory: "b.e", then "b-0.e", "b-1.e", ... (without extension "b", "b-0",
  // ...); the numbered names are searched from where the last search for them stopped
  // (FreeNameSuffixes). The directory is created when missing. A '/' in the base name becomes '_'.
  [[nodiscard]] static Expected<std::string> createItemNameWithBaseName(std::string_view baseName,
                                                                        std::optional<std::string_view> extension,
                                                                        const std::filesystem::path& directory);
  // A new empty folder of the type under a free name in parent; its absolute path. Two callers
  // with the same base name each get a folder of their own.
  [[nodiscard]] static Expected<std::filesystem::path> createDataStorageFolderWithBaseName(
      std::string_view baseName, const std::filesystem::path& parent, DataStorageType type);

  // New data folders of a kind; their library-relative paths. A chromatogram's folder holds
  // "acquired" and "derived".
  [[nodiscard]] Expected<std::string> createDataFolderForSpectrumWithBaseName(std::string_view baseName) const;
  [[nodiscard]] Expected<std::string> createDataFolderForChromatogramSpectrumWithBaseName(
      std::string_view baseName) const;
  [[nodiscard]] Expected<std::string> createDataFolderForChromatogramWithBaseName(std::string_view baseName) const;

  // The library-relative path of a chromatogram's "acquired" (or "derived") folder, from the
  // chromatogram's stored folder path; without one a new chromatogram folder is made, named after
  // the chromatogram (or "Chromatogram"), and the caller stores its path.
  [[nodiscard]] Expected<std::string> relativePathForSpectrumFolderOfChromatogram(
      const std::optional<std::string>& dataFolderRelativePath, const std::optional<std::string>& chromatogramName,
      bool acquired);
  // The same for a stored run (DataLibraryObjects), from its stored folder path and name; an error
  // for any other object. Call on the object's context queue.
  [[nodiscard]] Expected<std::string> relativePathForSpectrumFolderOfChromatogram(ManagedObject& chromatogram,
                                                                                bool acquired);

  // The library-relative path of the folder for data derived from a stored object (as
  // DataLibraryObjects tells runs and spectra), without "derived" being made for a run:
  //   - a run: its folder + "/derived"; without a stored folder a new chromatogram folder is made
  //     as in relativePathForSpectrumFolderOfChromatogram;
  //   - a spectrum that belongs to a run: that run's derived folder;
  //   - a spectrum without one: the folder of its data file + "/derived", made sure to be a
  //     directory.
  // An error for any other object, a spectrum without a data file path, a path refused by
  // URLForRelativePath or a folder that cannot be made. Call on the object's context queue.
  [[nodiscard]] Expected<std::string> relativePathForDerivedDataFolderOfDataObject(ManagedObject& object) const;

  // The absolute location of a library-relative path, with or without the leading "/". Rejected
  // with an error naming the path: an empty path, a ".." component, a NUL byte, or a path that
  // leaves the library through a symbolic link (also one whose target does not exist yet).
  [[nodiscard]] Expected<std::filesystem::path> URLForRelativePath(std::string_view relativePath) const;
  // The library-relative path ("/...") of a location inside the library; an error for the
  // library folder itself or a location outside it.
  [[nodiscard]] Expected<std::string> relativePathForURL(const std::filesystem::path& url) const;

private:
  [[nodiscard]] Expected<std::string> createDataFolderOfType(std::string_view baseName, DataStorageType type) const;
  [[nodiscard]] Expected<std::string> derivedFolderOfChromatogram(ManagedObject& chromatogram) const;
  [[nodiscard]] Expected<std::string> derivedFolderOfSpectrumFile(ManagedObject& spectrum) const;
  [[nodiscard]] Expected<std::string> chromatogramFolderPath(const std::optional<std::string>& dataFolderRelativePath,
                                                             const std::optional<std::string>& chromatogramName) const;

  std::mutex chromatogramFolderMutex_;
};

}  // namespace tessivane
