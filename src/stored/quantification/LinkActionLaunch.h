// LinkActionLaunch - how the link actions of quantified containers (ion groups, search results,
// search groups, protein groups) start their quantification operation: a progress display for it,
// the operation on the default queue of the services lent to their store, and a completion on the
// main queue that tells the user the outcome. Termination stays disabled, and a start made while a
// script command ran counts in the script-operation counter, until that completion has run, on
// every path.
//
// Made and launched on the main thread (the script flag is taken when it is made).
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "foundations/ProcessServices.h"
#include "platform/core/ReportSink.h"

namespace tessivane {

class Operation;
class ProgressManager;

class LinkActionLaunch {
public:
  // What the completion tells the user, worked out on the main queue once the operation has
  // finished; nothing to tell nothing.
  using Outcome = std::function<std::optional<Report>()>;
  using ProgressDisplayFactory = std::function<std::shared_ptr<ProgressManager>()>;

  // services: those lent to the store the action works on (ProcessServices::of); none launches
  // nothing. terminationReason disables termination; finishedReason enables it again.
  LinkActionLaunch(std::optional<ProcessServices> services, std::string terminationReason, std::string finishedReason);

  bool isStartedByScript() const { return startedByScript_; }
  // For a launch whose way of ending is chosen after it was made (by a question to the user): the
  // reason the completion enables termination with.
  void setFinishedReason(std::string finishedReason) { finishedReason_ = std::move(finishedReason); }

  // A new progress display with messageText, from the factory installed in services; null where the
  // program shows none.
  static std::shared_ptr<ProgressManager> progressDisplay(const ProcessServices& services, std::string messageText);
  // The same from the launch's services; null without.
  std::shared_ptr<ProgressManager> progressDisplay(std::string messageText) const;
  // The application installs its progress windows in its services; nullptr removes them.
  // Thread-safe.
  static void setProgressDisplayFactory(const ProcessServices& services, ProgressDisplayFactory factory);

  // Queues the completion after operation on the main queue, disables termination, counts a script
  // start and adds operation to the default queue. False, with nothing queued or counted, without
  // services or when the operation cannot be queued.
  bool launch(const std::shared_ptr<Operation>& operation, Outcome outcome) const;

private:
  std::optional<ProcessServices> services_;
  std::string terminationReason_;
  std::string finishedReason_;
  bool startedByScript_ = false;
};

}  // namespace tessivane
