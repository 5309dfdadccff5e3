// IonGroupComparisonDisplay - where the comparison of two ion groups shows its result: the task
// panel's result text view, whose whole content the text replaces. The GUI implements it.
#pragma once

#include "platform/text/AttributedText.h"

namespace tessivane {

class IonGroupComparisonDisplay {
public:
  virtual ~IonGroupComparisonDisplay() = default;

  // Replaces the content of the comparison's result view with text. Main thread.
  virtual void showIonGroupComparisonResult(const AttributedText& text) = 0;
};

}  // namespace tessivane
