// LoopbackImportManager - an import manager for tests of a service's operations: it applies what
// the operation sends to a recording window, as the application's manager would, and notes "open",
// "message <text>", "counters" and "close" in order.
#pragma once

#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "foundations/protocols/ImportManager.h"
#include "foundations/protocols/ProgressDictionary.h"
#include "platform/progress/RecordingProgressManager.h"

namespace tessivane::testing {

class LoopbackImportManager final : public ImportManager {
public:
  void openProgressManager() override {
    record("open");
    window.showWindow();
  }
  void updateProgressManager(Value::Dictionary values) override {
    std::function<void()> hook;
    {
      std::lock_guard lock(mutex_);
      if (const Value* message = values.count("message") ? &values.at("message") : nullptr) {
        events.push_back("message " + *message->stringValue());
        if (auto found = hooks_.find(*message->stringValue()); found != hooks_.end()) hook = found->second;
      }
      if (values.count("setCounter1")) events.push_back("counters");
      ProgressDictionary::apply(values, window, [] {});
    }
    if (hook) hook();
  }
  // Runs action (on the sending thread, after the update) whenever message is sent.
  void onMessage(std::string message, std::function<void()> action) {
    std::lock_guard lock(mutex_);
    hooks_[std::move(message)] = std::move(action);
  }
  void closeProgressManager() override {
    record("close");
    window.closeWindow();
  }
  std::vector<std::string> recorded() {
    std::lock_guard lock(mutex_);
    return events;
  }

  RecordingProgressManager window;

private:
  void record(std::string event) {
    std::lock_guard lock(mutex_);
    events.push_back(std::move(event));
  }
  std::mutex mutex_;
  std::vector<std::string> events;
  std::map<std::string, std::function<void()>> hooks_;
};

}  // namespace tessivane::testing
