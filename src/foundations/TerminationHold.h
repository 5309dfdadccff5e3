// TerminationHold - keeps sudden and automatic termination of the process disabled while it lives:
// work that must not be cut short holds one from its start until its completion has run, or was
// dropped without running. Created and destroyed on any thread; the delegate must outlive it.
#pragma once

#include <string>
#include <string_view>

#include "foundations/ProcessDelegateProtocol.h"

namespace tessivane {

class TerminationHold {
public:
  // beganReason names the work; finishedReason says how it ended when the hold goes.
  TerminationHold(ProcessDelegateProtocol& delegate, std::string_view beganReason, std::string_view finishedReason)
      : delegate_(&delegate), beganReason_(beganReason), finishedReason_(finishedReason) {
    delegate_->disableSuddenAndAutomaticTermination(beganReason_);
  }
  ~TerminationHold() { delegate_->enableSuddenAndAutomaticTermination(beganReason_, finishedReason_); }
  TerminationHold(const TerminationHold&) = delete;
  TerminationHold& operator=(const TerminationHold&) = delete;

private:
  ProcessDelegateProtocol* delegate_;
  std::string beganReason_;
  std::string finishedReason_;
};

}  // namespace tessivane
