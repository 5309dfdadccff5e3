// TableFocusHandBack - gives the keyboard focus back to a pane's table once the panes that a
// quantity display brought up have settled: it looks at the focus every FocusHandBack tick and,
// once it has stayed put, makes the pane the active one of its grid and focuses the table (unless
// the table takes no focus). A pane that has left its window, or is hidden, gets nothing back; a
// start while one runs starts it over. Main thread only.
#pragma once

#include <functional>

#include <QtCore/QPointer>

#include "tessivane/displays/ions/rules/IonGroupPaneRules.h"

class QTimer;
class QWidget;

namespace tessivane {

class DisplayPane;

class TableFocusHandBack {
public:
  struct Target {
    DisplayPane* pane = nullptr;
    QWidget* table = nullptr;
  };
  // target answers the pane and its table (pane nullptr once there is none).
  explicit TableFocusHandBack(std::function<Target()> target) : target_(std::move(target)) {}
  ~TableFocusHandBack();
  TableFocusHandBack(const TableFocusHandBack&) = delete;
  TableFocusHandBack& operator=(const TableFocusHandBack&) = delete;

  void start();
  bool running() const;
  // One look at the focus, as the timer takes it.
  void tick();

private:
  std::function<Target()> target_;
  FocusHandBack steps_;
  QPointer<QTimer> timer_;
};

}  // namespace tessivane
