// ActivityCounter - counts work in progress that the process must not be ended during (the
// process delegate keeps one for termination-blocking activities and one for operations started
// by script commands). Each begin() is matched by one end(), on any thread.
#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace tessivane {

class ActivityCounter {
public:
  // reason says what the activity is ("Generating a chromatogram"); it may be empty.
  void begin(std::string_view reason = {});
  // An end() without a matching begin() is logged and ignored: the count never goes below zero.
  void end(std::string_view reason = {});

  std::int64_t count() const;
  bool isIdle() const { return count() == 0; }
  // The reasons of the activities in progress, each as often as it was begun, sorted.
  std::vector<std::string> activeReasons() const;

private:
  mutable std::mutex mutex_;
  std::int64_t count_ = 0;
  std::map<std::string, std::int64_t, std::less<>> reasons_;
};

}  // namespace tessivane
