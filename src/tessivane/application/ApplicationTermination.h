// ApplicationTermination - whether and when the application may end: it ends only with its work
// saved and its running work done.
//
// A request runs, on the main thread:
//   1. without a main context: terminate now;
//   2. editing is ended; when it cannot be committed: cancel;
//   3. the main context is saved when it has changes. A failed save is logged and presented; when
//      the presentation deals with it: cancel; otherwise the user is asked "Quit anyway?" (Cancel:
//      cancel);
//   4. a second save of what is still unsaved (a failure is ignored);
//   5. with no operation on the main queue or the default queue, no open import connection and
//      the store loaded: terminate now. Otherwise the counts are logged, "Some tasks are still
//      active." is shown without waiting, and the termination is answered later.
// Answered later, the termination polls every pollInterval until the default queue is empty (the
// store loaded), the open connections are closed (waited for at most connectionWaitLimit from the
// request on), the main queue is empty and the alert has been dismissed; then it saves twice and
// answers yes; when those saves fail too, the user is asked again before anything unsaved is
// given up. The question answered "Quit anyway" goes on the same way; answered "Cancel", it
// answers no. Nothing ever blocks the main thread: the polls are scheduled by the host.
//
//   idle --request--> [asking] --> waiting --poll...--> ended
//          \--> ended (now)    \--> idle (cancel)
//
// A request while one is under way answers later and changes nothing. Main thread only.
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/core/Error.h"

namespace tessivane {

class ManagedObjectContext;

class ApplicationTermination {
public:
  enum class Reply { terminateNow, terminateCancel, terminateLater };
  using Clock = std::chrono::steady_clock;

  static constexpr std::chrono::milliseconds pollInterval{2000};
  static constexpr std::chrono::seconds connectionWaitLimit{3600};
  static constexpr std::string_view tasksActiveMessage = "Some tasks are still active.";
  static constexpr std::string_view tasksActiveInformation = "The application will terminate when they are completed.";

  struct Host {
    // The main context; none before the store stack exists.
    std::function<ManagedObjectContext*()> mainContext;
    // Ends editing in the library window and commits it; false when an editor refuses.
    std::function<bool()> commitEditing;
    // Presents a failed save to the user; true when that dealt with the failure.
    std::function<bool(const std::optional<Error>& error)> presentError;
    // Asks whether to quit although the save failed; answer(true) for "Quit anyway".
    std::function<void(std::function<void(bool quitAnyway)> answer)> askQuitAnyway;
    std::function<std::size_t()> mainQueueOperations;
    std::function<std::size_t()> defaultQueueOperations;
    std::function<std::size_t()> openConnections;
    // True until the store has loaded and start-up has finished with it.
    std::function<bool()> storeIsLoading;
    // Shows "Some tasks are still active." without waiting; calls dismissed once it is closed.
    std::function<void(std::function<void()> dismissed)> showTasksActiveAlert;
    // Calls poll after interval on the main thread.
    std::function<void(std::chrono::milliseconds interval, std::function<void()> poll)> schedulePoll;
    std::function<Clock::time_point()> now;
    // The answer to a termination answered later: true to end the application.
    std::function<void(bool terminate)> replyToApplicationShouldTerminate;
    // Writes one line to the log.
    std::function<void(const std::string& line)> log;
  };

  explicit ApplicationTermination(Host host);
  ~ApplicationTermination();
  ApplicationTermination(const ApplicationTermination&) = delete;
  ApplicationTermination& operator=(const ApplicationTermination&) = delete;

  // The platform's question whether the application may end now.
  Reply applicationShouldTerminate();
  // True from a reply "later" until its answer.
  bool isPending() const { return state_ != State::idle && state_ != State::ended; }
  bool hasEnded() const { return state_ == State::ended; }

private:
  enum class State { idle, asking, waiting, ended };

  // Steps 4 and 5, once the failed save (if any) was accepted.
  Reply goOnAfterSave();
  void answerQuitAnyway(bool quitAnyway);
  void startWaiting();
  void poll();
  bool defaultQueueIsBusy();
  bool mainQueueIsBusy() const;
  void finish();
  // Logs and presents a failed save, then asks whether to quit anyway; false when the presentation
  // dealt with it (nothing is asked).
  bool askAfterFailedSave(const std::optional<Error>& error, ManagedObjectContext& context);
  // Saves the main context when it has changes; the error when that fails.
  std::optional<std::optional<Error>> saveIfChanged();
  void end(bool terminate);

  Host host_;
  State state_ = State::idle;
  bool alertOpen_ = false;
  bool waitingForConnections_ = false;
  // Whether the question was asked from the final saves (an answer then ends the wait at once).
  bool askingAfterWait_ = false;
  // An answer given before askQuitAnyway returned.
  bool askingNow_ = false;
  std::optional<bool> immediateAnswer_;
  Clock::time_point connectionWaitStart_{};
  // Polls scheduled before this object ends find it gone.
  std::shared_ptr<ApplicationTermination*> alive_;
};

}  // namespace tessivane
