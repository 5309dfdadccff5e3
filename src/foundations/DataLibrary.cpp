// DataLibrary - the data library folders beside the store and library-relative paths.
#include "foundations/DataLibrary.h"

#include <fmt/format.h>

#include <algorithm>
#include <mutex>
#include <shared_mutex>
#include <system_error>
#include <string>
#include <unordered_map>
#include <unordered_set>

#include "foundations/ApplicationDataContainer.h"
#include "foundations/DataLibraryObjects.h"
#include "foundations/ProcessDelegateProtocol.h"
#include "foundations/ProcessServices.h"
#include "platform/core/ResultIntent.h"
#include "platform/io/FreeNameSuffixes.h"
#include "platform/io/LinkResolution.h"
#include "platform/store/ManagedObject.h"

namespace tessivane {
namespace {

namespace fs = std::filesystem;

// Beyond this many taken names a folder is not searched further.
constexpr long maximumNameCounter = 1'000'000;
// Bounds the retries of createDataStorageFolderWithBaseName when other callers keep taking the
// name it has just chosen.
constexpr int maximumFolderAttempts = 100;

// Looks at the entry itself without following a link, so a dangling link counts as a taken name.
bool existsAsAnything(const fs::path& path) {
  std::error_code ignored;
  return fs::exists(fs::symlink_status(path, ignored));
}

Error folderError(const fs::path& folder, std::string_view what, const std::error_code& cause) {
  return Error::io(fmt::format("{}: {}: {}", folder.string(), what, cause.message()));
}

// Makes missing parent folders as well; a folder that is already there is no error.
Expected<void> createFolder(const fs::path& folder) {
  std::error_code error;
  fs::create_directories(folder, error);
  if (error) fs::create_directories(folder, error);  // a folder made meanwhile by another program
  if (error) return unexpected(folderError(folder, "cannot create the folder", error));
  return {};
}

// A plain file in the folder's place is removed; a folder is made where there is none.
Expected<fs::path> ensureDirectory(const fs::path& folder) {
  std::error_code error;
  // This look follows links, so a link that leads to a folder is accepted as it stands.
  fs::file_status status = fs::status(folder, error);
  if (fs::is_directory(status)) return folder;
  const fs::file_status standing = fs::symlink_status(folder, error);
  // Another caller may have made the folder since the first look: it stays.
  if (fs::is_directory(standing)) return folder;
  // What stands here is a file, a link to something other than a folder, or a dangling link.
  // Removing a link removes only the link, never its target.
  if (fs::exists(standing)) {
    fs::remove(folder, error);
    if (error)
      return unexpected(folderError(folder, "cannot remove the file that stands in the folder's place", error));
  }
  Expected<void> created = createFolder(folder);
  if (!created) return unexpected(created.error());
  // Callers build paths inside the answer, so the place is looked at once more before it is called
  // a folder.
  if (!fs::is_directory(folder, error))
    return unexpected(folderError(folder, "is not a folder", std::make_error_code(std::errc::not_a_directory)));
  return folder;
}

// Turns a free text into a single path component: "a/b" becomes "a_b", so a name can never add a
// folder level. NUL is replaced too, as system calls end a path there.
Expected<std::string> safeBaseName(std::string_view baseName, bool hasExtension) {
  std::string name(baseName);
  std::replace(name.begin(), name.end(), '/', '_');
  std::replace(name.begin(), name.end(), '\0', '_');
  if (name.empty()) return unexpected(Error::invalidArgument("An item name cannot be made from an empty base name"));
  // These two mean the folder itself and its parent only when they stand alone; with an extension,
  // ".." becomes an ordinary name such as "...x".
  if (!hasExtension && (name == "." || name == ".."))
    return unexpected(Error::invalidArgument(fmt::format("\"{}\" cannot be used as an item name", name)));
  return name;
}

// A negative counter stands for the bare name. Base "run" with extension "x" gives "run.x" for -1
// and "run-2.x" for 2; the extension is passed without its dot.
std::string candidateName(const std::string& base, std::optional<std::string_view> extension, long counter) {
  std::string name = counter < 0 ? base : fmt::format("{}-{}", base, counter);
  if (extension) name += fmt::format(".{}", *extension);
  return name;
}

// The library folder without making sure that it exists.
fs::path libraryFolder() { return ApplicationDataContainer::storeDirectory(); }

// Where the library folder really lies, worked out once per folder: every spectrum read confines
// its path to the library, and the library's own components do not change while it is open.
Expected<fs::path> resolvedLibraryFolder() {
  // Shared by all DataLibrary instances of the process and keyed by the unresolved folder, so a
  // changed store directory gets an entry of its own.
  static std::shared_mutex mutex;
  static std::unordered_map<std::string, fs::path> resolved;
  const fs::path folder = libraryFolder();
  {
    // Once the folder is known, readers need only this shared lock and do not wait for one
    // another.
    std::shared_lock lock(mutex);
    if (auto found = resolved.find(folder.native()); found != resolved.end()) return found->second;
  }
  std::unique_lock lock(mutex);
  // Another thread may have added the entry between the release of the shared lock and this one.
  if (auto found = resolved.find(folder.native()); found != resolved.end()) return found->second;
  Expected<fs::path> location = resolvedLocation(folder);
  std::error_code error;
  // Only a folder that exists is remembered. A failure, or a library not made yet, is worked out
  // again at the next call instead of being kept.
  if (location && fs::is_directory(*location, error)) resolved.emplace(folder.native(), *location);
  return location;
}

// Folders of the library reached without a symbolic link on the way from its resolved folder, by
// location. The programs make these folders and never put a link in their place, so a path into
// one of them needs only its last component examined: a spectrum read thus costs one lookup rather
// than one per component of its path.
class PlainLibraryFolders {
public:
  // False means only "not known to be plain": the caller then has to take the full check.
  bool contains(const fs::path& folder) const {
    std::shared_lock lock(mutex_);
    return folders_.contains(folder.native());
  }

  void rememberIfPlain(const fs::path& root, const fs::path& relativeFolder) {
    Expected<fs::path> location = resolvedLocationFrom(root, relativeFolder);
    std::error_code error;
    // A link on the way makes the resolved location differ from the plain join: with root /lib, if
    // "a" links to /lib/b, "a/c" resolves to /lib/b/c and is not remembered.
    if (!location || *location != root / relativeFolder || !fs::is_directory(fs::symlink_status(*location, error)))
      return;
    // The lock is taken after the disk has been examined, so that readers do not wait for file
    // access.
    std::unique_lock lock(mutex_);
    folders_.insert(location->native());
  }

private:
  mutable std::shared_mutex mutex_;
  std::unordered_set<std::string> folders_;
};

PlainLibraryFolders& plainLibraryFolders() {
  static PlainLibraryFolders folders;
  return folders;
}

// Whether relative (normal, without "..") leads to a place strictly inside the resolved root.
bool leadsInsideLibrary(const fs::path& relative, const fs::path& root) {
  PlainLibraryFolders& plainFolders = plainLibraryFolders();
  const bool inFolder = relative.has_parent_path();
  // With the parent known to hold no link, only the last component could still lead elsewhere. For
  // "a/b/c" the folder looked up is root/a/b.
  if (inFolder && plainFolders.contains(root / relative.parent_path())) {
    std::error_code error;
    const fs::file_status status = fs::symlink_status(root / relative, error);
    // A name that does not exist yet is accepted, and is tested before the error code because a
    // missing file may set that too. A link, or a look that failed, falls through to the full
    // check.
    if (status.type() == fs::file_type::not_found || (!error && !fs::is_symlink(status))) return true;
  }
  if (!leadsInsideResolvedFolder(relative, root)) return false;
  // Reached only after the full check has passed, so that the next path into the same folder can
  // take the short way.
  if (inFolder) plainFolders.rememberIfPlain(root, relative.parent_path());
  return true;
}

// Without registered objects nothing counts as a run, so callers refuse the object instead of
// failing later.
bool isRun(const ManagedObject& object) {
  const DataLibraryObjects* objects = DataLibraryObjects::registered();
  return objects != nullptr && objects->isRun(object);
}

bool isSpectrum(const ManagedObject& object) {
  const DataLibraryObjects* objects = DataLibraryObjects::registered();
  return objects != nullptr && objects->isSpectrum(object);
}

Error noStoredObjects() {
  return Error::unsupported("No stored objects are registered with the data library");
}

// Requires: isRun(run).
Expected<DataLibraryObjects::RunFolder> runFolderOf(ManagedObject& run) {
  const DataLibraryObjects* objects = DataLibraryObjects::registered();
  if (objects == nullptr) return unexpected(noStoredObjects());
  return objects->runFolder(run);
}

// Requires: isSpectrum(spectrum).
Expected<ManagedObject*> runOfSpectrum(ManagedObject& spectrum) {
  const DataLibraryObjects* objects = DataLibraryObjects::registered();
  if (objects == nullptr) return unexpected(noStoredObjects());
  return objects->runOfSpectrum(spectrum);
}

// Requires: isSpectrum(spectrum).
Expected<std::optional<std::string>> dataFileOf(ManagedObject& spectrum) {
  const DataLibraryObjects* objects = DataLibraryObjects::registered();
  if (objects == nullptr) return unexpected(noStoredObjects());
  return objects->dataFileRelativePath(spectrum);
}

bool hasParentComponent(const fs::path& path) {
  return std::any_of(path.begin(), path.end(), [](const fs::path& part) { return part == ".."; });
}

}  // namespace

// The library folder is made here, so a caller that receives a library knows that its folder could
// be provided.
Expected<std::shared_ptr<DataLibrary>> DataLibrary::create() {
  auto library = std::make_shared<DataLibrary>();
  Expected<fs::path> folder = library->ensureAvailabilityOfLibraryFolder();
  if (!folder) return unexpected(folder.error());
  return library;
}

fs::path DataLibrary::URLforLibraryFolder() const {
  // Only the call's effect is wanted. The path is answered even when the call fails, so a caller
  // that needs the folder to exist uses ensureAvailabilityOfLibraryFolder().
  ignoreResult(ApplicationDataContainer::defaultDirectoryURL(), "a failure is reported to the user there");
  return libraryFolder();
}

fs::path DataLibrary::URLForStore(const ProcessServices& services) {
  return services.delegate().URLForStore();
}

// Only names the folder; createDataFolderOfType makes it on the way when it makes a data folder's
// parent.
fs::path DataLibrary::URLForMassSpectrometryDataFolder() const {
  return libraryFolder() / massSpectrometryDataFolderName;
}

// Unlike the method above, makes the folder when it is missing, and replaces a plain file standing
// in its place.
Expected<fs::path> DataLibrary::URLforTemporaryDataFolder() const {
  return ensureDirectory(libraryFolder() / temporaryDataFolderName);
}

Expected<fs::path> DataLibrary::ensureAvailabilityOfLibraryFolder(std::string_view relativeSubpath) const {
  if (relativeSubpath.empty()) {
    Expected<fs::path> library = ApplicationDataContainer::defaultDirectoryURL();
    if (!library) return library;
    return ensureDirectory(*library);
  }
  // The path is confined to the library before ensureDirectory acts on it, since that call may
  // remove a file and make folders.
  Expected<fs::path> folder = URLForRelativePath(relativeSubpath);
  if (!folder) return folder;
  return ensureDirectory(*folder);
}

// Chooses a name that is free at this moment but does not reserve it: the caller must still create
// the item in a way that notices when another took the name first. The bare name is tried before
// the numbered ones.
Expected<std::string> DataLibrary::createItemNameWithBaseName(std::string_view baseName,
                                                              std::optional<std::string_view> extension,
                                                              const fs::path& directory) {
  Expected<std::string> base = safeBaseName(baseName, extension.has_value());
  if (!base) return base;
  std::error_code error;
  // A missing directory is made here, so the caller can create its item in it at once. Anything
  // else that is not a folder is refused, not removed as ensureDirectory would do.
  if (!fs::exists(directory, error)) {
    Expected<void> created = createFolder(directory);
    if (!created) return unexpected(created.error());
  } else if (!fs::is_directory(directory, error)) {
    return unexpected(folderError(directory, "is not a folder", std::make_error_code(std::errc::not_a_directory)));
  }
  auto isFree = [&](long counter) { return !existsAsAnything(directory / candidateName(*base, extension, counter)); };
  if (isFree(-1)) return candidateName(*base, extension, -1);
  // The path with counter 0, such as "dir/run-0.x", serves as the key of the whole series, so each
  // combination of directory, base name and extension is counted apart.
  const std::string numberedNames = (directory / candidateName(*base, extension, 0)).string();
  if (std::optional<long> counter = FreeNameSuffixes::shared().firstFree(numberedNames, maximumNameCounter, isFree))
    return candidateName(*base, extension, *counter);
  return unexpected(Error::limitExceeded(
      fmt::format("{}: no free name for \"{}\" after {} attempts", directory.string(), *base, maximumNameCounter)));
}

// Combines choosing a name and making the folder into a loop, because another caller may step in
// between the two. Creating the folder is what claims the name.
Expected<fs::path> DataLibrary::createDataStorageFolderWithBaseName(std::string_view baseName, const fs::path& parent,
                                                                    DataStorageType type) {
  std::string_view extension = dataStorageTypeInfo(type).extension;
  for (int attempt = 0; attempt < maximumFolderAttempts; ++attempt) {
    // The name is asked for again at each attempt, since the one just lost is now taken.
    Expected<std::string> name = createItemNameWithBaseName(baseName, extension, parent);
    if (!name) return unexpected(name.error());
    fs::path folder = parent / *name;
    std::error_code error;
    // create_directory answers false when another caller took the name first: try the next one.
    if (fs::create_directory(folder, error)) return folder;
    // A real failure, such as missing permission, would only repeat itself, so just a name lost
    // without an error leads to another attempt.
    if (error) return unexpected(folderError(folder, "cannot create the data folder", error));
  }
  return unexpected(Error::limitExceeded(
      fmt::format("{}: no data folder could be made for \"{}\"", parent.string(), std::string(baseName))));
}

// Runs the whole chain for one type: makes the parent folder inside the library, claims a new
// folder in it and answers its library-relative path, the form URLForRelativePath accepts.
Expected<std::string> DataLibrary::createDataFolderOfType(std::string_view baseName, DataStorageType type) const {
  // The leading slash marks the root of the library, not of the file system; URLForRelativePath
  // strips it.
  std::string parentPath =
      fmt::format("/{}/{}", massSpectrometryDataFolderName, dataStorageTypeInfo(type).parentFolder);
  Expected<fs::path> parent = ensureAvailabilityOfLibraryFolder(parentPath);
  if (!parent) return unexpected(parent.error());
  Expected<fs::path> folder = createDataStorageFolderWithBaseName(baseName, *parent, type);
  if (!folder) return unexpected(folder.error());
  return relativePathForURL(*folder);
}

Expected<std::string> DataLibrary::createDataFolderForSpectrumWithBaseName(std::string_view baseName) const {
  return createDataFolderOfType(baseName, DataStorageType::spectrum);
}

Expected<std::string> DataLibrary::createDataFolderForChromatogramSpectrumWithBaseName(
    std::string_view baseName) const {
  return createDataFolderOfType(baseName, DataStorageType::chromatogramSpectrum);
}

Expected<std::string> DataLibrary::createDataFolderForChromatogramWithBaseName(std::string_view baseName) const {
  Expected<std::string> relative = createDataFolderOfType(baseName, DataStorageType::chromatogram);
  if (!relative) return relative;
  // The new folder comes back as a relative path, so it is turned into a location again to make
  // the subfolders in it.
  Expected<fs::path> folder = URLForRelativePath(*relative);
  if (!folder) return unexpected(folder.error());
  // Both subfolders are made now because relativePathForSpectrumFolderOfChromatogram only composes
  // their paths and does not make them.
  for (std::string_view sub : {acquiredFolderName, derivedFolderName}) {
    std::error_code error;
    fs::create_directory(*folder / sub, error);
    if (error) return unexpected(folderError(*folder / sub, "cannot create the folder", error));
  }
  return relative;
}

// Answers the run's folder if it has one and makes a new one otherwise; an empty path counts as
// none, and an empty name gives way to the default base name. A stored path is returned unchecked,
// so callers pass it through URLForRelativePath. The method does not write a new path back to the
// run.
Expected<std::string> DataLibrary::chromatogramFolderPath(const std::optional<std::string>& dataFolderRelativePath,
                                                          const std::optional<std::string>& chromatogramName) const {
  if (dataFolderRelativePath && !dataFolderRelativePath->empty()) return *dataFolderRelativePath;
  bool named = chromatogramName && !chromatogramName->empty();
  return createDataFolderForChromatogramWithBaseName(named ? *chromatogramName : defaultChromatogramBaseName);
}

Expected<std::string> DataLibrary::relativePathForSpectrumFolderOfChromatogram(
    const std::optional<std::string>& dataFolderRelativePath, const std::optional<std::string>& chromatogramName,
    bool acquired) {
  // Held from the choice of the folder to the answer, so that two calls on this library do not
  // make folders at the same time. The overload that takes an object ends in this one and gets the
  // lock here.
  std::lock_guard lock(chromatogramFolderMutex_);
  Expected<std::string> folder = chromatogramFolderPath(dataFolderRelativePath, chromatogramName);
  if (!folder) return folder;
  Expected<fs::path> location = URLForRelativePath(*folder);
  if (!location) return unexpected(location.error());
  return relativePathForURL(*location / (acquired ? acquiredFolderName : derivedFolderName));
}

Expected<std::string> DataLibrary::relativePathForSpectrumFolderOfChromatogram(ManagedObject& chromatogram,
                                                                             bool acquired) {
  // Has to come first: runFolderOf requires an object that is a run.
  if (!isRun(chromatogram))
    return unexpected(Error::invalidArgument(
        fmt::format("An object of the entity \"{}\" is no chromatogram", chromatogram.entity().name())));
  Expected<DataLibraryObjects::RunFolder> run = runFolderOf(chromatogram);
  if (!run) return unexpected(run.error());
  return relativePathForSpectrumFolderOfChromatogram(run->dataFolderRelativePath, run->runName, acquired);
}

// The place depends on the object: a run uses its own folder, a spectrum that belongs to a run
// uses that run's, and a spectrum on its own uses a folder beside its data file. Other objects are
// refused.
Expected<std::string> DataLibrary::relativePathForDerivedDataFolderOfDataObject(ManagedObject& object) const {
  if (isRun(object)) return derivedFolderOfChromatogram(object);
  if (!isSpectrum(object))
    return unexpected(Error::invalidArgument(
        fmt::format("An object of the entity \"{}\" has no folder for derived data", object.entity().name())));
  Expected<ManagedObject*> chromatogram = runOfSpectrum(object);
  if (!chromatogram) return unexpected(chromatogram.error());
  // A null run is no failure: it marks a spectrum that stands alone.
  if (*chromatogram != nullptr) return derivedFolderOfChromatogram(**chromatogram);
  return derivedFolderOfSpectrumFile(object);
}

Expected<std::string> DataLibrary::derivedFolderOfChromatogram(ManagedObject& chromatogram) const {
  Expected<DataLibraryObjects::RunFolder> run = runFolderOf(chromatogram);
  if (!run) return unexpected(run.error());
  Expected<std::string> folder = chromatogramFolderPath(run->dataFolderRelativePath, run->runName);
  if (!folder) return folder;
  Expected<fs::path> location = URLForRelativePath(*folder);
  if (!location) return unexpected(location.error());
  // Composes the path without making the folder, which exists already when
  // createDataFolderForChromatogramWithBaseName made the run's folder.
  return relativePathForURL(*location / derivedFolderName);
}

Expected<std::string> DataLibrary::derivedFolderOfSpectrumFile(ManagedObject& spectrum) const {
  Expected<std::optional<std::string>> filePath = dataFileOf(spectrum);
  if (!filePath) return unexpected(filePath.error());
  if (!*filePath)
    return unexpected(Error::invalidArgument(fmt::format("The spectrum {} has no data file, so no folder for "
                                                         "derived data",
                                                         spectrum.objectID().uriRepresentation())));
  // The folder becomes a neighbour of the data file: for "/a/b.dat" it lies in "/a".
  fs::path folder = fs::path(**filePath).parent_path() / derivedFolderName;
  Expected<fs::path> location = URLForRelativePath(folder.generic_string());
  if (!location) return unexpected(location.error());
  // No earlier step makes this folder for a lone spectrum, so it is made here, after its path has
  // been confined to the library.
  Expected<fs::path> made = ensureDirectory(*location);
  if (!made) return unexpected(made.error());
  return relativePathForURL(*location);
}

// Turns a stored path into a location and refuses whatever would leave the library. The text is
// checked first, then the links on disk; the item itself need not exist, so paths of files still
// to be written pass as well.
Expected<fs::path> DataLibrary::URLForRelativePath(std::string_view relativePath) const {
  auto rejected = [&](std::string_view why) {
    return unexpected(Error::invalidArgument(
        fmt::format("The library-relative path \"{}\" is refused: {}", std::string(relativePath), why)));
  };
  // A system call would stop reading at the NUL, so the path opened would not be the path checked.
  if (relativePath.find('\0') != std::string_view::npos) return rejected("it holds a NUL byte");
  std::string_view trimmed = relativePath;
  while (!trimmed.empty() && trimmed.front() == '/') trimmed.remove_prefix(1);
  // Leading slashes have to be gone by now: joining an absolute path to the library folder would
  // replace that folder instead of extending it.
  fs::path relative = fs::path(std::string(trimmed));
  // Must come before the normalising, which would fold "a/../b" into "b" and hide the "..".
  if (hasParentComponent(relative)) return rejected("it holds \"..\"");
  relative = relative.lexically_normal();
  if (!relative.empty() && relative.filename().empty()) relative = relative.parent_path();  // "a/b/"
  // Catches "", "/" and ".", which would name the library folder itself.
  if (relative.empty() || relative == ".") return rejected("it names no item inside the library");
  // Built on the library folder as configured, not as resolved, because relativePathForURL
  // compares with that same form when it turns a location back.
  fs::path location = (libraryFolder() / relative).lexically_normal();
  // Links are followed one by one, dangling ones included: a link to a name outside that does not
  // exist yet would otherwise pass, and whatever is made through it would land outside.
  Expected<fs::path> root = resolvedLibraryFolder();
  // A library folder that cannot be resolved is refused as well, since nothing can then be shown
  // to lie inside it.
  if (!root || !leadsInsideLibrary(relative, *root)) return rejected("it leads out of the library");
  return location;
}

// The reverse of URLForRelativePath, worked out from the text alone without looking at the disk.
// With the library at /lib, /lib/a/b gives "/a/b".
Expected<std::string> DataLibrary::relativePathForURL(const fs::path& url) const {
  fs::path relative = url.lexically_normal().lexically_relative(libraryFolder().lexically_normal());
  // A place outside shows as a ".." component (/other/x gives "../other/x") or as an empty result
  // when the two paths cannot be related; "." is the library folder itself.
  if (relative.empty() || relative == "." || hasParentComponent(relative))
    return unexpected(Error::invalidArgument(fmt::format("{} lies outside the data library", url.string())));
  std::string text = relative.generic_string();
  while (!text.empty() && text.back() == '/') text.pop_back();
  return "/" + text;
}

}  // namespace tessivane
