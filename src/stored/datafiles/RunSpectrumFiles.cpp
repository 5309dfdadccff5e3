// RunSpectrumFiles - a run's data points files read by name inside folders confined once.
#include "stored/datafiles/RunSpectrumFiles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <fmt/format.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "foundations/DataLibrary.h"
#include "foundations/ProcessServices.h"
#include "platform/core/Log.h"
#include "stored/LogCategory.h"
#include "stored/datafiles/CheckedKeptFiles.h"
#include "stored/datafiles/DataPointsCodec.h"
#include "stored/datafiles/DataPointsFile.h"
#include "stored/datafiles/StoredPointsCache.h"

namespace tessivane {
namespace {

namespace fs = std::filesystem;

// A path's folder part (a view into the path) and plain file name; no name when the last component
// is not a plain name.
struct SplitPath {
  std::string_view folder;
  std::string name;
};

std::optional<SplitPath> splitPath(std::string_view relativePath) {
  while (!relativePath.empty() && relativePath.front() == '/') relativePath.remove_prefix(1);
  const std::size_t slash = relativePath.rfind('/');
  if (slash == std::string_view::npos || slash == 0) return std::nullopt;
  std::string name(relativePath.substr(slash + 1));
  if (name.empty() || name == "." || name == ".." || name.find('\0') != std::string::npos) return std::nullopt;
  return SplitPath{relativePath.substr(0, slash), std::move(name)};
}

// Whom a file kept in the cache is handed to: the thread that holds checked files reads them
// again and again, as its peers do.
StoredPointsCache::HandedTo handedTo(const CheckedKeptFiles* checkedHere) {
  return checkedHere != nullptr ? StoredPointsCache::HandedTo::callingThread : StoredPointsCache::HandedTo::anyThread;
}

// The bytes a read of one window reads of a file first (a larger file is read whole at once);
// four times as many each time the walk needs more, the walk going on where it stopped. A window
// low in a profile spectrum of some 10,000 points (about 44 KB) lies in the first piece.
constexpr std::size_t firstPieceSize = std::size_t{16} << 10;

Expected<std::optional<Data>> noPointsWhenAbsent(Expected<Data> bytes) {
  if (bytes) return std::optional<Data>(std::move(*bytes));
  if (bytes.error().is(Error::Code::notFound)) return std::optional<Data>();
  return unexpected(bytes.error());
}

}  // namespace

// A folder confined once: open when it could be opened, refused when the library refuses it.
class RunSpectrumFiles::OpenFolder {
public:
  enum class State { open, refused, unavailable };

  explicit OpenFolder(const DataLibrary& library, const std::string& relativeFolder) {
    Expected<fs::path> location = library.URLForRelativePath(relativeFolder);
    if (!location) {
      state_ = State::refused;
      refusal_ = location.error().message();
      return;
    }
    location_ = std::move(*location);
    descriptor_ = ::open(location_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    state_ = descriptor_ >= 0 ? State::open : State::unavailable;
  }
  ~OpenFolder() {
    if (descriptor_ >= 0) ::close(descriptor_);
  }
  OpenFolder(const OpenFolder&) = delete;
  OpenFolder& operator=(const OpenFolder&) = delete;

  State state() const { return state_; }
  const std::string& refusal() const { return refusal_; }
  const fs::path& location() const { return location_; }
  int descriptor() const { return descriptor_; }

private:
  State state_ = State::unavailable;
  std::string refusal_;
  fs::path location_;
  int descriptor_ = -1;
};

RunSpectrumFiles::RunSpectrumFiles(const DataLibrary& library)
    : library_(library), libraryFolder_(library.URLforLibraryFolder().string()) {}

RunSpectrumFiles::~RunSpectrumFiles() = default;

namespace {

const DataLibrary* lentDataLibrary(const ManagedObjectContext* context) {
  const std::optional<ProcessServices> services = ProcessServices::of(context);
  return services ? services->dataLibrary() : nullptr;
}

Expected<std::unique_ptr<RunSpectrumFiles>> filesOfLibrary(const DataLibrary* library) {
  if (library == nullptr) return unexpected(Error::unsupported("No data library is available to this process"));
  return std::make_unique<RunSpectrumFiles>(*library);
}

}  // namespace

Expected<std::unique_ptr<RunSpectrumFiles>> RunSpectrumFiles::of(const ProcessServices& services) {
  return filesOfLibrary(services.dataLibrary());
}

Expected<std::unique_ptr<RunSpectrumFiles>> RunSpectrumFiles::of(const ManagedObjectContext* context) {
  return filesOfLibrary(lentDataLibrary(context));
}

std::shared_ptr<const RunSpectrumFiles> RunSpectrumFiles::sharedOf(const ManagedObjectContext* context) {
  const DataLibrary* library = lentDataLibrary(context);
  return library != nullptr ? StoredPointsCache::shared().files(*library) : nullptr;
}

// Every file of a run looks its folder up: the workers sharing this object find it under a shared
// lock, and only the first to meet a folder opens it.
std::shared_ptr<const RunSpectrumFiles::OpenFolder> RunSpectrumFiles::folderOf(std::string_view relativeFolder) const {
  {
    std::shared_lock lock(mutex_);
    if (const auto found = folders_.find(relativeFolder); found != folders_.end()) return found->second;
  }
  std::unique_lock lock(mutex_);
  std::shared_ptr<const OpenFolder>& folder = folders_.try_emplace(std::string(relativeFolder)).first->second;
  if (folder == nullptr) folder = std::make_shared<const OpenFolder>(library_, std::string(relativeFolder));
  return folder;
}

Expected<std::optional<Data>> RunSpectrumFiles::read(std::string_view relativePath) const {
  return readFromDisk(relativePath);
}

std::shared_ptr<const KeptPointsFile> RunSpectrumFiles::findKept(
    std::string_view relativePath, std::int64_t generation,
    std::optional<StoredPointsCache::FileIdentity>* identityOut) const {
  CheckedKeptFiles* const checkedHere = CheckedKeptFiles::ofCallingThread();
  if (checkedHere != nullptr)
    if (std::shared_ptr<const KeptPointsFile> checked = checkedHere->find(libraryFolder_, relativePath, generation))
      return checked;
  // The file is looked at only when something is kept under its name, or when its identity is
  // asked for (to keep what is read next).
  std::optional<std::optional<StoredPointsCache::FileIdentity>> identity;
  const auto currentIdentity = [&] {
    if (!identity) identity = identityOf(relativePath);
    return *identity;
  };
  std::shared_ptr<const KeptPointsFile> kept = StoredPointsCache::shared().find(
      libraryFolder_, relativePath, generation, currentIdentity, handedTo(checkedHere));
  if (identityOut != nullptr) *identityOut = currentIdentity();
  if (kept != nullptr && checkedHere != nullptr) checkedHere->noteChecked(libraryFolder_, relativePath, generation, kept);
  return kept;
}

Expected<std::shared_ptr<const KeptPointsFile>> RunSpectrumFiles::readKept(std::string_view relativePath) const {
  return readKeptAt(relativePath, nullptr);
}

Expected<std::shared_ptr<const KeptPointsFile>> RunSpectrumFiles::readKept(std::string_view relativePath,
                                                                          const KeptFilePosition& at) const {
  return readKeptAt(relativePath, &at);
}

Expected<std::shared_ptr<const KeptPointsFile>> RunSpectrumFiles::readKeptAt(std::string_view relativePath,
                                                                            const KeptFilePosition* at) const {
  StoredPointsCache& cache = StoredPointsCache::shared();
  // Taken before the read: a file changed during it is read again next time.
  const std::int64_t generation = cache.generation();
  CheckedKeptFiles* const checkedHere = CheckedKeptFiles::ofCallingThread();
  if (checkedHere != nullptr && at != nullptr)
    if (std::shared_ptr<const KeptPointsFile> checked = checkedHere->findAt(libraryFolder_, *at, generation))
      return checked;
  const auto noteAt = [&](const std::shared_ptr<const KeptPointsFile>& kept) {
    if (checkedHere != nullptr && at != nullptr) checkedHere->noteCheckedAt(libraryFolder_, *at, generation, kept);
    return kept;
  };
  std::optional<StoredPointsCache::FileIdentity> identity;
  if (std::shared_ptr<const KeptPointsFile> kept = findKept(relativePath, generation, &identity)) return noteAt(kept);
  Expected<std::optional<Data>> bytes = readFromDisk(relativePath);
  if (!bytes) return unexpected(bytes.error());
  if (!*bytes) return std::shared_ptr<const KeptPointsFile>();
  auto read = std::make_shared<const KeptPointsFile>(std::move(**bytes));
  if (!identity) return read;
  std::shared_ptr<const KeptPointsFile> kept =
      cache.keep(libraryFolder_, relativePath, generation, *identity, std::move(read), handedTo(checkedHere));
  if (checkedHere != nullptr) checkedHere->noteChecked(libraryFolder_, relativePath, generation, kept);
  return noteAt(kept);
}

Expected<std::vector<XYPoint>> RunSpectrumFiles::decodeAround(std::string_view relativePath, float threshold,
                                                              const SpectrumModel& model, double lo, double hi,
                                                              std::vector<std::uint64_t>* gridIndexes,
                                                              Data& scratch) const {
  const std::pair<double, double> window(lo, hi);
  std::vector<std::vector<XYPoint>> points;
  if (Expected<void> decoded = decodeAroundInto(relativePath, threshold, model, std::span(&window, 1), gridIndexes,
                                                scratch, points);
      !decoded)
    return unexpected(decoded.error());
  return std::move(points.front());
}

Expected<std::vector<std::vector<XYPoint>>> RunSpectrumFiles::decodeAroundEach(
    std::string_view relativePath, float threshold, const SpectrumModel& model,
    std::span<const std::pair<double, double>> windows, Data& scratch) const {
  std::vector<std::vector<XYPoint>> points;
  if (Expected<void> decoded = decodeAroundInto(relativePath, threshold, model, windows, nullptr, scratch, points);
      !decoded)
    return unexpected(decoded.error());
  return points;
}

Expected<void> RunSpectrumFiles::decodeAroundInto(std::string_view relativePath, float threshold,
                                                  const SpectrumModel& model,
                                                  std::span<const std::pair<double, double>> windows,
                                                  std::vector<std::uint64_t>* gridIndexes, Data& scratch,
                                                  std::vector<std::vector<XYPoint>>& points) const {
  points.clear();
  points.reserve(windows.size());
  if (gridIndexes != nullptr) gridIndexes->clear();
  const std::int64_t generation = StoredPointsCache::shared().generation();
  if (std::shared_ptr<const KeptPointsFile> kept = findKept(relativePath, generation, nullptr)) {
    for (const auto& [lo, hi] : windows) {
      Expected<std::vector<XYPoint>> around = kept->decodeAround(threshold, model, lo, hi, gridIndexes);
      if (!around) return unexpected(around.error());
      points.push_back(std::move(*around));
    }
    return {};
  }
  // A file in an open folder by its plain name is read piece by piece; any other as readKept would
  // read it, whole.
  const std::optional<SplitPath> split = splitPath(relativePath);
  const std::shared_ptr<const OpenFolder> folder = split ? folderOf(split->folder) : nullptr;
  Expected<DataPointsFile::Opened> opened = [&]() -> Expected<DataPointsFile::Opened> {
    if (folder == nullptr || folder->state() != OpenFolder::State::open)
      return unexpected(Error::unsupported("not a plain name in an open folder"));
    return DataPointsFile::openInFolder(folder->descriptor(), split->name, folder->location() / split->name);
  }();
  std::optional<Data> readWhole;
  if (!opened) {
    if (!opened.error().is(Error::Code::unsupported) && !opened.error().is(Error::Code::notFound))
      return unexpected(opened.error());
    Expected<std::optional<Data>> bytes = readFromDisk(relativePath);
    if (!bytes) return unexpected(bytes.error());
    if (!*bytes) {
      points.resize(windows.size());
      return {};
    }
    readWhole = std::move(**bytes);
  } else {
    scratch.clear();
  }
  const std::size_t fileSize = readWhole ? readWhole->size() : opened->size;
  // Each window's walk goes on from where the one before it stopped, the bytes read so far kept.
  std::optional<DataPointsCheckpoints::Checkpoint> resume;
  for (const auto& [lo, hi] : windows) {
    const bool whole = !(std::isfinite(lo) && std::isfinite(hi) && lo <= hi);
    for (;;) {
      const std::span<const std::uint8_t> first = readWhole ? std::span<const std::uint8_t>(*readWhole) : scratch;
      if (!readWhole && first.size() < fileSize && (first.empty() || whole)) {
        const std::size_t length = whole ? fileSize : std::max(firstPieceSize, scratch.size() * 4);
        if (Expected<void> read = DataPointsFile::readFirstBytes(*opened, scratch, length); !read)
          return unexpected(read.error());
        continue;
      }
      Expected<std::optional<std::vector<XYPoint>>> around =
          DataPointsCodec::decodeAroundInStart(first, fileSize, threshold, model, lo, hi, gridIndexes, &resume);
      if (!around) return unexpected(around.error());
      if (*around) {
        points.push_back(std::move(**around));
        break;
      }
      if (readWhole || first.size() >= fileSize)
        return unexpected(Error::malformedInput("data points file: the walk asked for bytes beyond the file"));
      if (Expected<void> read =
              DataPointsFile::readFirstBytes(*opened, scratch, std::max(firstPieceSize, scratch.size() * 4));
          !read)
        return unexpected(read.error());
    }
  }
  return {};
}

Expected<void> RunSpectrumFiles::decodeIndexed(std::string_view relativePath, float threshold,
                                              std::vector<IndexedDataPoint>& points, Data& scratch) const {
  points.clear();
  const std::int64_t generation = StoredPointsCache::shared().generation();
  if (std::shared_ptr<const KeptPointsFile> kept = findKept(relativePath, generation, nullptr))
    return DataPointsCodec::decodeIndexedInto(kept->bytes(), threshold, points);
  const std::optional<SplitPath> split = splitPath(relativePath);
  const std::shared_ptr<const OpenFolder> folder = split ? folderOf(split->folder) : nullptr;
  if (folder != nullptr && folder->state() == OpenFolder::State::open) {
    Expected<DataPointsFile::Opened> opened =
        DataPointsFile::openInFolder(folder->descriptor(), split->name, folder->location() / split->name);
    if (opened) {
      scratch.clear();
      if (Expected<void> read = DataPointsFile::readFirstBytes(*opened, scratch, opened->size); !read)
        return unexpected(read.error());
      return DataPointsCodec::decodeIndexedInto(scratch, threshold, points);
    }
    if (!opened.error().is(Error::Code::unsupported) && !opened.error().is(Error::Code::notFound))
      return unexpected(opened.error());
  }
  // Any other file as readKept would read it, whole.
  Expected<std::optional<Data>> bytes = readFromDisk(relativePath);
  if (!bytes) return unexpected(bytes.error());
  if (!*bytes) return {};
  return DataPointsCodec::decodeIndexedInto(**bytes, threshold, points);
}

Expected<std::vector<XYPoint>> RunSpectrumFiles::decode(std::string_view relativePath, float threshold,
                                                        const SpectrumModel& model,
                                                        std::vector<std::uint64_t>* gridIndexes, Data& scratch) const {
  // No window: the kept file decodes whole, and so does the file read from disk, read at once.
  const double none = std::numeric_limits<double>::quiet_NaN();
  return decodeAround(relativePath, threshold, model, none, none, gridIndexes, scratch);
}

// The identity of a file in an open folder, read without following a link; none for anything else
// (such a file is read, but not kept).
std::optional<StoredPointsCache::FileIdentity> RunSpectrumFiles::identityOf(std::string_view relativePath) const {
  const std::optional<SplitPath> split = splitPath(relativePath);
  if (!split) return std::nullopt;
  const std::shared_ptr<const OpenFolder> folder = folderOf(split->folder);
  if (folder->state() != OpenFolder::State::open) return std::nullopt;
  struct stat status {};
  if (::fstatat(folder->descriptor(), split->name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(status.st_mode))
    return std::nullopt;
  return StoredPointsCache::FileIdentity{static_cast<std::uint64_t>(status.st_dev),
                                         static_cast<std::uint64_t>(status.st_ino),
                                         static_cast<std::int64_t>(status.st_size),
                                         static_cast<std::int64_t>(status.st_mtim.tv_sec),
                                         static_cast<std::int64_t>(status.st_mtim.tv_nsec),
                                         static_cast<std::int64_t>(status.st_ctim.tv_sec),
                                         static_cast<std::int64_t>(status.st_ctim.tv_nsec)};
}

Expected<std::optional<Data>> RunSpectrumFiles::readFromDisk(std::string_view relativePath) const {
  const std::optional<SplitPath> split = splitPath(relativePath);
  if (!split) return readConfinedAlone(relativePath);
  const std::shared_ptr<const OpenFolder> folder = folderOf(split->folder);
  switch (folder->state()) {
    case OpenFolder::State::refused:
      logWarning(storedLogCategory, fmt::format("The data points file \"{}\" is not read: {}",
                                                std::string(relativePath), folder->refusal()));
      return std::optional<Data>();
    case OpenFolder::State::unavailable: return readConfinedAlone(relativePath);
    case OpenFolder::State::open: break;
  }
  Expected<Data> bytes = DataPointsFile::readInFolder(folder->descriptor(), split->name, folder->location() / split->name);
  // A link as the name may still lead inside the library: judged as a single read judges it. A
  // file missing from the open folder is looked for by its path too: another program may have
  // removed the folder and made a new one of the same name.
  if (!bytes && (bytes.error().is(Error::Code::unsupported) || bytes.error().is(Error::Code::notFound)))
    return readConfinedAlone(relativePath);
  return noPointsWhenAbsent(std::move(bytes));
}

Expected<std::optional<Data>> RunSpectrumFiles::readConfinedAlone(std::string_view relativePath) const {
  Expected<fs::path> location = library_.URLForRelativePath(relativePath);
  if (!location) {
    logWarning(storedLogCategory, fmt::format("The data points file \"{}\" is not read: {}", std::string(relativePath),
                                              location.error().message()));
    return std::optional<Data>();
  }
  return noPointsWhenAbsent(DataPointsFile::read(*location));
}

}  // namespace tessivane
