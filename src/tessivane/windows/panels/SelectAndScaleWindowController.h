// SelectAndScaleWindowController - the select-and-scale sheet over a spectrum pane: fields for the
// two m/z bounds (tags 1, 2), the amplification as a field and a slider (3, 5), the m/z zoom slider
// (4), the button that removes every amplification (6), OK and Cancel. Its controls edit a
// SelectAndScaleSheetModel; the sheet runs through the pane window's sheet queue. Main thread only.
#pragma once

#include <QtCore/QPointer>
#include <QtWidgets/QDialog>
#include <functional>
#include <memory>
#include <string_view>
#include <vector>

#include "platform/observe/Subscription.h"
#include "tessivane/windows/panels/SelectAndScaleSheetModel.h"

class QWidget;

namespace tessivane {

class SelectAndScaleWindowController {
public:
  static constexpr std::string_view managedWindowsKey = "selectAndScaleWindowController";
  static constexpr double sheetOpacity = 0.9;

  // Prepares the sheet over the pane; the tool tips follow showsToolTips ("displayInfoMessages").
  SelectAndScaleWindowController(SelectAndScaleSheetModel::PaneResolver pane, bool showsToolTips);
  ~SelectAndScaleWindowController();

  QDialog* window() const;
  SelectAndScaleSheetModel& model() { return model_; }
  // Called once the sheet has ended and its window closed.
  void setWindowWillClose(std::function<void()> handler) { windowWillClose_ = std::move(handler); }

  // Queues the sheet on window; its end keeps or restores the magnifiers.
  void beginSheetOn(QWidget* window);
  // The OK and Cancel buttons.
  void executeSelectScaleSheet();
  void cancelSelectScaleSheet();

private:
  void buildControls(bool showsToolTips);
  void showModelValues();

  SelectAndScaleSheetModel model_;
  // The context of the controls' connections, which end with this controller: the sheet queue
  // deletes the sheet only later.
  std::unique_ptr<QObject> connections_ = std::make_unique<QObject>();
  QPointer<QDialog> window_;  // the sheet queue deletes it once the sheet has ended
  std::vector<Subscription> bindings_;
  std::function<void()> windowWillClose_;
  bool showingValues_ = false;
  // Lets the sheet's completion find out whether this controller still exists.
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace tessivane
