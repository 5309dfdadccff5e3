// NumberDictionaryArchive - the archive of a dictionary of numbers without a value tree.
#include "platform/archive/NumberDictionaryArchive.h"

#include <bit>
#include <limits>
#include <optional>

#include "platform/archive/ArchiveFormat.h"
#include "platform/core/CborItems.h"

namespace tessivane {

namespace format = archive_format;

namespace {

constexpr std::size_t largestHead = 9;
constexpr std::size_t largestNumber = 9;

// Reads the items of bytes in order; every read answers none past the end or on another form.
class ItemReader {
public:
  explicit ItemReader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

  bool atEnd() const { return offset_ == bytes_.size(); }

  // The argument of a definite head of majorType.
  std::optional<std::uint64_t> head(std::uint8_t majorType) {
    if (offset_ >= bytes_.size() || bytes_[offset_] >> 5 != majorType) return std::nullopt;
    const std::uint8_t info = bytes_[offset_] & 0x1F;
    ++offset_;
    if (info <= 0x17) return info;
    if (info > 0x1B) return std::nullopt;
    return bigEndian(std::size_t{1} << (info - 0x18));
  }

  std::optional<std::string_view> text() {
    const std::optional<std::uint64_t> length = head(cbor::textMajorType);
    if (!length || *length > bytes_.size() - offset_) return std::nullopt;
    std::string_view characters(reinterpret_cast<const char*>(bytes_.data() + offset_), *length);
    offset_ += *length;
    return characters;
  }

  bool expectText(std::string_view expected) {
    const std::optional<std::string_view> found = text();
    return found && *found == expected;
  }

  // A number as appendDouble writes it: a 32- or 64-bit float, or NaN and the infinities as 16-bit ones.
  std::optional<double> number() {
    if (offset_ >= bytes_.size()) return std::nullopt;
    const std::uint8_t initial = bytes_[offset_++];
    if (initial == 0xFA) {
      const std::optional<std::uint64_t> bits = bigEndian(4);
      if (!bits) return std::nullopt;
      return static_cast<double>(std::bit_cast<float>(static_cast<std::uint32_t>(*bits)));
    }
    if (initial == 0xFB) {
      const std::optional<std::uint64_t> bits = bigEndian(8);
      if (!bits) return std::nullopt;
      return std::bit_cast<double>(*bits);
    }
    if (initial != 0xF9) return std::nullopt;
    const std::optional<std::uint64_t> bits = bigEndian(2);
    if (!bits) return std::nullopt;
    if (*bits == 0x7E00) return std::numeric_limits<double>::quiet_NaN();
    if (*bits == 0x7C00) return std::numeric_limits<double>::infinity();
    if (*bits == 0xFC00) return -std::numeric_limits<double>::infinity();
    return std::nullopt;
  }

private:
  std::optional<std::uint64_t> bigEndian(std::size_t size) {
    if (size > bytes_.size() - offset_) return std::nullopt;
    std::uint64_t value = 0;
    for (std::size_t i = 0; i < size; ++i) value = (value << 8) | bytes_[offset_ + i];
    offset_ += size;
    return value;
  }

  std::span<const std::uint8_t> bytes_;
  std::size_t offset_ = 0;
};

}  // namespace

// {"$root": {"$dict": {key: number, ...}}, "$version": 1}: the root map's keys in byte order.
Data archivedNumberDictionary(std::span<const ArchivedNumberEntry> entries) {
  std::size_t size = 3 * largestHead + format::rootKey.size() + format::dictionaryKey.size() +
                     format::versionKey.size() + largestHead;
  for (const ArchivedNumberEntry& entry : entries) size += largestHead + entry.key.size() + largestNumber;
  Data out;
  out.reserve(size);
  cbor::appendHead(out, cbor::mapMajorType, 2);
  cbor::appendText(out, format::rootKey);
  cbor::appendHead(out, cbor::mapMajorType, 1);
  cbor::appendText(out, format::dictionaryKey);
  cbor::appendHead(out, cbor::mapMajorType, entries.size());
  for (const ArchivedNumberEntry& entry : entries) {
    cbor::appendText(out, entry.key);
    cbor::appendDouble(out, entry.value);
  }
  cbor::appendText(out, format::versionKey);
  cbor::appendInteger(out, format::currentVersion);
  return out;
}

bool readArchivedNumberDictionary(std::span<const std::uint8_t> bytes, std::vector<ArchivedNumberEntry>& entries) {
  entries.clear();
  ItemReader reader(bytes);
  if (reader.head(cbor::mapMajorType) != std::uint64_t{2} || !reader.expectText(format::rootKey)) return false;
  if (reader.head(cbor::mapMajorType) != std::uint64_t{1} || !reader.expectText(format::dictionaryKey)) return false;
  const std::optional<std::uint64_t> count = reader.head(cbor::mapMajorType);
  // Each entry takes two bytes at least: a larger count is no count of these bytes.
  if (!count || *count > bytes.size() / 2) return false;
  entries.reserve(*count);
  for (std::uint64_t i = 0; i < *count; ++i) {
    const std::optional<std::string_view> key = reader.text();
    // Keys in strictly increasing order: a table the archiver wrote, with no key twice.
    if (!key || format::isReservedKey(*key) || (!entries.empty() && !(entries.back().key < *key))) break;
    const std::optional<double> value = reader.number();
    if (!value) break;
    entries.push_back({*key, *value});
  }
  if (entries.size() == *count && reader.expectText(format::versionKey) &&
      reader.head(cbor::unsignedMajorType) == static_cast<std::uint64_t>(format::currentVersion) && reader.atEnd())
    return true;
  entries.clear();
  return false;
}

}  // namespace tessivane
