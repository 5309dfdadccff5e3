// BlockOperation - an operation that runs blocks.
#include "platform/ops/BlockOperation.h"

#include <utility>

namespace tessivane {

// Blocks gather in blocks_ until main() takes them; an empty one is dropped silently here, while
// addExecutionBlock() reports it.
BlockOperation::BlockOperation(std::function<void()> block) {
  if (block) blocks_.push_back(std::move(block));
}

Expected<void> BlockOperation::addExecutionBlock(std::function<void()> block) {
  if (!block) return unexpected(Error::invalidArgument("an execution block must not be empty"));
  // Held across the state check and the push, so main() cannot take the list in between.
  std::lock_guard lock(blocksMutex_);
  if (isExecuting() || isFinished()) {
    return unexpected(Error::invalidArgument("execution blocks cannot be added once the operation has started"));
  }
  blocks_.push_back(std::move(block));
  return {};
}

void BlockOperation::main() {
  std::vector<std::function<void()>> blocks;
  {
    std::lock_guard lock(blocksMutex_);
    blocks = std::move(blocks_);
  }
  // Runs unlocked; a block that throws skips those after it.
  for (const std::function<void()>& block : blocks) block();
}

}  // namespace tessivane
