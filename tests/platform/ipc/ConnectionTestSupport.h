// ConnectionTestSupport - waiting for replies with a bound, so that a broken connection fails a
// test instead of hanging it, and the manager object the tests export to the test service.
#pragma once

#include <chrono>
#include <future>
#include <memory>

#include "platform/ipc/ConnectionConfiguration.h"
#include "platform/ipc/ConnectionError.h"

namespace tessivane::testing {

// Long enough for a slow machine under the sanitizers; only reached when something is broken.
inline constexpr std::chrono::seconds patience{60};

class ReplyWaiter {
public:
  ReplyHandler handler() {
    return [promise = promise_](Expected<Value::Array> reply) { promise->set_value(std::move(reply)); };
  }
  Expected<Value::Array> wait(std::chrono::milliseconds timeout = patience) {
    if (future_.wait_for(timeout) != std::future_status::ready) {
      return unexpected(Error::timedOut("No reply within the test's patience"));
    }
    return future_.get();
  }

private:
  std::shared_ptr<std::promise<Expected<Value::Array>>> promise_ =
      std::make_shared<std::promise<Expected<Value::Array>>>();
  std::future<Expected<Value::Array>> future_ = promise_->get_future();
};

}  // namespace tessivane::testing
