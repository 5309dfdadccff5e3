// Alert - a dialog that tells the user something or asks a question: an icon for its style, a
// message, an informative text, an optional accessory widget beneath and one or more buttons. Its
// title is the application's name unless it is given a short one (setWindowTitle).
// The buttons answer with codes from firstButtonReturn (1000) in the order they were added; the
// first is the default button. Closing the alert otherwise answers as its "Cancel" button, or as
// the first button when it has none.
//
// Shown without waiting: as a sheet of a window or application-modal, each through the window's
// SheetQueue, so that alerts appear one after another. Main thread only.
#pragma once

#include <functional>
#include <vector>

#include <QtWidgets/QDialog>

class QLabel;
class QPushButton;
class QVBoxLayout;

namespace tessivane {

class Alert final : public QDialog {
public:
  enum class Style { informational, warning, critical };
  using Completion = std::function<void(int response)>;

  static constexpr int firstButtonReturn = 1000;

  explicit Alert(QWidget* parent = nullptr);

  void setAlertStyle(Style style);
  Style alertStyle() const { return style_; }
  void setMessageText(const QString& text);
  void setInformativeText(const QString& text);
  QString messageText() const;
  QString informativeText() const;
  // Adds a button answering firstButtonReturn plus the number of buttons before it.
  QPushButton* addButtonWithTitle(const QString& title);
  const std::vector<QPushButton*>& buttons() const { return buttons_; }
  // Shows widget beneath the texts; the alert takes it over.
  void setAccessoryView(QWidget* widget);
  QWidget* accessoryView() const { return accessory_; }

  // Shows the alert as a sheet of window's top-level window (application-modal without one),
  // after the sheets queued before it; completion gets the button's code. The alert deletes
  // itself afterwards.
  void beginSheetModalForWindow(QWidget* window, Completion completion);

  void reject() override;

private:
  void addDefaultButtonWhenNone();
  int cancelResponse() const;

  Style style_ = Style::warning;
  QLabel* icon_;
  QLabel* message_;
  QLabel* informative_;
  QVBoxLayout* textColumn_;
  QWidget* accessory_ = nullptr;
  QWidget* buttonRow_;
  std::vector<QPushButton*> buttons_;
};

}  // namespace tessivane
