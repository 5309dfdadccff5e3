// ScriptClient - sends the requests of the command line to its store and prints the replies.
#include "tessivane-script/ScriptClient.h"

#include <fmt/core.h>

#include <memory>
#include <string>

#include "foundations/protocols/ScriptSocketProtocol.h"
#include "platform/core/Value.h"
#include "platform/core/ValueCodec.h"
#include "tessivane-script/ScriptClientArguments.h"
#include "tessivane-script/ScriptClientConnection.h"

namespace tessivane {
namespace {

// The number scripts receive for a request the application cannot read; the client uses it for a
// command line it cannot read either.
constexpr std::int64_t requestMalformed = -1700;

// The absence of a result decides, not the presence of an error.
bool isErrorReply(const Value& reply) {
  return reply.find("result") == nullptr;
}

// The reply as printed: with the store that answered.
Value answeredBy(Value reply, const std::filesystem::path& store) {
  // A reply that is no dictionary stays as it is; a store entry already in the reply is
  // overwritten.
  if (Value::Dictionary* fields = reply.dictionaryValue())
    fields->insert_or_assign(std::string(ScriptSocketProtocol::storeKey), Value(store.string()));
  return reply;
}

}  // namespace

// Parses the command line, finds the store's socket, sends the requests in order over one
// connection and prints the replies together at the end. The exit code separates a failure to
// reach the store from an error reply or an unreadable command line.
int ScriptClient::run(std::span<const std::string_view> arguments, const Places& places, std::ostream& output,
                      std::ostream& errors) {
  std::expected<ScriptClientArguments, std::string> parsed = ScriptClientArguments::parse(arguments);
  if (!parsed) {
    // The parse error is printed as JSON on output, so a calling script can read it like a reply;
    // the usage text goes to errors.
    const Value reply =
        Value::Dictionary{{"error", Value::Dictionary{{"number", requestMalformed}, {"message", parsed.error()}}}};
    output << encodeJsonText(reply, 2) << '\n';
    errors << ScriptClientArguments::usage();
    return exitScriptError;
  }
  if (parsed->wantsUsage) {
    output << ScriptClientArguments::usage();
    return exitSucceeded;
  }
  const auto unreachable = [&errors](const std::string& message) {
    errors << "tessivane-script: " << message << '\n';
    return exitUnreachable;
  };
  // The canonical path matters twice: the socket path is derived from it, and it is compared below
  // with the store the connection reports.
  Expected<std::filesystem::path> store =
      ScriptSocketProtocol::canonicalStoreFolder(parsed->home.value_or(places.defaultStoreFolder));
  if (!store) return unreachable(store.error().message());
  // The caller's failure to find the socket folder surfaces only here, so usage and parse errors
  // are answered without one.
  if (!places.socketFolder) return unreachable(places.socketFolder.error().message());
  Expected<std::filesystem::path> socketPath = ScriptSocketProtocol::socketPath(*places.socketFolder, *store);
  if (!socketPath) return unreachable(socketPath.error().message());
  Expected<std::unique_ptr<ScriptClientConnection>> connection = ScriptClientConnection::connect(*socketPath);
  if (!connection)
    return unreachable(fmt::format("No Tessivane serves the store in \"{}\": {}", store->string(),
                                   connection.error().message()));
  const std::filesystem::path& served = (*connection)->servedStore();
  // Must stay ahead of the loop, so that no request reaches another store.
  if (served != *store)
    return unreachable(fmt::format("The socket of the store in \"{}\" is served for the store in \"{}\"; nothing "
                                   "was sent.",
                                   store->string(), served.string()));
  Value::Array replies;
  bool failed = false;
  for (const Value& request : parsed->requests) {
    Expected<Value> reply = (*connection)->exchange(request);
    // A broken exchange ends the run with nothing on output, not even the replies already
    // received.
    if (!reply) return unreachable(reply.error().message());
    // An error reply does not stop the run: if the second of three requests fails, the third is
    // still sent, all three replies are printed and the exit code is exitScriptError. The test
    // comes before the reply is moved from.
    failed = failed || isErrorReply(*reply);
    replies.push_back(answeredBy(std::move(*reply), served));
  }
  // A batch prints an array even for one reply. Otherwise front() relies on the parser having
  // given at least one request.
  output << encodeJsonText(parsed->isBatch ? Value(std::move(replies)) : replies.front(), 2) << '\n';
  return failed ? exitScriptError : exitSucceeded;
}

}  // namespace tessivane
