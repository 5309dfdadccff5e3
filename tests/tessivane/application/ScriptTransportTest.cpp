// The script socket and the client: requests as JSON lines over a socket pair, the server's socket
// file, refused peers, bounds, and the client's exit codes.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/core/ValueCodec.h"
#include "platform/ipc/UnixSocketAddress.h"
#include "support/TemporaryFolder.h"
#include "tessivane-script/ScriptClient.h"
#include "tessivane-script/ScriptClientArguments.h"
#include "tessivane-script/ScriptClientConnection.h"
#include "tessivane/application/ScriptCommand.h"
#include "tessivane/application/ScriptConnection.h"
#include "tessivane/application/ScriptSocketServer.h"

namespace tessivane {
namespace {

// Answers {"result": request}.
std::optional<Value> echo(const Value& request) {
  return Value(Value::Dictionary{{"result", request}});
}

// A socket pair whose one end a ScriptConnection serves on its own thread.
class ServedSocketPair {
public:
  explicit ServedSocketPair(ScriptTransportLimits limits = {}) {
    int ends[2];
    EXPECT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends), 0);
    client_ = ends[0];
    served_ = ends[1];
    thread_ = std::thread([this, limits] {
      ScriptConnection(served_, limits).serve(echo);
      ::close(served_);
    });
  }
  ~ServedSocketPair() {
    closeClient();
    thread_.join();
  }
  void write(std::string_view bytes) {
    for (std::size_t sent = 0; sent < bytes.size();) {
      const ssize_t count = ::send(client_, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
      if (count <= 0) return;  // the server closed
      sent += static_cast<std::size_t>(count);
    }
  }
  // The lines the server answered until it closed.
  std::vector<Value> repliesUntilClosed() {
    ::shutdown(client_, SHUT_WR);
    std::string text;
    char chunk[4096];
    ssize_t count;
    while ((count = ::recv(client_, chunk, sizeof chunk, 0)) > 0) text.append(chunk, static_cast<std::size_t>(count));
    std::vector<Value> replies;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
      Expected<Value> reply = decodeJsonText(line);
      EXPECT_TRUE(reply.has_value()) << line;
      if (reply) replies.push_back(*reply);
    }
    return replies;
  }
  void closeClient() {
    if (client_ >= 0) ::close(client_);
    client_ = -1;
  }

private:
  int client_ = -1;
  int served_ = -1;
  std::thread thread_;
};

std::optional<std::int64_t> transportErrorNumber(const Value& reply) {
  const Value* error = reply.find("error");
  return error == nullptr ? std::nullopt : error->find("number")->integerValue();
}

TEST(ScriptConnection, RequestsAreAnsweredInOrderAndABadLineSpoilsNoOther) {
  ServedSocketPair pair;
  pair.write("{\"n\": 1}\n\n   \nnot json\n{\"n\": 2}\r\n{\"n\":");
  pair.write(" 3}");  // the last request may lack its line end
  const std::vector<Value> replies = pair.repliesUntilClosed();
  ASSERT_EQ(replies.size(), 4u);
  EXPECT_EQ(replies[0], Value(Value::Dictionary{{"result", Value::Dictionary{{"n", 1}}}}));
  EXPECT_EQ(transportErrorNumber(replies[1]), ScriptCommand::requestMalformed);
  EXPECT_EQ(replies[2], Value(Value::Dictionary{{"result", Value::Dictionary{{"n", 2}}}}));
  EXPECT_EQ(replies[3], Value(Value::Dictionary{{"result", Value::Dictionary{{"n", 3}}}}));
}

// Over the bounds: a request longer than the size bound (whether or not its line has ended) gets an
// error and closes the connection; one nested deeper than the bound gets an error and the
// connection goes on.
TEST(ScriptConnection, RequestsOverTheBoundsAreRefused) {
  const std::size_t bound = std::size_t{1} << 20;
  const std::string deep = std::string(10'000, '[') + std::string(10'000, ']') + "\n";
  {
    ServedSocketPair pair;
    pair.write(deep);
    pair.write("{\"n\": 1}\n");
    const std::vector<Value> replies = pair.repliesUntilClosed();
    ASSERT_EQ(replies.size(), 2u);
    EXPECT_EQ(transportErrorNumber(replies[0]), ScriptCommand::requestMalformed);
    EXPECT_FALSE(transportErrorNumber(replies[1]).has_value());
  }
  for (bool lineEnded : {true, false}) {
    SCOPED_TRACE(lineEnded);
    ServedSocketPair pair;
    pair.write("{\"n\": 1}\n");
    pair.write("{\"text\": \"" + std::string(bound, 'x') + "\"}" + (lineEnded ? "\n{\"n\": 2}\n" : ""));
    const std::vector<Value> replies = pair.repliesUntilClosed();
    ASSERT_EQ(replies.size(), 2u);
    EXPECT_FALSE(transportErrorNumber(replies[0]).has_value());
    EXPECT_EQ(transportErrorNumber(replies[1]), ScriptCommand::requestMalformed);
  }
}

TEST(ScriptConnection, ARequestJustWithinTheBoundIsServed) {
  ScriptTransportLimits limits;
  limits.maxRequestBytes = 64;
  ServedSocketPair pair(limits);
  const std::string request = "{\"t\": \"" + std::string(64 - 9, 'x') + "\"}";
  ASSERT_EQ(request.size(), 64u);
  pair.write(request + "\n");
  const std::vector<Value> replies = pair.repliesUntilClosed();
  ASSERT_EQ(replies.size(), 1u);
  EXPECT_FALSE(transportErrorNumber(replies[0]).has_value());
}

class ScriptSocketServerTest : public ::testing::Test {
protected:
  std::unique_ptr<ScriptSocketServer> start(ScriptServerOptions options = {}) {
    Expected<std::unique_ptr<ScriptSocketServer>> server = ScriptSocketServer::start(
        folder.path(), [this](const Value& request) { return record(request); }, options);
    EXPECT_TRUE(server.has_value()) << (server ? "" : server.error().message());
    return server ? std::move(*server) : nullptr;
  }
  std::optional<Value> record(const Value& request) {
    std::lock_guard lock(mutex);
    served.push_back(request);
    return echo(request);
  }
  std::filesystem::path socketPath() const { return folder.path() / "script.sock"; }
  int runClient(std::vector<std::string_view> arguments, std::string* output = nullptr) {
    std::ostringstream out, errors;
    const int exitCode = ScriptClient::run(arguments, socketPath(), out, errors);
    if (output) *output = out.str();
    return exitCode;
  }

  testing::TemporaryFolder folder{"tessivane-script"};
  std::mutex mutex;
  std::vector<Value> served;
};

TEST_F(ScriptSocketServerTest, TheSocketIsTheUsersAloneAndGoesWithTheServer) {
  std::unique_ptr<ScriptSocketServer> server = start();
  ASSERT_NE(server, nullptr);
  struct stat status {};
  ASSERT_EQ(::stat(socketPath().c_str(), &status), 0);
  EXPECT_TRUE(S_ISSOCK(status.st_mode));
  EXPECT_EQ(status.st_mode & 0777, 0600u);
  server.reset();
  EXPECT_FALSE(std::filesystem::exists(socketPath()));
}

// A socket file that nobody answers is replaced; one a live server answers is left to it.
TEST_F(ScriptSocketServerTest, AStaleSocketIsReplacedALiveOneIsNot) {
  {
    const int stale = ::socket(AF_UNIX, SOCK_STREAM, 0);
    Expected<sockaddr_un> address = unixSocketAddress(socketPath());
    ASSERT_TRUE(address.has_value());
    ASSERT_EQ(::bind(stale, reinterpret_cast<const sockaddr*>(&*address), sizeof *address), 0);
    ::close(stale);  // its file stays behind
  }
  std::unique_ptr<ScriptSocketServer> first = start();
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(runClient({"get", "sortedChromatograms"}), ScriptClient::exitSucceeded);

  Expected<std::unique_ptr<ScriptSocketServer>> second = ScriptSocketServer::start(folder.path(), echo);
  ASSERT_FALSE(second.has_value());
  EXPECT_NE(second.error().message().find("Another copy of the application"), std::string::npos);
  EXPECT_EQ(runClient({"get", "sortedIonGroups"}), ScriptClient::exitSucceeded);

  first.reset();  // a copy started after the first has ended serves again
  EXPECT_NE(start(), nullptr);
}

TEST_F(ScriptSocketServerTest, ASocketPathTooLongForAnAddressIsRefused) {
  const std::filesystem::path deepFolder = folder.path() / std::string(120, 'f');
  std::filesystem::create_directory(deepFolder);
  EXPECT_FALSE(ScriptSocketServer::start(deepFolder, echo).has_value());
  std::ostringstream out, errors;
  EXPECT_EQ(ScriptClient::run(std::vector<std::string_view>{"get", "sortedChromatograms"}, deepFolder / "script.sock",
                              out, errors),
            ScriptClient::exitUnreachable);
}

// A peer the check refuses (here every peer, as one of another user would be) is closed unheard.
TEST_F(ScriptSocketServerTest, APeerOfAnotherUserIsClosedUnheard) {
  ScriptServerOptions options;
  options.peerCheck = [](int) -> Expected<void> {
    return unexpected(Error::invalidArgument("Refused a peer of user 4242"));
  };
  std::unique_ptr<ScriptSocketServer> server = start(options);
  ASSERT_NE(server, nullptr);
  EXPECT_EQ(runClient({"get", "sortedChromatograms"}), ScriptClient::exitUnreachable);
  EXPECT_TRUE(served.empty());
}

// Two clients at once: the second is served once the first has closed.
TEST_F(ScriptSocketServerTest, TwoClientsAreServedOneAfterTheOther) {
  std::unique_ptr<ScriptSocketServer> server = start();
  ASSERT_NE(server, nullptr);
  Expected<std::unique_ptr<ScriptClientConnection>> first = ScriptClientConnection::connect(socketPath());
  ASSERT_TRUE(first.has_value());
  ASSERT_TRUE((*first)->exchange(Value::Dictionary{{"client", 1}}).has_value());
  std::thread second([this] {
    Expected<std::unique_ptr<ScriptClientConnection>> connection = ScriptClientConnection::connect(socketPath());
    ASSERT_TRUE(connection.has_value());
    EXPECT_TRUE((*connection)->exchange(Value::Dictionary{{"client", 2}}).has_value());
  });
  ASSERT_TRUE((*first)->exchange(Value::Dictionary{{"client", 1}}).has_value());
  first->reset();
  second.join();
  std::lock_guard lock(mutex);
  ASSERT_EQ(served.size(), 3u);
  EXPECT_EQ(served[2], Value(Value::Dictionary{{"client", 2}}));
}

TEST_F(ScriptSocketServerTest, TheClientPrintsTheReplyAndTellsErrorsByItsExitCode) {
  EXPECT_EQ(runClient({"get", "sortedChromatograms"}), ScriptClient::exitUnreachable);  // nobody serves yet

  Expected<std::unique_ptr<ScriptSocketServer>> server =
      ScriptSocketServer::start(folder.path(), [](const Value& request) -> std::optional<Value> {
        if (request.find("key") != nullptr && *request.find("key")->stringValue() == "sortedNothing")
          return Value(Value::Dictionary{{"error", Value::Dictionary{{"number", -1728}, {"message", "none"}}}});
        return echo(request);
      });
  ASSERT_TRUE(server.has_value());
  std::string output;
  EXPECT_EQ(runClient({"get", "sortedChromatograms", "2"}, &output), ScriptClient::exitSucceeded);
  EXPECT_EQ(decodeJsonText(output).value(),
            Value(Value::Dictionary{
                {"result", Value::Dictionary{{"command", "get"}, {"key", "sortedChromatograms"}, {"index", 2}}}}));
  EXPECT_EQ(runClient({"get", "sortedNothing"}), ScriptClient::exitScriptError);
  EXPECT_EQ(runClient({"get"}, &output), ScriptClient::exitScriptError);
  EXPECT_NE(output.find("\"error\""), std::string::npos);

  const std::filesystem::path batch = folder.path() / "batch.json";
  std::ofstream(batch)
      << R"([{"command": "get", "key": "sortedIonGroups"}, {"command": "get", "key": "sortedNothing"}])";
  EXPECT_EQ(runClient({"--batch", batch.c_str()}, &output), ScriptClient::exitScriptError);
  Expected<Value> replies = decodeJsonText(output);
  ASSERT_TRUE(replies.has_value());
  ASSERT_NE(replies->arrayValue(), nullptr);
  EXPECT_EQ(replies->arrayValue()->size(), 2u);
}

TEST(ScriptClientArguments, CommandLinesBecomeRequests) {
  struct Case {
    std::vector<std::string_view> arguments;
    std::string_view request;  // empty: refused
  };
  const Case cases[] = {
      {{"get", "sortedIonGroups"}, R"({"command": "get", "key": "sortedIonGroups"})"},
      {{"get", "sortedIonGroups", "2"}, R"({"command": "get", "key": "sortedIonGroups", "index": 2})"},
      {{"delete", "sortedIonGroups", "2"}, R"({"command": "delete", "key": "sortedIonGroups", "index": 2})"},
      {{"get", "sortedChromatograms", "--name", "Run 1"},
       R"({"command": "get", "key": "sortedChromatograms", "name": "Run 1"})"},
      {{"delete", "--to", R"({"collection": "c", "position": [0, 1]})"},
       R"({"command": "delete", "to": {"collection": "c", "position": [0, 1]}})"},
      {{"make", "IonGroup", "ionGroupName=X", "count=3", "label=\"3\"", "flag=true"},
       R"({"command": "make", "class": "IonGroup",
           "properties": {"ionGroupName": "X", "count": 3, "label": "3", "flag": true}})"},
      {{"call", "addLabel:", "--to", R"({"key": "sortedChromatograms", "index": 0})", "text=a=b"},
       R"({"command": "call", "selector": "addLabel:", "to": {"key": "sortedChromatograms", "index": 0},
           "arguments": {"text": "a=b"}})"},
      {{}, ""},
      {{"fetch", "sortedIonGroups"}, ""},
      {{"get"}, ""},
      {{"get", "sortedIonGroups", "-1"}, ""},
      {{"get", "sortedIonGroups", "99999999999999999999"}, ""},
      {{"get", "sortedIonGroups", "1", "2"}, ""},
      {{"delete", "sortedIonGroups"}, ""},
      {{"delete", "--to"}, ""},
      {{"delete", "--to", "[1]"}, ""},
      {{"make", "IonGroup", "noValue"}, ""},
      {{"make", "IonGroup", "=3"}, ""},
      {{"call", "addLabel:", "text=a"}, ""},
      {{"call", "addLabel:", "--to", "[1]"}, ""},
      {{"--batch"}, ""},
      {{"--batch", "/nonexistent/batch.json"}, ""},
  };
  for (const Case& c : cases) {
    std::string line;
    for (std::string_view argument : c.arguments) line += std::string(argument) + " ";
    std::expected<ScriptClientArguments, std::string> parsed = ScriptClientArguments::parse(c.arguments);
    if (c.request.empty()) {
      EXPECT_FALSE(parsed.has_value()) << line;
      continue;
    }
    ASSERT_TRUE(parsed.has_value()) << line << ": " << parsed.error();
    ASSERT_EQ(parsed->requests.size(), 1u);
    EXPECT_EQ(parsed->requests[0], decodeJsonText(c.request).value()) << line;
  }
  for (std::string_view batch : {"{}", "[1]", "[", "[{}, 2]"})
    EXPECT_FALSE(ScriptClientArguments::parseBatch(batch).has_value()) << batch;
}

}  // namespace
}  // namespace tessivane
