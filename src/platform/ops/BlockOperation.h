// BlockOperation - an operation whose work is one or more blocks, run one after another in the
// order they were added.
#pragma once

#include <functional>
#include <mutex>
#include <vector>

#include "platform/ops/Operation.h"

namespace tessivane {

class BlockOperation : public Operation {
public:
  BlockOperation() = default;
  explicit BlockOperation(std::function<void()> block);

  // Fails for an empty block and once the operation has started.
  [[nodiscard]] Expected<void> addExecutionBlock(std::function<void()> block);

protected:
  void main() override;

private:
  std::mutex blocksMutex_;
  std::vector<std::function<void()>> blocks_;
};

}  // namespace tessivane
