// PresentedViewController - a controller whose view a view box can present: it makes its view on
// demand, and is known by the name of the builder of that view, which chooses the help the box
// writes for it. The controller owns its view and outlives its presentation.
#pragma once

#include <string>

class QWidget;

namespace tessivane {

class PresentedViewController {
public:
  virtual ~PresentedViewController() = default;
  // The controller's view, made on the first call.
  virtual QWidget* presentedView() = 0;
  virtual std::string nibName() const = 0;
};

}  // namespace tessivane
