// InProcessImportService - a scripted import service in the test process.
#include "InProcessImportService.h"

#include <atomic>

#include <sys/socket.h>
#include <unistd.h>

#include "foundations/protocols/IdforgeManagerProtocol.h"
#include "foundations/protocols/IdforgeProtocol.h"
#include "foundations/protocols/RawforgeManagerProtocol.h"
#include "foundations/protocols/RawforgeProtocol.h"
#include "platform/ipc/ErrorValue.h"
#include "platform/ipc/ExportedObject.h"
#include "platform/ipc/ServiceConnection.h"
#include "platform/ops/MainQueue.h"
#include "platform/ops/OperationQueue.h"
#include "support/gui/GuiTestSupport.h"

#include <gtest/gtest.h>

namespace tessivane::testing {

// Plays the service's end of an import connection, so that the application code under test talks
// over a real socket pair to scripted answers. The connector makes the pair, exports handlers on
// one end and returns the other end to the application. The handlers record each request in the
// shared State and then reply with what the test's Answer returns, or hold the reply back. State
// is guarded by its mutex, and the handlers reach it through weak pointers, so a call that arrives
// after the service object has gone finds no state. die() ends the service's ends and drops the
// held replies.
struct InProcessImportService::State {
  explicit State(Protocol described) : protocol(std::move(described)) {}
  Protocol protocol;
  std::mutex mutex;
  Answer analysis;
  Answer import;
  std::vector<Value::Array> analysisRequests;
  std::vector<Value::Array> importRequests;
  // Kept here so that die() can invalidate every service end made since the last die().
  std::vector<std::shared_ptr<ServiceConnection>> serviceSides;
  // Replies held back (never answered) stay pending until the service side ends.
  std::vector<ReplyBlock> heldReplies;
  int connections = 0;
};

InProcessImportService::Protocol InProcessImportService::rawforge() {
  return Protocol{RawforgeProtocol::interface(), RawforgeManagerProtocol::interface(),
                  RawforgeProtocol::analyzeFilesForImport, RawforgeProtocol::importMassDataFiles,
                  RawforgeProtocol::cancelImportOperation};
}

InProcessImportService::Protocol InProcessImportService::idforge() {
  return Protocol{IdforgeProtocol::interface(), IdforgeManagerProtocol::interface(),
                  IdforgeProtocol::analyzeFilesForImport, IdforgeProtocol::importDatabaseSearchFiles,
                  IdforgeProtocol::cancelImportOperation};
}

InProcessImportService::InProcessImportService(Protocol protocol)
    : state_(std::make_shared<State>(std::move(protocol))) {}

// A test may have called die() already: the second call finds both lists empty and does nothing.
InProcessImportService::~InProcessImportService() { die(); }

void InProcessImportService::setAnalysisAnswer(Answer answer) {
  std::lock_guard lock(state_->mutex);
  state_->analysis = std::move(answer);
}

void InProcessImportService::setImportAnswer(Answer answer) {
  std::lock_guard lock(state_->mutex);
  state_->import = std::move(answer);
}

void InProcessImportService::finishSettlingOfEndedService(const ProcessServices& services) {
  // The main queue runs its tasks in order: a marker posted now runs after what the interruption
  // posted, which hands the settling to the default queue, whose last step posts the alert.
  auto drainMainQueue = [] {
    // The flag is shared with the posted task, because a wait that times out returns from the
    // lambda while the task may still be queued.
    auto ran = std::make_shared<std::atomic<bool>>(false);
    MainQueue::shared().post([ran] { *ran = true; });
    EXPECT_TRUE(MainQueue::shared().runUntil([&] { return ran->load(); }, std::chrono::milliseconds(guiWaitLimitMs)));
  };
  drainMainQueue();
  // The order matters: the first drain lets the settling reach the default queue, this wait lets
  // it finish, and the second drain runs the alert it posted. Waiting on the queue first could
  // find it still empty.
  EXPECT_TRUE(services.defaultQueue().waitUntilAllOperationsAreFinished().has_value());
  drainMainQueue();
}

void InProcessImportService::die() {
  std::vector<std::shared_ptr<ServiceConnection>> sides;
  std::vector<ReplyBlock> held;
  {
    std::lock_guard lock(state_->mutex);
    // Both lists are taken out under the lock, but the connections are invalidated without it,
    // since the call handlers lock the same mutex. Swapping also leaves the lists empty for a
    // repeated call.
    sides.swap(state_->serviceSides);
    held.swap(state_->heldReplies);
  }
  for (const auto& side : sides) side->invalidate();
  held.clear();  // after the connection has gone, so that no reply reaches the application
}

std::function<Expected<std::shared_ptr<ServiceConnection>>(ConnectionConfiguration)> InProcessImportService::connector() {
  // The connector may be kept by the application longer than this object. A strong pointer would
  // keep State alive, and State holds the connections whose handlers refer back to it.
  std::weak_ptr<State> weakState = state_;
  return [weakState](ConnectionConfiguration configuration) -> Expected<std::shared_ptr<ServiceConnection>> {
    std::shared_ptr<State> state = weakState.lock();
    if (!state) return unexpected(Error::invalidArgument("the test service is gone"));
    int pair[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) return unexpected(Error::ioFromErrno("socketpair"));
    const Protocol& protocol = state->protocol;
    auto service = std::make_shared<ExportedObject>(protocol.service);
    // One handler serves both requests: the member pointers choose which answer to read and which
    // list to record in. The answer is read at the time of the call, so a test can replace it
    // between two requests on an open connection.
    auto answerWith = [weakState](Answer State::*which, std::vector<Value::Array> State::*record) {
      return [weakState, which, record](Value::Array arguments, ReplyBlock reply) {
        std::shared_ptr<State> state = weakState.lock();
        if (!state) return;
        Answer answer;
        {
          std::lock_guard lock(state->mutex);
          (state.get()->*record).push_back(arguments);
          answer = state.get()->*which;
        }
        // The answer runs without the lock, so it may itself call methods of the service that lock
        // the mutex, such as analysisRequests().
        std::optional<Value::Array> values = answer ? answer(arguments) : std::nullopt;
        if (values) {
          reply(std::move(*values));
        } else {
          std::lock_guard lock(state->mutex);
          // Holding a copy of the reply block keeps the request open, which is how a test catches
          // the service in the middle of its work.
          state->heldReplies.push_back(reply);
        }
      };
    };
    service->setCallHandler(protocol.analyze, answerWith(&State::analysis, &State::analysisRequests));
    service->setCallHandler(protocol.import, answerWith(&State::import, &State::importRequests));
    // A cancel request is accepted and has no effect: a test that wants a cancelled import scripts
    // the cancelled flag in the reply.
    service->setOneWayHandler(protocol.cancel, [](Value::Array) {});
    Expected<std::shared_ptr<ServiceConnection>> serviceSide = ServiceConnection::adopt(
        pair[1], PeerRequirement::sameUser(), {service, protocol.manager});
    if (!serviceSide) {
      ::close(pair[0]);
      return unexpected(serviceSide.error());
    }
    (*serviceSide)->resume();
    {
      // Recorded before the application's end is adopted, so die() can reach the service's end
      // from the moment the application has a connection.
      std::lock_guard lock(state->mutex);
      state->serviceSides.push_back(*serviceSide);
      ++state->connections;
    }
    return ServiceConnection::adopt(pair[0], PeerRequirement::sameUser(), std::move(configuration));
  };
}

std::vector<Value::Array> InProcessImportService::analysisRequests() {
  std::lock_guard lock(state_->mutex);
  return state_->analysisRequests;
}

std::vector<Value::Array> InProcessImportService::importRequests() {
  std::lock_guard lock(state_->mutex);
  return state_->importRequests;
}

int InProcessImportService::connectionsMade() {
  std::lock_guard lock(state_->mutex);
  return state_->connections;
}

Value::Array InProcessImportService::analysisReply(std::vector<Value::Dictionary> rows) {
  Value::Array entries;
  // The rows become one array, and that array is the reply's single argument, so an analysis
  // without rows is still a reply with one, empty, argument.
  for (Value::Dictionary& row : rows) entries.emplace_back(std::move(row));
  return {Value(std::move(entries))};
}

Value::Array InProcessIdforge::searchImportReply(std::vector<std::string> resultURIs, std::vector<Error> errors,
                                                bool cancelled) {
  // The reply is read by position: URIs, then errors, then the cancelled flag.
  Value::Array uris;
  for (std::string& uri : resultURIs) uris.emplace_back(std::move(uri));
  Value::Array errorValues;
  for (const Error& error : errors) errorValues.push_back(errorToValue(error));
  return {Value(std::move(uris)), Value(std::move(errorValues)), Value(cancelled)};
}

Value::Array InProcessRawforge::importReply(std::size_t spectra, std::size_t chromatograms, std::vector<Error> errors,
                                            bool cancelled) {
  // Four arguments by position: spectrum URIs, chromatogram URIs, errors, cancelled flag. The URIs
  // are made up from the counts and numbered from 1, so 250 spectra run from p1 to p250, with no
  // objects behind them.
  Value::Array spectrumURIs;
  for (std::size_t index = 0; index < spectra; ++index)
    spectrumURIs.emplace_back("tessivane-store://00000000-0000-0000-0000-000000000000/Spectrum/p" + std::to_string(index + 1));
  Value::Array chromatogramURIs;
  for (std::size_t index = 0; index < chromatograms; ++index)
    chromatogramURIs.emplace_back("tessivane-store://00000000-0000-0000-0000-000000000000/Chromatogram/p" +
                                  std::to_string(index + 1));
  Value::Array errorValues;
  for (const Error& error : errors) errorValues.push_back(errorToValue(error));
  return {Value(std::move(spectrumURIs)), Value(std::move(chromatogramURIs)), Value(std::move(errorValues)),
          Value(cancelled)};
}

}  // namespace tessivane::testing
