// BlockResultOperation - a block operation that keeps what its block returns, for the operations
// that depend on it.
//
// result() is none until the block has run, and stays none when the operation was cancelled
// before it started or the block returned none. Read it after the operation has finished (in a
// dependant, or after waitUntilFinished).
#pragma once

#include <functional>
#include <mutex>
#include <optional>
#include <utility>

#include "platform/ops/BlockOperation.h"

namespace tessivane {

template <typename T>
class BlockResultOperation : public BlockOperation {
public:
  explicit BlockResultOperation(std::function<std::optional<T>()> block)
      : BlockOperation([this, block = std::move(block)] { keepResult(block()); }) {}

  std::optional<T> result() const {
    std::lock_guard lock(resultMutex_);
    return result_;
  }

private:
  void keepResult(std::optional<T> value) {
    std::lock_guard lock(resultMutex_);
    result_ = std::move(value);
  }

  mutable std::mutex resultMutex_;
  std::optional<T> result_;
};

}  // namespace tessivane
