// SpectrumModelFile - the two spectrum models of a run in a file.
#include "numerics/spectrum/SpectrumModelFile.h"

#include <fmt/format.h>

#include <fstream>
#include <string_view>
#include <system_error>

#include "platform/archive/KeyedArchiver.h"
#include "platform/archive/KeyedUnarchiver.h"
#include "platform/io/AtomicFile.h"

namespace tessivane {
namespace {

// Packs up to two spectrum models into one keyed archive and unpacks them again, in memory or
// through a file. Each model is first turned into its own archive, whose bytes become one entry of
// the outer archive under one of these keys. Reading runs the other way: fileBytes checks and
// loads the file, contentsWithArchivedData opens the outer archive within fixed limits, and
// modelEntry decodes each entry. Writers and readers share the two keys, so changing one makes the
// entries of existing files look absent.
constexpr std::string_view spectrumModelKey = "spectrumModel";
constexpr std::string_view fragmentSpectrumModelKey = "fragmentSpectrumModel";

// Two entries of bytes.
constexpr DecodeLimits fileLimits{.maxBytes = SpectrumModelFile::maximumFileBytes, .maxDepth = 2, .maxElements = 8};

// Tells an absent entry from a bad one: a missing key is a success holding an empty optional,
// while an entry that is present but does not decode is an error. Decoding errors of the inner
// model get the key as context, so the message shows which of the two models failed.
Expected<std::optional<SpectrumModel>> modelEntry(const KeyedUnarchiver& unarchiver, std::string_view key) {
  if (!unarchiver.containsValueForKey(key)) return std::optional<SpectrumModel>();
  Expected<Data> bytes = unarchiver.decodeData(key);
  if (!bytes) return unexpected(bytes.error());
  Expected<SpectrumModel> model = SpectrumModel::modelWithArchivedData(*bytes);
  if (!model) return unexpected(model.error().withContext(fmt::format("\"{}\"", key)));
  return std::optional<SpectrumModel>(std::move(*model));
}

Expected<Data> fileBytes(const std::filesystem::path& path) {
  std::error_code error;
  std::filesystem::file_status status = std::filesystem::status(path, error);
  if (error) return unexpected(Error::io(fmt::format("{}: {}", path.string(), error.message())));
  // The status follows symbolic links, so a link to a regular file passes. This check comes before
  // the size query, because the size of a folder is not well defined.
  if (!std::filesystem::is_regular_file(status)) return unexpected(Error::invalidArgument(fmt::format("{}: not a file", path.string())));
  std::uintmax_t size = std::filesystem::file_size(path, error);
  if (error) return unexpected(Error::io(fmt::format("{}: {}", path.string(), error.message())));
  if (size == 0) return unexpected(Error::malformedInput(fmt::format("{}: the file is empty", path.string())));
  // Tested before the buffer is allocated, so an oversized file costs no memory. The limit is 16 *
  // 2^20 = 16777216 bytes, and a file of exactly that size is still accepted.
  if (size > SpectrumModelFile::maximumFileBytes)
    return unexpected(Error::limitExceeded(fmt::format("{}: {} bytes, more than a spectrum model file holds ({})",
                                                       path.string(), size, SpectrumModelFile::maximumFileBytes)));
  std::ifstream file(path, std::ios::binary);
  Data bytes(static_cast<std::size_t>(size));
  // A read that delivers fewer bytes than the size found above fails too, so a file that shrinks
  // in between gives an error and not a partly filled buffer.
  if (!file || !file.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size())))
    return unexpected(Error::io(fmt::format("{}: the file cannot be read", path.string())));
  return bytes;
}

}  // namespace

Data SpectrumModelFile::archivedData(const SpectrumModel* spectrumModel, const SpectrumModel* fragmentSpectrumModel) {
  KeyedArchiver archiver;
  // A null model leaves its key out altogether, which modelEntry later reads back as an empty
  // optional.
  if (spectrumModel != nullptr) archiver.encodeData(spectrumModelKey, spectrumModel->archivedData());
  if (fragmentSpectrumModel != nullptr) archiver.encodeData(fragmentSpectrumModelKey, fragmentSpectrumModel->archivedData());
  return archiver.encodedData();
}

Expected<SpectrumModelFileContents> SpectrumModelFile::contentsWithArchivedData(std::span<const std::uint8_t> bytes) {
  Expected<KeyedUnarchiver> unarchiver = KeyedUnarchiver::create(bytes, ArchiveRegistry::shared(), fileLimits);
  if (!unarchiver) return unexpected(unarchiver.error());
  Expected<std::optional<SpectrumModel>> spectrumModel = modelEntry(*unarchiver, spectrumModelKey);
  if (!spectrumModel) return unexpected(spectrumModel.error());
  Expected<std::optional<SpectrumModel>> fragmentSpectrumModel = modelEntry(*unarchiver, fragmentSpectrumModelKey);
  // One bad entry refuses the whole contents, even when the other model decoded well.
  if (!fragmentSpectrumModel) return unexpected(fragmentSpectrumModel.error());
  return SpectrumModelFileContents{std::move(*spectrumModel), std::move(*fragmentSpectrumModel)};
}

Expected<void> SpectrumModelFile::write(const std::filesystem::path& path, const SpectrumModel* spectrumModel,
                                        const SpectrumModel* fragmentSpectrumModel) {
  return writeFileAtomically(path, archivedData(spectrumModel, fragmentSpectrumModel));
}

Expected<SpectrumModelFileContents> SpectrumModelFile::read(const std::filesystem::path& path) {
  Expected<Data> bytes = fileBytes(path);
  // These errors already name the path, so they go back unchanged; decoding errors know nothing of
  // the file and get the path added below.
  if (!bytes) return unexpected(bytes.error());
  Expected<SpectrumModelFileContents> contents = contentsWithArchivedData(*bytes);
  if (!contents) return unexpected(contents.error().withContext(fmt::format("{}: not a file of spectrum models", path.string())));
  return contents;
}

}  // namespace tessivane
