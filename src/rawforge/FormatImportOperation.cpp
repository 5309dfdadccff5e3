// FormatImportOperation - the operation that imports one file of an XML format as one chromatogram.
#include "rawforge/FormatImportOperation.h"

#include <algorithm>

namespace tessivane {

void FormatImportOperation::cancel() {
  std::vector<std::shared_ptr<Operation>> running;
  {
    std::lock_guard lock(subOperationsMutex_);
    running = subOperations_;
  }
  for (const std::shared_ptr<Operation>& operation : running) operation->cancel();
  Operation::cancel();
}

void FormatImportOperation::addSubOperation(std::shared_ptr<Operation> operation) {
  {
    std::lock_guard lock(subOperationsMutex_);
    subOperations_.push_back(operation);
  }
  // A cancellation that came before the sub-operation was listed has not reached it.
  if (isCancelled()) operation->cancel();
}

void FormatImportOperation::removeFinishedSubOperations() {
  std::lock_guard lock(subOperationsMutex_);
  std::erase_if(subOperations_, [](const std::shared_ptr<Operation>& operation) { return operation->isFinished(); });
}

}  // namespace tessivane
