// ProgressWindowState - what a progress window shows, as the updates of its progress manager change
// it one after another: the two text lines, the bar (running without a value only for the maximum
// -1 exactly; whole unit counts, each increment rounded half away from zero) and whether the Cancel
// button works. The counters stay with the manager, which changes them under its lock.
#pragma once

#include <cstdint>
#include <string>

#include "platform/progress/ProgressUpdate.h"

namespace tessivane {

struct ProgressBarSettings {
  int minimum = 0;
  int maximum = 0;  // minimum == maximum: the bar runs without a value
  int value = 0;
  friend bool operator==(const ProgressBarSettings&, const ProgressBarSettings&) = default;
};

struct ProgressWindowState {
  // The width the window takes beyond the wider of its two text lines.
  static constexpr double textMargin = 146.0;

  std::string messageText;
  std::string infoText;
  bool progressIsIndeterminate = false;
  std::int64_t totalUnitCount = 0;
  std::int64_t completedUnitCount = 0;
  bool cancellable = false;

  // Applies one update of the manager. A maximum that is not a number changes nothing; numbers
  // beyond the 64-bit range are held at its ends. Showing and closing are the window's business.
  void apply(const ProgressUpdate& update);

  // The settings of a bar of int range that shows the state: empty for a total of 0 or less, scaled
  // down for totals beyond the int range, the value held within the total.
  ProgressBarSettings barSettings() const;

  // The window's width for texts of the given widths: the wider plus textMargin, rounded half away
  // from zero.
  static double windowWidth(double messageWidth, double infoWidth);
  // Rounded half away from zero and held within the 64-bit range; 0 for a value that is not a number.
  static std::int64_t wholeUnits(double value);
};

}  // namespace tessivane
