// ScriptSocketProtocol - what the application and the script client tessivane-script agree on about
// the script socket: where a store's socket lies, and the line with which the application opens
// every connection.
//
// Each store has a socket of its own in the user's socket folder, named by a digest of the
// canonical path of the store's data folder (the folder TESSIVANE_HOME names), so that a copy of
// the application serves only the scripts meant for its store, however long the folder's path is.
// The first line the application sends on a connection is {"store": <that canonical path>}; the
// client goes on only when it names the store it meant to reach.
#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

#include "platform/core/Error.h"
#include "platform/core/Value.h"

namespace tessivane {

struct ScriptSocketProtocol {
  static constexpr std::string_view storeKey = "store";

  // The folder as both ends name it: absolute, without links or "..". An error when it is missing.
  [[nodiscard]] static Expected<std::filesystem::path> canonicalStoreFolder(const std::filesystem::path& storeFolder);
  // The socket of the store in storeFolder: "script-<16 hexadecimal digits>.sock" in socketFolder.
  [[nodiscard]] static Expected<std::filesystem::path> socketPath(const std::filesystem::path& socketFolder,
                                                                  const std::filesystem::path& storeFolder);

  // The opening line of a connection served for the store in canonicalFolder.
  static Value greeting(const std::filesystem::path& canonicalFolder);
  // The store an opening line names; none when it is no such line.
  static std::optional<std::filesystem::path> storeOfGreeting(const Value& greeting);
};

}  // namespace tessivane
