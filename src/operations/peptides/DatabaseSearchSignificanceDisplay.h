// DatabaseSearchSignificanceDisplay - where the significance of a database search is reported: the
// task panel's report view, whose whole content the report replaces. The GUI implements it.
#pragma once

#include "platform/text/AttributedText.h"

namespace tessivane {

class DatabaseSearchSignificanceDisplay {
public:
  virtual ~DatabaseSearchSignificanceDisplay() = default;

  // Replaces the content of the report view (tag 6 of the panel's content view) with text. Main
  // thread.
  virtual void showSignificanceCalculationResult(const AttributedText& text) = 0;
};

}  // namespace tessivane
