// The script socket and the client: requests as JSON lines over a socket pair, each store's socket
// file, refused peers, connections served side by side, idle and connection bounds, and the
// client's store, output and exit codes.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <future>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "foundations/protocols/ScriptSocketProtocol.h"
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
  // The request comes back inside the reply, so a test can see exactly what was decoded from the
  // bytes it sent and which reply belongs to which request.
  return Value(Value::Dictionary{{"result", request}});
}

// A socket pair whose one end a ScriptConnection serves on its own thread.
class ServedSocketPair {
public:
  // The constructor returns while the other end is already being served. The limits are captured
  // by value because the parameter is gone by the time the thread may read it.
  explicit ServedSocketPair(ScriptTransportLimits limits = {}) {
    int ends[2];
    EXPECT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends), 0);
    client_ = ends[0];
    served_ = ends[1];
    thread_ = std::thread([this, limits] {
      // The end is closed only once serve has returned. That close is what lets the client's
      // reading loop finish.
      ScriptConnection(served_, limits).serve(echo);
      ::close(served_);
    });
  }
  // The client's end is closed first, so that the serving thread sees the end of its input and
  // returns. Joining first could wait forever on a connection that is still open.
  ~ServedSocketPair() {
    closeClient();
    thread_.join();
  }
  void write(std::string_view bytes) {
    // A stream socket may take fewer bytes than offered, above all with the requests of over a
    // megabyte, so the rest is sent until nothing is left.
    for (std::size_t sent = 0; sent < bytes.size();) {
      // Without MSG_NOSIGNAL, writing to a connection the server has closed would raise SIGPIPE
      // and end the whole test program. With it, the call returns an error and the loop stops.
      const ssize_t count = ::send(client_, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
      if (count <= 0) return;  // the server closed
      sent += static_cast<std::size_t>(count);
    }
  }
  // The lines the server answered until it closed.
  std::vector<Value> repliesUntilClosed() {
    ::shutdown(client_, SHUT_WR);
    // Only the sending side was shut down above: the server sees the end of the requests while its
    // replies can still be read. Everything is gathered before it is split, as a chunk may end in
    // the middle of a line.
    std::string text;
    char chunk[4096];
    ssize_t count;
    while ((count = ::recv(client_, chunk, sizeof chunk, 0)) > 0) text.append(chunk, static_cast<std::size_t>(count));
    std::vector<Value> replies;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
      Expected<Value> reply = decodeJsonText(line);
      EXPECT_TRUE(reply.has_value()) << line;
      // A line that is not JSON fails the test and is left out, so later checks on the number of
      // replies see it missing as well.
      if (reply) replies.push_back(*reply);
    }
    return replies;
  }
  // May be called more than once. The descriptor is set to -1, so a second call cannot close a
  // number that the system has meanwhile given to another file.
  void closeClient() {
    if (client_ >= 0) ::close(client_);
    client_ = -1;
  }

private:
  int client_ = -1;
  // Closed by the serving thread and never by the destructor, which would otherwise close it
  // twice.
  int served_ = -1;
  std::thread thread_;
};

// No value means the reply has no error, which the tests use as the sign of a request that was
// served.
std::optional<std::int64_t> transportErrorNumber(const Value& reply) {
  const Value* error = reply.find("error");
  return error == nullptr ? std::nullopt : error->find("number")->integerValue();
}

TEST(ScriptConnection, RequestsAreAnsweredInOrderAndABadLineSpoilsNoOther) {
  ServedSocketPair pair;
  // Six lines go in and four replies come out. The empty line and the line of spaces get none,
  // "not json" gets an error in its place, the carriage return before the line end is ignored, and
  // the last request arrives in two writes.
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
  // This is 1,048,576 bytes, the size limit that applies to a pair made without limits of its own.
  const std::size_t bound = std::size_t{1} << 20;
  // About 20,000 bytes in all, far below the size limit, so it can only be refused for its 10,000
  // levels of nesting.
  const std::string deep = std::string(10'000, '[') + std::string(10'000, ']') + "\n";
  {
    ServedSocketPair pair;
    pair.write(deep);
    pair.write("{\"n\": 1}\n");
    const std::vector<Value> replies = pair.repliesUntilClosed();
    // Two replies show that the connection went on after the refusal and still served the plain
    // request.
    ASSERT_EQ(replies.size(), 2u);
    EXPECT_EQ(transportErrorNumber(replies[0]), ScriptCommand::requestMalformed);
    EXPECT_FALSE(transportErrorNumber(replies[1]).has_value());
  }
  for (bool lineEnded : {true, false}) {
    SCOPED_TRACE(lineEnded);
    ServedSocketPair pair;
    pair.write("{\"n\": 1}\n");
    // The quoted text alone fills the limit and the 12 characters around it push the request over.
    // With the line ended, another request follows, which must stay unanswered because the
    // connection closes.
    pair.write("{\"text\": \"" + std::string(bound, 'x') + "\"}" + (lineEnded ? "\n{\"n\": 2}\n" : ""));
    const std::vector<Value> replies = pair.repliesUntilClosed();
    // The same count in both rounds: one reply to the small request and one error. A third reply
    // would mean that the request after the long one was still read.
    ASSERT_EQ(replies.size(), 2u);
    EXPECT_FALSE(transportErrorNumber(replies[0]).has_value());
    EXPECT_EQ(transportErrorNumber(replies[1]), ScriptCommand::requestMalformed);
  }
}

TEST(ScriptConnection, ARequestJustWithinTheBoundIsServed) {
  ScriptTransportLimits limits;
  limits.maxRequestBytes = 64;
  ServedSocketPair pair(limits);
  // The characters around the text number 7 before and 2 after, so 55 letters make exactly 64. The
  // line end sent after it is not counted against the limit.
  const std::string request = "{\"t\": \"" + std::string(64 - 9, 'x') + "\"}";
  ASSERT_EQ(request.size(), 64u);
  pair.write(request + "\n");
  const std::vector<Value> replies = pair.repliesUntilClosed();
  ASSERT_EQ(replies.size(), 1u);
  EXPECT_FALSE(transportErrorNumber(replies[0]).has_value());
}

// The fixture gives each test a socket folder and two store folders and records the requests that
// reach a handler. Servers are locals of the tests, so they stop before the mutex and the list
// their threads use are destroyed. The tests use the real client through runClient, or a raw
// socket where the client would not behave badly enough.
class ScriptSocketServerTest : public ::testing::Test {
protected:
  // Both store folders must exist before a server or client is given them, as a store is known by
  // its canonical path and a missing one is refused.
  ScriptSocketServerTest() {
    std::filesystem::create_directories(store);
    std::filesystem::create_directories(otherStore);
  }

  // An empty folder stands for the usual store, since a default argument cannot name a member. A
  // failed start is reported here and gives null, which the tests check before they go on.
  std::unique_ptr<ScriptSocketServer> start(ScriptServerOptions options = {},
                                            const std::filesystem::path& storeFolder = {}) {
    Expected<std::unique_ptr<ScriptSocketServer>> server = ScriptSocketServer::start(
        folder.path(), storeFolder.empty() ? store : storeFolder,
        [this](const Value& request) { return record(request); }, options);
    EXPECT_TRUE(server.has_value()) << (server ? "" : server.error().message());
    return server ? std::move(*server) : nullptr;
  }
  // Runs on the server's threads, several of which may be active at once, so the list is only
  // touched under the lock.
  std::optional<Value> record(const Value& request) {
    std::lock_guard lock(mutex);
    served.push_back(request);
    return echo(request);
  }
  // Works out the path from the socket folder and the store, without asking a server, and so can
  // check where a server put its file or place a file there before one starts.
  std::filesystem::path socketPath(const std::filesystem::path& storeFolder) const {
    return ScriptSocketProtocol::socketPath(folder.path(), storeFolder).value();
  }
  // The client may run on the test's own thread, because the handlers run on the server's threads
  // and need no main queue. A --home among the arguments takes the place of the store given here.
  int runClient(std::vector<std::string_view> arguments, std::string* output = nullptr, std::string* errors = nullptr) {
    std::ostringstream out, err;
    const int exitCode = ScriptClient::run(arguments, {folder.path(), store}, out, err);
    if (output) *output = out.str();
    if (errors) *errors = err.str();
    return exitCode;
  }
  std::size_t servedCount() {
    std::lock_guard lock(mutex);
    return served.size();
  }

  testing::TemporaryFolder folder{"tessivane-script"};
  // Initialised from `folder`, which must therefore stay declared before it.
  const std::filesystem::path store = folder.path() / "store";
  const std::filesystem::path otherStore = folder.path() / "other store";
  std::mutex mutex;
  std::vector<Value> served;
};

TEST_F(ScriptSocketServerTest, TheSocketIsTheUsersAloneAndGoesWithTheServer) {
  std::unique_ptr<ScriptSocketServer> server = start();
  ASSERT_NE(server, nullptr);
  EXPECT_EQ(server->socketPath(), socketPath(store));
  EXPECT_EQ(server->socketPath().parent_path(), folder.path());
  struct stat status {};
  ASSERT_EQ(::stat(server->socketPath().c_str(), &status), 0);
  EXPECT_TRUE(S_ISSOCK(status.st_mode));
  // Exactly read and write for the owner: a bit for the group or for others would let another user
  // connect.
  EXPECT_EQ(status.st_mode & 0777, 0600u);
  // Destroying the server must take its file away. A file left behind would look like a server to
  // the next client.
  server.reset();
  EXPECT_FALSE(std::filesystem::exists(socketPath(store)));
}

// Each store has its socket: two servers of two stores in one socket folder each answer the
// scripts meant for their own store, and every reply names the store that answered.
TEST_F(ScriptSocketServerTest, TwoStoresEachAnswerTheirOwnScripts) {
  std::unique_ptr<ScriptSocketServer> first = start();
  std::unique_ptr<ScriptSocketServer> second = start({}, otherStore);
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  EXPECT_NE(first->socketPath(), second->socketPath());
  for (const std::filesystem::path& storeFolder : {store, otherStore}) {
    std::string output;
    const std::string home = storeFolder.string();
    ASSERT_EQ(runClient({"--home", home, "get", "sortedChromatograms"}, &output), ScriptClient::exitSucceeded);
    // Replies name the canonical path, so the expected path has to be resolved the same way in
    // case the temporary folder is reached through a link.
    EXPECT_EQ(*decodeJsonText(output).value().find("store")->stringValue(),
              std::filesystem::canonical(storeFolder).string());
  }
  // A store reached by another path is the same store.
  std::string output;
  // The text of this path differs from the store's, so it would lead to another socket if the
  // client did not resolve it first.
  const std::string roundabout = (store / ".." / "store").string();
  EXPECT_EQ(runClient({"--home", roundabout, "get", "sortedIonGroups"}, &output), ScriptClient::exitSucceeded);
  EXPECT_EQ(*decodeJsonText(output).value().find("store")->stringValue(), std::filesystem::canonical(store).string());
}

// A socket file that nobody answers is replaced; one a live server answers is left to it.
TEST_F(ScriptSocketServerTest, AStaleSocketIsReplacedALiveOneIsNot) {
  {
    // This socket is bound but never listens, so a connection to its file is refused. That is the
    // state a program leaves when it ends without removing its file.
    const int stale = ::socket(AF_UNIX, SOCK_STREAM, 0);
    Expected<sockaddr_un> address = unixSocketAddress(socketPath(store));
    ASSERT_TRUE(address.has_value());
    ASSERT_EQ(::bind(stale, reinterpret_cast<const sockaddr*>(&*address), sizeof *address), 0);
    ::close(stale);  // its file stays behind
  }
  std::unique_ptr<ScriptSocketServer> first = start();
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(runClient({"get", "sortedChromatograms"}), ScriptClient::exitSucceeded);

  // Started directly and not through the helper, which would report the expected refusal as a
  // failure.
  Expected<std::unique_ptr<ScriptSocketServer>> second = ScriptSocketServer::start(folder.path(), store, echo);
  ASSERT_FALSE(second.has_value());
  EXPECT_NE(second.error().message().find("Another copy of the application"), std::string::npos);
  // The refused server must not have removed or replaced the file of the first on its way out.
  EXPECT_EQ(runClient({"get", "sortedIonGroups"}), ScriptClient::exitSucceeded);

  first.reset();  // a copy started after the first has ended serves again
  // The new server lives only to the end of this statement, which is enough to show that the place
  // was free.
  EXPECT_NE(start(), nullptr);
}

// A socket served for another store (here moved into this store's place) is left unasked.
TEST_F(ScriptSocketServerTest, ASocketServedForAnotherStoreIsLeftUnasked) {
  std::unique_ptr<ScriptSocketServer> other = start({}, otherStore);
  ASSERT_NE(other, nullptr);
  // Renaming keeps the socket joined to the server that listens on it, so a client of this store
  // now reaches the server of the other one.
  std::filesystem::rename(other->socketPath(), socketPath(store));
  std::string errors;
  // A delete is used because it is the request that must on no account reach the wrong store.
  EXPECT_EQ(runClient({"delete", "sortedIonGroups", "0"}, nullptr, &errors), ScriptClient::exitUnreachable);
  EXPECT_NE(errors.find("nothing was sent"), std::string::npos) << errors;
  // The client's message alone would not prove it; the empty list shows that no request came to
  // the handler.
  EXPECT_EQ(servedCount(), 0u);
}

TEST_F(ScriptSocketServerTest, ASocketPathTooLongForAnAddressIsRefused) {
  // The address of a Unix socket holds little more than 100 bytes on Linux. A name of 120 letters
  // is over that by itself, yet is a valid folder name, so the folder can be made and only the
  // address fails.
  const std::filesystem::path deepFolder = folder.path() / std::string(120, 'f');
  std::filesystem::create_directory(deepFolder);
  EXPECT_FALSE(ScriptSocketServer::start(deepFolder, store, echo).has_value());
  std::ostringstream out, errors;
  EXPECT_EQ(
      ScriptClient::run(std::vector<std::string_view>{"get", "sortedChromatograms"}, {deepFolder, store}, out, errors),
      ScriptClient::exitUnreachable);
}

// A peer the check refuses (here every peer, as one of another user would be) is closed unheard.
TEST_F(ScriptSocketServerTest, APeerOfAnotherUserIsClosedUnheard) {
  ScriptServerOptions options;
  // The check takes the place of the one that looks at the real peer, as the test cannot connect
  // as another user.
  options.peerCheck = [](int) -> Expected<void> {
    return unexpected(Error::invalidArgument("Refused a peer of user 4242"));
  };
  std::unique_ptr<ScriptSocketServer> server = start(options);
  ASSERT_NE(server, nullptr);
  EXPECT_EQ(runClient({"get", "sortedChromatograms"}), ScriptClient::exitUnreachable);
  EXPECT_TRUE(served.empty());
}

// An idle connection holds up nobody: a second client is served while the first stays open and
// silent. The wait is bounded so that a server that serves one connection at a time fails here.
TEST_F(ScriptSocketServerTest, AnIdleConnectionDoesNotDelayASecondClient) {
  std::unique_ptr<ScriptSocketServer> server = start();
  ASSERT_NE(server, nullptr);
  // Connects and sends nothing, and is held open until the second client has had its chance.
  Expected<std::unique_ptr<ScriptClientConnection>> idle = ScriptClientConnection::connect(socketPath(store));
  ASSERT_TRUE(idle.has_value());
  std::promise<int> second;
  std::future<int> secondExit = second.get_future();
  // The second client runs on a thread of its own so that this one can stop waiting for it after
  // 30 seconds.
  std::thread client([&] { second.set_value(runClient({"get", "sortedChromatograms"})); });
  const bool servedMeanwhile = secondExit.wait_for(std::chrono::seconds(30)) == std::future_status::ready;
  // Must come before the join. If the server serves one connection at a time, the second client is
  // still blocked, and only closing the idle one lets it end and the test report its failure.
  idle->reset();  // lets a server that waits for it go on
  client.join();
  EXPECT_TRUE(servedMeanwhile) << "the second client waited for the idle one";
  EXPECT_EQ(secondExit.get(), ScriptClient::exitSucceeded);
}

// Whatever a connection sends that is no request (blank lines, a line never ended), it is closed
// once no request has come for the idle time.
TEST_F(ScriptSocketServerTest, AConnectionIsClosedOnceIdleWhateverItSends) {
  ScriptServerOptions options;
  // Short enough that each round ends soon, while the 30 second deadline below leaves room for a
  // slow machine.
  options.limits.idleTimeout = std::chrono::milliseconds(200);
  std::unique_ptr<ScriptSocketServer> server = start(options);
  ASSERT_NE(server, nullptr);
  // The newline gives blank lines, which are complete but hold no request. The space gives one
  // line that never ends. Neither may count as activity that starts the idle time again.
  for (std::string_view filler : {"\n", " "}) {
    SCOPED_TRACE(filler == "\n" ? "blank lines" : "an unended line");
    const int connection = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    Expected<sockaddr_un> address = unixSocketAddress(socketPath(store));
    ASSERT_TRUE(address.has_value());
    ASSERT_EQ(::connect(connection, reinterpret_cast<const sockaddr*>(&*address), sizeof *address), 0);
    const auto failureDeadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    bool closed = false;
    while (!closed && std::chrono::steady_clock::now() < failureDeadline) {
      // Sending goes on without a pause, so bytes keep arriving during the whole idle time. The
      // send fails once the server has closed, and that is how the loop learns of it.
      closed = ::send(connection, filler.data(), filler.size(), MSG_NOSIGNAL) <= 0;
      char drained[256];
      // Reads without waiting, since the server has little to say and a blocking read would stop
      // the sending that the test is about.
      while (!closed && ::recv(connection, drained, sizeof drained, MSG_DONTWAIT) > 0) {
      }  // the opening line; a reply would be a fault, and the check below finds it in served
    }
    ::close(connection);
    EXPECT_TRUE(closed);
  }
  EXPECT_EQ(servedCount(), 0u);
}

// Beyond the bound on connections, a connection is told why and closed.
TEST_F(ScriptSocketServerTest, AConnectionBeyondTheBoundIsToldWhy) {
  ScriptServerOptions options;
  options.maxConnections = 1;
  std::unique_ptr<ScriptSocketServer> server = start(options);
  ASSERT_NE(server, nullptr);
  // This connection holds the only place for as long as the object lives.
  Expected<std::unique_ptr<ScriptClientConnection>> first = ScriptClientConnection::connect(socketPath(store));
  ASSERT_TRUE(first.has_value());
  Expected<std::unique_ptr<ScriptClientConnection>> second = ScriptClientConnection::connect(socketPath(store));
  // Connecting itself fails, so the client reads the server's refusal before it would send a
  // request, and passes the reason on.
  ASSERT_FALSE(second.has_value());
  EXPECT_NE(second.error().message().find("1 scripts are connected already"), std::string::npos)
      << second.error().message();
  first->reset();  // its place is free once the server has seen it go
  const auto failureDeadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  int exitCode = ScriptClient::exitUnreachable;
  // The server notices the closed connection in its own time, and until then a new client is still
  // refused. The client is therefore tried again while it is unreachable; any other exit code ends
  // the loop at once.
  while (exitCode == ScriptClient::exitUnreachable && std::chrono::steady_clock::now() < failureDeadline) {
    exitCode = runClient({"get", "sortedChromatograms"});
    std::this_thread::yield();
  }
  EXPECT_EQ(exitCode, ScriptClient::exitSucceeded);
}

TEST_F(ScriptSocketServerTest, TheClientPrintsTheReplyAndTellsErrorsByItsExitCode) {
  EXPECT_EQ(runClient({"get", "sortedChromatograms"}), ScriptClient::exitUnreachable);  // nobody serves yet

  // This server has a handler of its own that answers one key with an error and echoes everything
  // else, so success and script errors come from the same server.
  Expected<std::unique_ptr<ScriptSocketServer>> server =
      ScriptSocketServer::start(folder.path(), store, [](const Value& request) -> std::optional<Value> {
        if (request.find("key") != nullptr && *request.find("key")->stringValue() == "sortedNothing")
          return Value(Value::Dictionary{{"error", Value::Dictionary{{"number", -1728}, {"message", "none"}}}});
        return echo(request);
      });
  ASSERT_TRUE(server.has_value());
  const std::string servedStore = std::filesystem::canonical(store).string();
  std::string output;
  EXPECT_EQ(runClient({"get", "sortedChromatograms", "2"}, &output), ScriptClient::exitSucceeded);
  // The index typed as "2" arrives as a number. The store is added to the reply beside the result,
  // although the handler never mentions it.
  EXPECT_EQ(decodeJsonText(output).value(),
            Value(Value::Dictionary{
                {"result", Value::Dictionary{{"command", "get"}, {"key", "sortedChromatograms"}, {"index", 2}}},
                {"store", servedStore}}));
  EXPECT_EQ(runClient({"get", "sortedNothing"}), ScriptClient::exitScriptError);
  // A command line that cannot be understood shares the exit code of a script error, and its error
  // is printed to the output like a reply.
  EXPECT_EQ(runClient({"get"}, &output), ScriptClient::exitScriptError);
  EXPECT_NE(output.find("\"error\""), std::string::npos);
  for (std::string_view help : {"--help", "-h"}) {
    EXPECT_EQ(runClient({help}, &output), ScriptClient::exitSucceeded) << help;
    EXPECT_NE(output.find("usage: tessivane-script"), std::string::npos) << help;
  }

  const std::filesystem::path batch = folder.path() / "batch.json";
  // The stream is a temporary, so the file is written out and closed at the end of this statement,
  // before the client opens it.
  std::ofstream(batch)
      << R"([{"command": "get", "key": "sortedIonGroups"}, {"command": "get", "key": "sortedNothing"}])";
  // The first request of the batch succeeds and the second fails. One error is enough for the exit
  // code, yet both replies are printed, in the order of the requests.
  EXPECT_EQ(runClient({"--batch", batch.c_str()}, &output), ScriptClient::exitScriptError);
  Expected<Value> replies = decodeJsonText(output);
  ASSERT_TRUE(replies.has_value());
  ASSERT_NE(replies->arrayValue(), nullptr);
  ASSERT_EQ(replies->arrayValue()->size(), 2u);
  // Looks at the second reply, the one with the error, to show that failures name their store too.
  EXPECT_EQ(*replies->arrayValue()->at(1).find("store")->stringValue(), servedStore);

  std::string errors;
  const std::string missing = (folder.path() / "no store").string();
  // A store folder that does not exist is reported before a connection is tried, with a message of
  // its own, though the exit code is the same as for a server that does not answer.
  EXPECT_EQ(runClient({"--home", missing, "get", "sortedIonGroups"}, nullptr, &errors), ScriptClient::exitUnreachable);
  EXPECT_NE(errors.find("There is no store in"), std::string::npos) << errors;
}

TEST(ScriptClientArguments, CommandLinesBecomeRequests) {
  struct Case {
    std::vector<std::string_view> arguments;
    std::string_view request;  // empty: refused
  };
  // A value is read as JSON where it can be and as text otherwise: count=3 gives a number,
  // label="3" the text 3, and X the text X. The split is at the first equals sign, so text=a=b
  // keeps "a=b". A delete needs an index where a get may do without, and an index of twenty nines
  // is refused, as it does not fit 64 bits.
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
      {{"--home", "/data/serum", "get", "sortedIonGroups"}, R"({"command": "get", "key": "sortedIonGroups"})"},
      {{}, ""},
      {{"--home"}, ""},
      {{"--home", "/data/serum"}, ""},
      {{"--help", "get"}, ""},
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
    // Joined only to name the failing command line in the messages.
    for (std::string_view argument : c.arguments) line += std::string(argument) + " ";
    std::expected<ScriptClientArguments, std::string> parsed = ScriptClientArguments::parse(c.arguments);
    if (c.request.empty()) {
      EXPECT_FALSE(parsed.has_value()) << line;
      continue;
    }
    ASSERT_TRUE(parsed.has_value()) << line << ": " << parsed.error();
    ASSERT_EQ(parsed->requests.size(), 1u);
    // Both sides are decoded values, so the spaces and line breaks in the expected text make no
    // difference.
    EXPECT_EQ(parsed->requests[0], decodeJsonText(c.request).value()) << line;
  }
  // A batch has to be a list of objects. The last text has one good entry and one number, and that
  // refuses the whole batch, so no part of it is sent.
  for (std::string_view batch : {"{}", "[1]", "[", "[{}, 2]"})
    EXPECT_FALSE(ScriptClientArguments::parseBatch(batch).has_value()) << batch;
}

}  // namespace
}  // namespace tessivane
