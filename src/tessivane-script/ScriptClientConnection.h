// ScriptClientConnection - the client's end of a store's script socket: the application's opening
// line, which names the store it serves, then one request line out and one reply line in at a
// time. A line is at most maxReplyBytes long.
#pragma once

#include <cstddef>
#include <filesystem>
#include <memory>
#include <string>

#include "platform/core/Error.h"
#include "platform/core/Value.h"

namespace tessivane {

class ScriptClientConnection {
public:
  static constexpr std::size_t maxReplyBytes = std::size_t{256} << 20;

  // Connects to the socket at socketPath and reads the opening line; fails when nobody serves it
  // (or the path is too long), or when the application refuses the connection (its reason).
  [[nodiscard]] static Expected<std::unique_ptr<ScriptClientConnection>> connect(
      const std::filesystem::path& socketPath);
  // Takes the connected descriptor.
  explicit ScriptClientConnection(int descriptor) : descriptor_(descriptor) {}
  ~ScriptClientConnection();
  ScriptClientConnection(const ScriptClientConnection&) = delete;
  ScriptClientConnection& operator=(const ScriptClientConnection&) = delete;

  // The store the application serves, as its opening line names it.
  const std::filesystem::path& servedStore() const { return servedStore_; }

  // Sends request and answers the reply; fails when the application closed the connection first.
  [[nodiscard]] Expected<Value> exchange(const Value& request);

private:
  [[nodiscard]] Expected<Value> nextLine();

  int descriptor_;
  std::string buffer_;
  std::filesystem::path servedStore_;
};

}  // namespace tessivane
