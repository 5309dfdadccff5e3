// WorkFlowWindowController - the work flow panel: a tool window, slightly transparent, holding a
// WorkFlowViewController. The application keeps one under "workFlowWindowController" and drops it
// when its window closes. Main thread only.
#pragma once

#include <functional>
#include <memory>
#include <string_view>

class QWidget;

namespace tessivane {

class WorkFlow;
class WorkFlowViewController;

class WorkFlowWindowController {
public:
  static constexpr std::string_view managedWindowsKey = "workFlowWindowController";
  static constexpr double panelOpacity = 0.75;

  WorkFlowWindowController();
  ~WorkFlowWindowController();

  QWidget* window() const;
  WorkFlowViewController& workFlowViewController() const { return *viewController_; }
  // Called once the window closes (the keeper drops the controller then).
  void setWindowWillClose(std::function<void()> handler) { windowWillClose_ = std::move(handler); }

  // Shows workFlow from its first incomplete level and brings the panel forward.
  void startWorkFlow(std::shared_ptr<WorkFlow> workFlow);
  void showWindow();
  void close();

private:
  class Window;
  void windowWillClose();

  std::unique_ptr<WorkFlowViewController> viewController_;
  std::unique_ptr<Window> window_;
  std::function<void()> windowWillClose_;
};

}  // namespace tessivane
