// ScriptClientConnection - the client's end of the script socket.
#include "tessivane-script/ScriptClientConnection.h"

#include <fmt/core.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <optional>
#include <string>

#include "foundations/protocols/ScriptSocketProtocol.h"
#include "platform/core/DecodeLimits.h"
#include "platform/core/ValueCodec.h"
#include "platform/ipc/UnixSocketAddress.h"

namespace tessivane {

// Opens a stream socket to the application and exchanges lines of JSON over it. connect reads the
// greeting before it hands the object out, so its caller gets either a connection with a known
// store or an error, which carries the greeting's own message where there is one. exchange writes
// one line and then waits for one; both it and connect read through nextLine, which keeps bytes
// beyond the newline in buffer_ for the following call. Replies are matched to requests by order
// alone, so exchanges must not overlap.
Expected<std::unique_ptr<ScriptClientConnection>> ScriptClientConnection::connect(
    const std::filesystem::path& socketPath) {
  Expected<sockaddr_un> address = unixSocketAddress(socketPath);
  if (!address) return unexpected(address.error());
  const int descriptor = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (descriptor < 0) return unexpected(Error::ioFromErrno("Cannot make a socket"));
  if (::connect(descriptor, reinterpret_cast<const sockaddr*>(&*address), sizeof *address) != 0) {
    // Built before the descriptor is closed, since close may change errno.
    Error error = Error::ioFromErrno(fmt::format("The application does not answer at {}", socketPath.string()));
    ::close(descriptor);
    return unexpected(error);
  }
  // From here the object owns the descriptor, so the early returns below close it through the
  // destructor.
  auto connection = std::make_unique<ScriptClientConnection>(descriptor);
  Expected<Value> greeting = connection->nextLine();
  if (!greeting) return unexpected(greeting.error());
  std::optional<std::filesystem::path> store = ScriptSocketProtocol::storeOfGreeting(*greeting);
  if (!store) {
    const Value* message = greeting->find("error") != nullptr ? greeting->find("error")->find("message") : nullptr;
    return unexpected(Error::io(message != nullptr && message->stringValue() != nullptr
                                    ? *message->stringValue()
                                    : std::string("The application at the socket names no store")));
  }
  connection->servedStore_ = std::move(*store);
  return connection;
}

ScriptClientConnection::~ScriptClientConnection() {
  ::close(descriptor_);
}

Expected<Value> ScriptClientConnection::exchange(const Value& request) {
  std::string line = encodeJsonText(request);
  line.push_back('\n');
  for (std::size_t sent = 0; sent < line.size();) {
    // send may take a part of the line, hence the loop over the rest. MSG_NOSIGNAL makes a closed
    // peer an error return; without it SIGPIPE could end the program.
    const ssize_t count = ::send(descriptor_, line.data() + sent, line.size() - sent, MSG_NOSIGNAL);
    if (count < 0 && errno == EINTR) continue;
    if (count <= 0) return unexpected(Error::ioFromErrno("The application closed the connection"));
    sent += static_cast<std::size_t>(count);
  }
  return nextLine();
}

Expected<Value> ScriptClientConnection::nextLine() {
  std::size_t end;
  // An earlier read may have left a whole line in the buffer, so it is searched before anything is
  // received.
  while ((end = buffer_.find('\n')) == std::string::npos) {
    // Tested before each read, so the buffer can pass the limit by at most one chunk of 64 KiB
    // before the reply is refused.
    if (buffer_.size() > maxReplyBytes) return unexpected(Error::limitExceeded("The reply is too long"));
    std::array<char, 64 * 1024> chunk;
    const ssize_t count = ::recv(descriptor_, chunk.data(), chunk.size(), 0);
    if (count < 0 && errno == EINTR) continue;
    if (count < 0) return unexpected(Error::ioFromErrno("The reply cannot be read"));
    if (count == 0) return unexpected(Error::io("The application closed the connection without a reply"));
    buffer_.append(chunk.data(), static_cast<std::size_t>(count));
  }
  const std::string reply = buffer_.substr(0, end);
  // Removes the newline as well; what follows it is the start of the next line.
  buffer_.erase(0, end + 1);
  return decodeJsonText(reply, DecodeLimits{.maxBytes = maxReplyBytes, .maxDepth = 64});
}

}  // namespace tessivane
