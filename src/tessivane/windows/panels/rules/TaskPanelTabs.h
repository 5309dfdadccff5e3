// TaskPanelTabs - the three tabs of the task panel as its window shows them: each tab's identifier,
// the window size it takes, and its tagged controls with their tool tips, the user defaults the
// parameter fields edit and how those are read (whole or real numbers). Switching tabs keeps the
// window's left and top edges. A parameter field's text is checked before a task starts, so that
// a field holding "abc" starts nothing and says which field it is.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "tessivane/drawing/rules/Rects.h"

namespace tessivane {

enum class TaskTab { precursorSelection, ionGroupComparison, databaseSearch };

// How a parameter field's text is read into its user default.
enum class TaskFieldNumber { none, whole, real };

struct TaskControl {
  int tag = 0;
  std::string_view label;           // what the control is, for messages
  std::string_view toolTip;         // empty: none
  std::string_view defaultsKey;     // empty: the control edits no user default
  TaskFieldNumber number = TaskFieldNumber::none;
};

struct TaskTabDescription {
  TaskTab tab = TaskTab::precursorSelection;
  std::string_view identifier;
  double width = 0.0;
  double height = 0.0;
  std::span<const TaskControl> controls;
};

// The excluded precursor m/z values of the precursor selection tab: a text view without tag (the
// first scroll view of the tab) and its user default.
inline constexpr std::string_view excludedPrecursorsToolTip = "List of precursor m/z values that will never be selected.";
inline constexpr std::string_view excludedPrecursorsKey = "precursorSelection_excludedPrecursors";
inline constexpr std::string_view displayInfoMessagesKey = "displayInfoMessages";

const TaskTabDescription& taskTabDescription(TaskTab tab);
std::span<const TaskTab> allTaskTabs();
std::optional<TaskTab> taskTabWithIdentifier(std::string_view identifier);
// The control of tab with tag, or nullptr.
const TaskControl* taskControl(TaskTab tab, int tag);

// The window frame after switching to tab, in screen coordinates with y growing downwards: the
// left and top edges of frame stay, the size is the tab's.
Rect frameForTaskTab(const Rect& frame, TaskTab tab);

// The number a parameter field's text holds: surrounding spaces are ignored; a whole number field
// takes only whole numbers. None for empty text, text that is not wholly a number, and infinities.
std::optional<double> numberInTaskField(std::string_view text, TaskFieldNumber kind);
// The text a field shows for a number: the shortest that reads back as the same number.
std::string taskFieldText(double number);

}  // namespace tessivane
