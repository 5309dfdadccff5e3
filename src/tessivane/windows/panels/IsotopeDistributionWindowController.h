// IsotopeDistributionWindowController - the tool window of one ion container's isotope
// distribution (IsotopeDistributionViewController); it tells its closing to whoever keeps it, and
// closes by itself once the container is deleted. Main thread only.
#pragma once

#include <functional>
#include <memory>

#include <QtWidgets/QWidget>

#include "platform/observe/NotificationCenter.h"

namespace tessivane {

class IsotopeDistributionViewController;

class IsotopeDistributionWindowController {
public:
  static constexpr std::string_view windowName = "IsotopicDistribution";

  explicit IsotopeDistributionWindowController(std::function<std::vector<QColor>()> colourStack);
  ~IsotopeDistributionWindowController();

  QWidget* window() const;
  IsotopeDistributionViewController& isotopeDistributionViewController() const { return *viewController_; }
  // Called once the window closes (the keeper drops the controller then).
  void setWindowWillClose(std::function<void()> handler) { windowWillClose_ = std::move(handler); }
  void showWindow();
  void close();
  // Closes the window when its container is gone; called after each save of the container's context.
  void closeWhenContainerIsGone();

private:
  class Window;
  void windowWillClose();

  std::unique_ptr<Window> window_;
  IsotopeDistributionViewController* viewController_;
  std::function<void()> windowWillClose_;
  Subscription saves_;
};

}  // namespace tessivane
