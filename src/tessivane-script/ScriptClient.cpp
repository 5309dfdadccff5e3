// ScriptClient - sends the requests of the command line and prints the replies.
#include "tessivane-script/ScriptClient.h"

#include <memory>

#include "platform/core/Value.h"
#include "platform/core/ValueCodec.h"
#include "tessivane-script/ScriptClientArguments.h"
#include "tessivane-script/ScriptClientConnection.h"

namespace tessivane {
namespace {

// The number scripts receive for a request the application cannot read; the client uses it for a
// command line it cannot read either.
constexpr std::int64_t requestMalformed = -1700;

bool isErrorReply(const Value& reply) {
  return reply.find("result") == nullptr;
}

}  // namespace

int ScriptClient::run(std::span<const std::string_view> arguments, const std::filesystem::path& socketPath,
                      std::ostream& output, std::ostream& errors) {
  std::expected<ScriptClientArguments, std::string> parsed = ScriptClientArguments::parse(arguments);
  if (!parsed) {
    const Value reply =
        Value::Dictionary{{"error", Value::Dictionary{{"number", requestMalformed}, {"message", parsed.error()}}}};
    output << encodeJsonText(reply, 2) << '\n';
    errors << ScriptClientArguments::usage();
    return exitScriptError;
  }
  Expected<std::unique_ptr<ScriptClientConnection>> connection = ScriptClientConnection::connect(socketPath);
  if (!connection) {
    errors << "tessivane-script: " << connection.error().message() << '\n';
    return exitUnreachable;
  }
  Value::Array replies;
  bool failed = false;
  for (const Value& request : parsed->requests) {
    Expected<Value> reply = (*connection)->exchange(request);
    if (!reply) {
      errors << "tessivane-script: " << reply.error().message() << '\n';
      return exitUnreachable;
    }
    failed = failed || isErrorReply(*reply);
    replies.push_back(std::move(*reply));
  }
  output << encodeJsonText(parsed->isBatch ? Value(std::move(replies)) : replies.front(), 2) << '\n';
  return failed ? exitScriptError : exitSucceeded;
}

}  // namespace tessivane
