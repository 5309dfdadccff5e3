// ScriptSocketProtocol - where a store's script socket lies and how a connection opens.
#include "foundations/protocols/ScriptSocketProtocol.h"

#include <fmt/core.h>

#include <system_error>

#include "platform/core/Sha1Digest.h"

namespace tessivane {

Expected<std::filesystem::path> ScriptSocketProtocol::canonicalStoreFolder(const std::filesystem::path& storeFolder) {
  std::error_code error;
  std::filesystem::path canonical = std::filesystem::canonical(storeFolder, error);
  if (error)
    return unexpected(Error::io(fmt::format("There is no store in \"{}\": {}", storeFolder.string(), error.message())));
  return canonical;
}

Expected<std::filesystem::path> ScriptSocketProtocol::socketPath(const std::filesystem::path& socketFolder,
                                                                 const std::filesystem::path& storeFolder) {
  Expected<std::filesystem::path> canonical = canonicalStoreFolder(storeFolder);
  if (!canonical) return unexpected(canonical.error());
  // A name, not a secret: 64 bits keep two folders apart, and leave the path room within the bound
  // of a socket address. Were two to meet, the opening line tells the client.
  Sha1Digest digest;
  digest.update(canonical->native());
  return socketFolder / fmt::format("script-{}.sock", digest.hexDigest().substr(0, 16));
}

Value ScriptSocketProtocol::greeting(const std::filesystem::path& canonicalFolder) {
  return Value::Dictionary{{std::string(storeKey), canonicalFolder.string()}};
}

std::optional<std::filesystem::path> ScriptSocketProtocol::storeOfGreeting(const Value& greeting) {
  const Value::Dictionary* fields = greeting.dictionaryValue();
  if (fields == nullptr || fields->size() != 1) return std::nullopt;
  const Value* store = greeting.find(storeKey);
  const std::string* path = store != nullptr ? store->stringValue() : nullptr;
  if (path == nullptr || path->empty()) return std::nullopt;
  return std::filesystem::path(*path);
}

}  // namespace tessivane
