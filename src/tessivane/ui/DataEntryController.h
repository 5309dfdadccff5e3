// DataEntryController - a small window that asks for one number: a number field with the caller's
// tool tip, OK and Cancel. Shown as a sheet of a window (its completion gets okResponse or
// cancelResponse) or, without a window, as a window of its own whose completion handler gets the
// same. The field shows the number the caller sets first, but the entry holds a number only once
// the user has edited the field: OK without an entry gives none, and the caller keeps its value.
// OK ends the editing of the field first, so that what was typed counts. Main thread only.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include <QtWidgets/QDialog>

class QLineEdit;

namespace tessivane {

class DataEntryController final : public QDialog {
public:
  using Completion = std::function<void(int response)>;
  static constexpr int okResponse = 1;
  static constexpr int cancelResponse = -1001;

  // nibName names the window (its object name), as the callers know it.
  explicit DataEntryController(const std::string& nibName, QWidget* parent = nullptr);

  // The number shown in the field; none empties it. It is no entry of the user's.
  void setNumber(std::optional<double> number);
  // The number the user entered: none until the field was edited, and when it is empty or holds
  // no finite number.
  std::optional<double> dataAsNumber() const;
  void setFieldToolTip(const QString& toolTip);
  QLineEdit* numberField() const { return field_; }

  // Shows the window as a sheet of window, after the sheets queued before it; completion gets the
  // response. The controller deletes itself afterwards.
  void beginSheetModalForWindow(QWidget* window, Completion completion);
  // Without a window: the handler that gets the response once the window shown with showWindow
  // ends; the controller deletes itself afterwards.
  void setCompletionHandler(Completion completion) { completion_ = std::move(completion); }
  void showWindow();

  void ok();
  void cancel();
  void reject() override { cancel(); }

private:
  QLineEdit* field_;
  Completion completion_;
};

}  // namespace tessivane
