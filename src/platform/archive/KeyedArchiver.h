// KeyedArchiver - writes values under keys into a keyed archive (CBOR bytes).
//
// Two modes: write keys at the archive's top level (archiver.encodeDouble("k", 1.0); ...;
// archiver.encodedData()), or archive one root value with archivedData(). Objects write their
// own keys through encodeWithCoder(), each into a fresh key space. Keys are the code's own
// constants; a key beginning with "$" is reserved and ends the process.
// Not thread-safe: one archiver per thread.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string_view>

#include "platform/archive/ArchiveValue.h"

namespace tessivane {

class KeyedArchiver {
public:
  KeyedArchiver();
  ~KeyedArchiver();
  KeyedArchiver(const KeyedArchiver&) = delete;
  KeyedArchiver& operator=(const KeyedArchiver&) = delete;

  static Data archivedData(const ArchiveValue& rootValue);
  static Data archivedDataWithRootObject(const Archivable& rootObject);

  void encodeBool(std::string_view key, bool value);
  void encodeInteger(std::string_view key, std::int64_t value);
  // Written as a 32-bit float: reads back as exactly this float.
  void encodeFloat(std::string_view key, float value);
  void encodeDouble(std::string_view key, double value);
  void encodeString(std::string_view key, std::string_view value);
  void encodeData(std::string_view key, std::span<const std::uint8_t> value);
  void encodeUrl(std::string_view key, const Url& value);
  void encodeRecord(std::string_view key, const BoxedRecord& value);
  void encodeObject(std::string_view key, const Archivable& object);
  // Any value, including arrays, sets and dictionaries of mixed content.
  void encodeValue(std::string_view key, const ArchiveValue& value);

  // The archive of the top-level keys written so far.
  Data encodedData() const;

private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace tessivane
