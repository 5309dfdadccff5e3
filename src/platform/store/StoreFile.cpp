// StoreFile - a store file and its "-wal" and "-shm" companions as files.
#include "platform/store/StoreFile.h"

#include <fmt/format.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <utility>

#include "platform/store/PersistentStore.h"
#include "platform/store/SqliteConnection.h"
#include "platform/store/StoreMetadataTable.h"
#include "platform/store/StoreSchema.h"

namespace tessivane {
namespace {

namespace fs = std::filesystem;

// The fields of the 100-byte SQLite file header that tell how long the file should be.
struct FileHeader {
  std::uint32_t pageSize;
  std::uint32_t pageCount;
  bool pageCountIsValid;  // the count is kept by every writer since SQLite 3.7.0
};

// Puts together a number stored with its most significant byte first, as the SQLite header stores
// them: the bytes 0x10 0x00 give 4096. size may be at most 4, or the first bytes would be shifted
// out.
std::uint32_t bigEndian(const unsigned char* bytes, int size) {
  std::uint32_t value = 0;
  for (int i = 0; i < size; ++i) value = (value << 8) | bytes[i];
  return value;
}

Error damaged(const fs::path& path, std::string_view what) {
  return Error::malformedInput(fmt::format("{}: not a store or damaged: {}", path.string(), what));
}

// Checks the magic text and the page size before it answers, so callers may divide by pageSize: it
// is a power of two of at least 512.
Expected<FileHeader> readFileHeader(const fs::path& path) {
  std::array<unsigned char, 100> bytes{};
  std::ifstream file(path, std::ios::binary);
  if (!file) return unexpected(Error::io(fmt::format("{}: cannot read the store file", path.string())));
  file.read(reinterpret_cast<char*>(bytes.data()), bytes.size());
  static constexpr char magic[] = "SQLite format 3";  // with its terminating zero: 16 bytes
  // A file of fewer than 100 bytes fails on gcount, so no field is taken from bytes that were not
  // read.
  if (file.gcount() != static_cast<std::streamsize>(bytes.size()) || std::memcmp(bytes.data(), magic, sizeof magic) != 0)
    return unexpected(damaged(path, "the file does not begin with an SQLite header"));
  std::uint32_t pageSize = bigEndian(&bytes[16], 2);
  // 65536 does not fit in the two bytes of this field, and the file format writes it as 1.
  if (pageSize == 1) pageSize = 65'536;
  // A power of two has a single bit set, so 4096 & 4095 is 0, while 5000 & 4999 is not.
  if (pageSize < 512 || (pageSize & (pageSize - 1)) != 0)
    return unexpected(damaged(path, fmt::format("the header names a page size of {}", pageSize)));
  // The page count is good only while these two numbers agree: a writer that does not keep the
  // count moves the change counter alone, and the count is then out of date.
  std::uint32_t changeCounter = bigEndian(&bytes[24], 4);
  std::uint32_t versionValidFor = bigEndian(&bytes[92], 4);
  return FileHeader{pageSize, bigEndian(&bytes[28], 4), changeCounter == versionValidFor};
}

// The pages the store's write-ahead log can hold: a 32-byte header that begins with the log's magic
// number, then frames of a 24-byte header and a page each. A log too short for one frame holds none.
std::uintmax_t pagesInWriteAheadLog(const fs::path& store, std::uint32_t pageSize) {
  constexpr std::uintmax_t logHeaderBytes = 32;
  constexpr std::uintmax_t frameHeaderBytes = 24;
  std::error_code error;
  fs::path log = StoreFile::companionPaths(store).front();
  // No log counts as a log of no pages, so that checkHeader then expects the whole store in the
  // file itself.
  if (!fs::is_regular_file(log, error)) return 0;
  std::uintmax_t size = fs::file_size(log, error);
  if (error || size < logHeaderBytes) return 0;
  std::array<unsigned char, 4> magic{};
  std::ifstream file(log, std::ios::binary);
  file.read(reinterpret_cast<char*>(magic.data()), magic.size());
  std::uint32_t number = bigEndian(magic.data(), 4);
  // The stream is tested after the read, so a log that cannot be opened or read counts as none
  // too.
  if (!file || (number != 0x377F0682 && number != 0x377F0683)) return 0;
  // Only whole frames count: with pages of 4096 bytes, a log of 8272 bytes gives (8272 - 32) /
  // 4120 = 2. This is an upper bound, as several frames can hold the same page.
  return (size - logHeaderBytes) / (frameHeaderBytes + pageSize);
}

// Looks at the path itself without following a link, so a link that leads nowhere still counts as
// something there.
bool existsAsAnything(const fs::path& path) {
  std::error_code ignored;
  return fs::exists(fs::symlink_status(path, ignored));
}

// Renames each (from, to) pair in order; on a failure puts back those already renamed.
Expected<void> renameAll(const std::vector<std::pair<fs::path, fs::path>>& moves) {
  for (std::size_t i = 0; i < moves.size(); ++i) {
    std::error_code error;
    fs::rename(moves[i].first, moves[i].second, error);
    if (!error) continue;
    std::string message =
        fmt::format("{}: cannot be moved to {}: {}", moves[i].first.string(), moves[i].second.string(), error.message());
    // done is lowered before it is used, so the moves i - 1 down to 0 are undone, the latest
    // first, and the one that failed is left alone. A failed undo is added to the message and the
    // others are still tried.
    for (std::size_t done = i; done-- > 0;) {
      std::error_code undoError;
      fs::rename(moves[done].second, moves[done].first, undoError);
      if (undoError)
        message += fmt::format("; and {} could not be put back from {}: {}", moves[done].first.string(),
                               moves[done].second.string(), undoError.message());
    }
    return unexpected(Error::io(std::move(message)));
  }
  return {};
}

}  // namespace

std::vector<fs::path> StoreFile::companionPaths(const fs::path& store) {
  fs::path log = store, shared = store;
  // += lengthens the file name itself, where /= would add a path component: "a.db" becomes
  // "a.db-wal". The log must stay first in the answer, as pagesInWriteAheadLog takes the front.
  log += "-wal";
  shared += "-shm";
  return {log, shared};
}

Expected<void> StoreFile::checkHeader(const fs::path& path) {
  std::error_code error;
  // Follows links, so a link to a store is checked as the store it leads to.
  fs::file_status status = fs::status(path, error);
  if (!fs::exists(status)) return {};
  if (fs::is_directory(status)) return unexpected(Error::io(fmt::format("{}: is a folder, not a store file", path.string())));
  if (!fs::is_regular_file(status)) return unexpected(Error::io(fmt::format("{}: is not a regular file", path.string())));
  std::uintmax_t size = fs::file_size(path, error);
  if (error) return unexpected(Error::io(fmt::format("{}: cannot read the store file: {}", path.string(), error.message())));
  if (size == 0) return {};
  Expected<FileHeader> header = readFileHeader(path);
  if (!header) return unexpected(header.error());
  // Widened before multiplying: 2,000,000 pages of 4096 bytes are 8,192,000,000 bytes, too many
  // for 32 bits.
  std::uintmax_t expected = std::uintmax_t{header->pageCount} * header->pageSize;
  // Without a valid count there is nothing to measure the file against, and a file longer than its
  // header says is accepted.
  if (!header->pageCountIsValid || size >= expected) return {};
  // Rounded up, so that a page cut in part counts as missing: with 4096-byte pages, 40960 bytes
  // expected and 30000 found, (10960 + 4095) / 4096 gives 3.
  std::uintmax_t missingPages = (expected - size + header->pageSize - 1) / header->pageSize;
  if (missingPages > pagesInWriteAheadLog(path, header->pageSize))
    return unexpected(damaged(path, fmt::format("the file is truncated ({} of {} bytes)", size, expected)));
  return {};
}

Expected<StoreMetadata> StoreFile::readMetadata(const fs::path& path, std::chrono::milliseconds busyTimeout,
                                                int busyRetryLimit) {
  std::error_code ignored;
  // checkHeader lets a missing or an empty file pass, so both are refused here, this one before it
  // and the empty one after.
  if (!fs::exists(path, ignored)) return unexpected(Error::notFound(fmt::format("{}: no store file", path.string())));
  if (Expected<void> header = checkHeader(path); !header) return unexpected(header.error());
  if (fs::file_size(path, ignored) == 0)
    return unexpected(Error::malformedInput(fmt::format("{}: an empty file, not yet a store", path.string())));
  Expected<std::unique_ptr<SqliteConnection>> connection =
      SqliteConnection::open(path, SqliteConnection::Mode::readOnly, {busyTimeout, busyRetryLimit});
  if (!connection) return unexpected(connection.error());
  // Asked before the entries are read, so that another program's database gets its own message and
  // not an SQL error about a missing table.
  Expected<bool> isStore = hasStoreMetadataTable(**connection);
  if (!isStore) return unexpected(isStore.error());
  if (!*isStore)
    return unexpected(Error::malformedInput(fmt::format("{}: an SQLite file, but not a store", path.string())));
  return readStoreMetadata(**connection);
}

// The signature is worked out from a StoreSchema built anew for each call; a differing version
// ends the comparison before that.
bool StoreFile::isCompatible(const ManagedObjectModel& model, const StoreMetadata& metadata) {
  return metadata.modelVersion == model.versionIdentifier() && metadata.schemaSignature == StoreSchema(model).signature();
}

Expected<void> StoreFile::checkCompatibility(const fs::path& path, const StoreMetadata& metadata,
                                             const ManagedObjectModel& model) {
  // When both version and tables differ, the error names the versions.
  if (metadata.modelVersion != model.versionIdentifier())
    return unexpected(Error::unsupported(fmt::format("{}: the store was made with model version {}, this program uses {}",
                                                     path.string(), metadata.modelVersion, model.versionIdentifier())));
  if (metadata.schemaSignature != StoreSchema(model).signature())
    return unexpected(Error::unsupported(
        fmt::format("{}: the store's tables do not match model version {}", path.string(), model.versionIdentifier())));
  return {};
}

Expected<StoreMetadata> StoreFile::createEmptyStore(std::shared_ptr<const ManagedObjectModel> model, const fs::path& path) {
  std::error_code error;
  // The link itself is looked at here, so even a link to an empty file is refused below as
  // something already there.
  fs::file_status status = fs::symlink_status(path, error);
  if (fs::is_directory(status)) return unexpected(Error::io(fmt::format("{}: is a folder, not a store file", path.string())));
  // error is read last because file_size sets it: a file whose size cannot be read is not taken
  // for an empty one.
  if (fs::exists(status) && !(fs::is_regular_file(status) && fs::file_size(path, error) == 0 && !error))
    return unexpected(Error::invalidArgument(
        fmt::format("{}: something is there already; a new store is made only where there is nothing or an empty file",
                    path.string())));
  // SQLite ties companions to a store by name alone, and a log left here may hold the last commits
  // of another store.
  for (const fs::path& companion : companionPaths(path))
    if (existsAsAnything(companion))
      return unexpected(Error::invalidArgument(
          fmt::format("{}: a companion of another store is there; no new store is made beside it", companion.string())));
  Expected<std::unique_ptr<PersistentStore>> store = PersistentStore::open(std::move(model), {.url = path});
  if (!store) return unexpected(store.error());
  // The metadata is taken before store goes out of scope and the new store is destroyed.
  return (*store)->metadata();
}

Expected<void> StoreFile::move(const fs::path& from, const fs::path& to) {
  std::error_code error;
  if (!fs::is_regular_file(fs::symlink_status(from, error)))
    return unexpected(Error::notFound(fmt::format("{}: no store file to move", from.string())));
  if (PersistentStore::isOpenInThisProcess(from))
    return unexpected(Error::invalidArgument(fmt::format("{}: the store is open; close it before moving it", from.string())));
  std::vector<std::pair<fs::path, fs::path>> moves{{from, to}};
  std::vector<fs::path> sources = companionPaths(from), destinations = companionPaths(to);
  // Companions that are not there are left out, as renaming them would fail and undo the whole
  // move.
  for (std::size_t i = 0; i < sources.size(); ++i)
    if (existsAsAnything(sources[i])) moves.emplace_back(sources[i], destinations[i]);
  // Both companion names are tested even when the source has no companions, since a stray log
  // would end up beside the moved store. This must come before the first rename, which can replace
  // an existing file without an error.
  for (const fs::path& destination : {to, destinations[0], destinations[1]})
    if (existsAsAnything(destination))
      return unexpected(Error::invalidArgument(
          fmt::format("{}: already exists; the store {} was not moved", destination.string(), from.string())));
  return renameAll(moves);
}

}  // namespace tessivane
