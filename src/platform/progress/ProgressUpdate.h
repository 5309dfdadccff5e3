// ProgressUpdate and ProgressState - one change made to a progress display, and what the display
// shows after the changes so far.
#pragma once

#include <cstdint>
#include <string>

namespace tessivane {

struct ProgressUpdate {
  enum class Kind {
    messageText,
    infoText,
    maximumIndicatorValue,  // number; negative makes the indicator indeterminate
    indicatorValue,
    incrementIndicator,
    counter1,
    counter2,
    incrementCounter1,
    incrementCounter2,
    show,
    close,
  };

  Kind kind;
  double number = 0;
  std::string text;

  friend bool operator==(const ProgressUpdate&, const ProgressUpdate&) = default;
};

struct ProgressState {
  std::string messageText;
  std::string infoText;
  double maximumIndicatorValue = 100;
  double indicatorValue = 0;
  std::int64_t counter1 = 0;
  std::int64_t counter2 = 0;
  bool visible = false;

  bool isIndeterminate() const { return maximumIndicatorValue < 0; }
  friend bool operator==(const ProgressState&, const ProgressState&) = default;
};

}  // namespace tessivane
