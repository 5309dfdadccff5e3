// ProgressWindow - the window of a progress manager: the application's icon, the message and info
// lines sized to their text, the bar, and the Cancel and OK buttons. It shows a ProgressWindowState
// and tells its owner about the buttons and about being moved; it decides nothing itself.
//
// The window is as wide as the wider text line plus ProgressWindowState::textMargin. Main thread.
#pragma once

#include <functional>

#include <QtWidgets/QDialog>

class QLabel;
class QProgressBar;
class QPushButton;

namespace tessivane {

class ContentSizedTextField;
struct ProgressWindowState;

class ProgressWindow final : public QDialog {
public:
  // The object names of the parts, for tests and style sheets.
  static constexpr const char* iconName = "iconImage";
  static constexpr const char* messageName = "messageTextField";
  static constexpr const char* infoName = "infoTextField";
  static constexpr const char* indicatorName = "progressIndicator";
  static constexpr const char* cancelName = "cancelButton";
  static constexpr const char* okName = "okButton";

  explicit ProgressWindow(QWidget* parent = nullptr);

  // Shows state: texts, bar, the Cancel button's state; then takes the width of the texts.
  void display(const ProgressWindowState& state, bool hideOKButton);
  // The width the texts give the window (ProgressWindowState::windowWidth).
  double windowWidth() const { return windowWidth_; }

  void setCancelAction(std::function<void()> action) { cancelAction_ = std::move(action); }
  void setOKAction(std::function<void()> action) { okAction_ = std::move(action); }
  // Runs with the window's new position (window-system coordinates) after each move.
  void setMovedAction(std::function<void(QPoint position)> action) { movedAction_ = std::move(action); }

  QProgressBar* progressIndicator() const { return indicator_; }

protected:
  void moveEvent(QMoveEvent* event) override;
  // Escape and the close box do what Cancel does only while Cancel works; otherwise nothing.
  void reject() override;

private:
  QLabel* icon_;
  ContentSizedTextField* message_;
  ContentSizedTextField* info_;
  QProgressBar* indicator_;
  QPushButton* cancel_;
  QPushButton* ok_;
  double windowWidth_ = 0;
  std::function<void()> cancelAction_;
  std::function<void()> okAction_;
  std::function<void(QPoint)> movedAction_;
};

}  // namespace tessivane
