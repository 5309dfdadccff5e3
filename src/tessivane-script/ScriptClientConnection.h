// ScriptClientConnection - the client's end of the script socket: one request line out, one reply
// line in. A reply is at most maxReplyBytes long.
#pragma once

#include <cstddef>
#include <filesystem>
#include <memory>

#include "platform/core/Error.h"
#include "platform/core/Value.h"

namespace tessivane {

class ScriptClientConnection {
public:
  static constexpr std::size_t maxReplyBytes = std::size_t{256} << 20;

  // Connects to the socket at socketPath; fails when nobody serves it (or the path is too long).
  [[nodiscard]] static Expected<std::unique_ptr<ScriptClientConnection>> connect(
      const std::filesystem::path& socketPath);
  // Takes the connected descriptor.
  explicit ScriptClientConnection(int descriptor) : descriptor_(descriptor) {}
  ~ScriptClientConnection();
  ScriptClientConnection(const ScriptClientConnection&) = delete;
  ScriptClientConnection& operator=(const ScriptClientConnection&) = delete;

  // Sends request and answers the reply; fails when the application closed the connection first.
  [[nodiscard]] Expected<Value> exchange(const Value& request);

private:
  int descriptor_;
  std::string buffer_;
};

}  // namespace tessivane
