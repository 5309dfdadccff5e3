// KeyedUnarchiver - reads a keyed archive made by KeyedArchiver, treating the bytes as outside
// input.
//
// The bytes are bounded (size, nesting, element count) before they are parsed. Every object or
// record must be of a type registered with the ArchiveRegistry and named in the decoding site's
// AllowedTypes; anything else, a missing key or a value of the wrong kind is an Error whose
// message names the key path ("archive \"content\"[2].\"DPxValue\": ..."). Objects read their keys
// through the unarchiver they are given, which is positioned on them while they decode.
// Not thread-safe: one unarchiver per thread.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "platform/archive/AllowedTypes.h"
#include "platform/archive/ArchiveRegistry.h"
#include "platform/archive/ArchiveValue.h"
#include "platform/core/DecodeLimits.h"

namespace tessivane {

class KeyedUnarchiver {
public:
  ~KeyedUnarchiver();
  KeyedUnarchiver(KeyedUnarchiver&&) noexcept;
  KeyedUnarchiver& operator=(KeyedUnarchiver&&) noexcept;

  // The limits archives are checked against unless a caller passes its own.
  static DecodeLimits defaultLimits();

  // Opens an archive written with top-level keys.
  static Expected<KeyedUnarchiver> create(std::span<const std::uint8_t> bytes,
                                          const ArchiveRegistry& registry = ArchiveRegistry::shared(),
                                          const DecodeLimits& limits = defaultLimits());

  // The root value of an archive made by KeyedArchiver::archivedData().
  static Expected<ArchiveValue> unarchivedValue(std::span<const std::uint8_t> bytes, AllowedTypes allowed,
                                                const ArchiveRegistry& registry = ArchiveRegistry::shared(),
                                                const DecodeLimits& limits = defaultLimits());

  // The root object when it is a T; an error for any other root.
  template <typename T>
  static Expected<std::shared_ptr<T>> unarchivedObject(std::span<const std::uint8_t> bytes, AllowedTypes allowed,
                                                       const ArchiveRegistry& registry = ArchiveRegistry::shared(),
                                                       const DecodeLimits& limits = defaultLimits()) {
    Expected<ArchiveValue> root = unarchivedValue(bytes, allowed, registry, limits);
    if (!root) return unexpected(root.error());
    std::shared_ptr<T> object = root->objectAs<T>();
    if (!object) return unexpected(rootTypeMismatch(*root));
    return object;
  }

  bool containsValueForKey(std::string_view key) const;

  Expected<bool> decodeBool(std::string_view key) const;
  Expected<std::int64_t> decodeInteger(std::string_view key) const;
  Expected<float> decodeFloat(std::string_view key) const;
  Expected<double> decodeDouble(std::string_view key) const;
  Expected<std::string> decodeString(std::string_view key) const;
  Expected<Data> decodeData(std::string_view key) const;
  Expected<Url> decodeUrl(std::string_view key) const;
  // A record of the given type encoding.
  Expected<BoxedRecord> decodeRecord(std::string_view key, std::string_view typeEncoding);
  // Any value, objects and records restricted to allowed.
  Expected<ArchiveValue> decodeValue(std::string_view key, AllowedTypes allowed);

  // An object of type T (or derived from it) listed in allowed.
  template <typename T>
  Expected<std::shared_ptr<T>> decodeObject(std::string_view key, AllowedTypes allowed) {
    Expected<ArchiveValue> value = decodeValue(key, allowed);
    if (!value) return unexpected(value.error());
    std::shared_ptr<T> object = value->objectAs<T>();
    if (!object) return unexpected(wrongKind(key, "an object of an allowed type", *value));
    return object;
  }

  // Where the unarchiver stands, for messages: "archive \"content\"[2]".
  std::string currentPath() const;

private:
  struct Impl;
  explicit KeyedUnarchiver(std::unique_ptr<Impl> impl);

  // An unarchiver of impl's parsed root once its version is checked.
  static Expected<KeyedUnarchiver> opened(std::unique_ptr<Impl> impl, const ArchiveRegistry& registry);
  // The root set of an archive from its version item and its elements' items.
  static Expected<ArchiveValue> unarchivedRootSet(std::span<const std::uint8_t> versionItem,
                                                  std::span<const std::span<const std::uint8_t>> elements,
                                                  AllowedTypes allowed, const ArchiveRegistry& registry);

  static Error rootTypeMismatch(const ArchiveValue& root);
  Error wrongKind(std::string_view key, std::string_view expected, const ArchiveValue& found) const;

  std::unique_ptr<Impl> impl_;
};

}  // namespace tessivane
