// ApplicationTermination - the orderly end of the application.
#include "tessivane/application/ApplicationTermination.h"

#include <algorithm>
#include <utility>

#include <fmt/core.h>

#include "platform/store/ManagedObjectContext.h"
#include "tessivane/application/SaveFailureReport.h"

namespace tessivane {

// Decides how a request to end the application is answered: editing is ended, changes are saved,
// and the reply comes at once or, while work still runs, after repeated polls. Control passes from
// applicationShouldTerminate through goOnAfterSave to startWaiting, poll and finish, and state_
// decides which late callbacks still count. A request that was answered "later" is closed through
// end, which gives the host its final answer. The callbacks handed to the host hold only a weak
// reference to alive_, so one that fires after this object is destroyed does nothing.
ApplicationTermination::ApplicationTermination(Host host)
    : host_(std::move(host)), alive_(std::make_shared<ApplicationTermination*>(this)) {}

ApplicationTermination::~ApplicationTermination() = default;

ApplicationTermination::Reply ApplicationTermination::applicationShouldTerminate() {
  if (state_ == State::ended) return Reply::terminateNow;
  // Tested before anything is saved or asked: a second request would otherwise start its own
  // question or a second chain of polls beside the first.
  if (isPending()) {
    host_.log("A termination is pending already: it goes on as before");
    return Reply::terminateLater;
  }
  ManagedObjectContext* context = host_.mainContext();
  if (context == nullptr) {
    state_ = State::ended;
    return Reply::terminateNow;
  }
  if (!host_.commitEditing()) {
    host_.log("ApplicationControl:applicationShouldTerminate: unable to commit editing to terminate");
    return Reply::terminateCancel;
  }
  if (std::optional<std::optional<Error>> failure = saveIfChanged()) {
    // A termination cancelled after its wait leaves this flag true. It is cleared here so that
    // "Quit anyway" still checks for running work instead of ending at once.
    askingAfterWait_ = false;
    if (!askAfterFailedSave(*failure, *context)) return Reply::terminateCancel;
    // Without an answer yet, answerQuitAnyway carries on from here later. An answer given while
    // askQuitAnyway was still running is used up here and settled through the return value, not
    // through a reply to the host.
    if (!immediateAnswer_) return Reply::terminateLater;
    state_ = State::idle;
    if (!*std::exchange(immediateAnswer_, std::nullopt)) return Reply::terminateCancel;
  }
  return goOnAfterSave();
}

bool ApplicationTermination::askAfterFailedSave(const std::optional<Error>& error, ManagedObjectContext& context) {
  for (const std::string& line : SaveFailureReport::quitLogLines(error, context)) host_.log(line);
  if (host_.presentError(error)) return false;
  // State, stored answer and askingNow_ are set before the host is called, because it may answer
  // within the call, and answerQuitAnyway ignores an answer that arrives in any state but asking.
  state_ = State::asking;
  immediateAnswer_.reset();
  askingNow_ = true;
  host_.askQuitAnyway([alive = std::weak_ptr<ApplicationTermination*>(alive_)](bool quitAnyway) {
    if (std::shared_ptr<ApplicationTermination*> termination = alive.lock()) (*termination)->answerQuitAnyway(quitAnyway);
  });
  askingNow_ = false;
  return true;
}

void ApplicationTermination::answerQuitAnyway(bool quitAnyway) {
  // A question counts once: the first answer moves the state on, so a repeated one is dropped
  // here.
  if (state_ != State::asking) return;
  if (askingNow_) {
    immediateAnswer_ = quitAnyway;
    return;
  }
  if (!quitAnyway) {
    end(false);
    return;
  }
  if (askingAfterWait_) {
    end(true);
    return;
  }
  // Only terminateNow is answered here. With terminateLater the wait has begun, and finish replies
  // when it is over.
  if (goOnAfterSave() == Reply::terminateNow) end(true);
}

ApplicationTermination::Reply ApplicationTermination::goOnAfterSave() {
  // Once more for what the first save left; the user has been told of a failure already.
  if (saveIfChanged()) host_.log("Saving once more failed too");
  const std::size_t mainOperations = host_.mainQueueOperations();
  std::size_t defaultOperations = host_.defaultQueueOperations();
  // A loading store counts as at least one operation, so the wait begins even when the queue is
  // empty: 0 becomes 1, while 3 stays 3.
  if (host_.storeIsLoading()) defaultOperations = std::max<std::size_t>(defaultOperations, 1);
  const std::size_t connections = host_.openConnections();
  if (mainOperations == 0 && defaultOperations == 0 && connections == 0) {
    state_ = State::ended;
    return Reply::terminateNow;
  }
  host_.log(fmt::format("Main Queue operations: {}, Default Queue operations: {}, xpc Connections: {}",
                        mainOperations, defaultOperations, connections));
  startWaiting();
  return Reply::terminateLater;
}

void ApplicationTermination::startWaiting() {
  state_ = State::waiting;
  // Set before the alert is shown, so that a dismissal reported within the call is not
  // overwritten; a flag left true would keep mainQueueIsBusy true and the polls running.
  alertOpen_ = true;
  host_.showTasksActiveAlert([alive = std::weak_ptr<ApplicationTermination*>(alive_)] {
    if (std::shared_ptr<ApplicationTermination*> termination = alive.lock()) (*termination)->alertOpen_ = false;
  });
  waitingForConnections_ = host_.openConnections() > 0;
  if (waitingForConnections_) connectionWaitStart_ = host_.now();
  host_.schedulePoll(pollInterval, [alive = std::weak_ptr<ApplicationTermination*>(alive_)] {
    if (std::shared_ptr<ApplicationTermination*> termination = alive.lock()) (*termination)->poll();
  });
}

void ApplicationTermination::poll() {
  if (state_ != State::waiting) return;
  // While either queue is busy, each poll schedules just one successor, so a single chain of polls
  // runs until finish takes over.
  if (defaultQueueIsBusy() || mainQueueIsBusy()) {
    host_.schedulePoll(pollInterval, [alive = std::weak_ptr<ApplicationTermination*>(alive_)] {
      if (std::shared_ptr<ApplicationTermination*> termination = alive.lock()) (*termination)->poll();
    });
    return;
  }
  finish();
}

// The connection wait counts as work of the default queue: it ends when the connections have
// closed or when more than the limit has passed since the request.
bool ApplicationTermination::defaultQueueIsBusy() {
  // Once cleared, the flag stays cleared for this wait, so a connection opened later does not
  // prolong it. The comparison is strict: at exactly 3600 seconds the wait goes on, and the first
  // poll after that gives the connections up.
  if (waitingForConnections_ &&
      (host_.openConnections() == 0 || host_.now() - connectionWaitStart_ > connectionWaitLimit))
    waitingForConnections_ = false;
  return waitingForConnections_ || host_.defaultQueueOperations() > 0 || host_.storeIsLoading();
}

bool ApplicationTermination::mainQueueIsBusy() const { return alertOpen_ || host_.mainQueueOperations() > 0; }

// Whatever the finished work left unsaved is saved, twice if need be. When that fails the user
// decides, as at the request, so that nothing is given up unasked.
void ApplicationTermination::finish() {
  ManagedObjectContext* context = host_.mainContext();
  std::optional<std::optional<Error>> failure = saveIfChanged();
  // The second attempt replaces the result of the first, so only a failure of both reaches the
  // user.
  if (failure) failure = saveIfChanged();
  if (!failure || context == nullptr) {
    end(true);
    return;
  }
  askingAfterWait_ = true;
  if (!askAfterFailedSave(*failure, *context)) {
    end(false);
    return;
  }
  if (immediateAnswer_) end(*std::exchange(immediateAnswer_, std::nullopt));
}

// The outer optional says whether a save failed, the inner one carries the error. An empty result
// covers a missing context, no changes and a successful save alike.
std::optional<std::optional<Error>> ApplicationTermination::saveIfChanged() {
  ManagedObjectContext* context = host_.mainContext();
  if (context == nullptr || !context->hasChanges()) return std::nullopt;
  if (Expected<void> saved = context->save(); !saved) return std::optional<Error>(saved.error());
  return std::nullopt;
}

void ApplicationTermination::end(bool terminate) {
  // The state changes before the reply, so a host that calls back from within it finds hasEnded
  // true, or can make a new request after a cancel.
  state_ = terminate ? State::ended : State::idle;
  host_.replyToApplicationShouldTerminate(terminate);
}

}  // namespace tessivane
