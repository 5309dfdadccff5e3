// TasksWindow - the task panel's window ("Tasks"): a tool window whose content holds a tab widget
// as its first child, one tab page per task named by the tab's identifier, with the tagged controls
// of each tab. Parameter and name fields are line edits, the excluded precursor m/z values and the
// two results are text views. The builder wires nothing; the controller does. Main thread only.
#pragma once

#include <array>

#include <QtCore/QPointer>

class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class QTextEdit;
class QWidget;

namespace tessivane {

struct TasksWindow {
  static constexpr const char* nibName = "Tasks";
  static constexpr const char* ionGroupComparisonResultName = "ionGroupComparisonResult";
  static constexpr const char* excludedPrecursorsName = "excludedPrecursors";
  static constexpr const char* launchPrecursorSelectionName = "launchPrecursorSelection";

  QPointer<QWidget> window;  // owns the rest
  QPointer<QWidget> content;
  QPointer<QTabWidget> tabView;
  std::array<QPointer<QWidget>, 3> tabPages;  // in the order of TaskTab
  QPointer<QPlainTextEdit> excludedPrecursors;
  QPointer<QPushButton> launchPrecursorSelection;
  QPointer<QTextEdit> ionGroupComparisonResult;

  // A new window, not shown.
  static TasksWindow build();
};

}  // namespace tessivane
