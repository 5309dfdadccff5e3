// SheetQueue - the sheets of one window, shown one at a time in the order they arrive: a sheet is
// a dialog modal to its window; the next one opens when the one before has finished. The queue of
// no window shows application-modal dialogs the same way.
//
// Nothing here waits: each dialog opens with open() and its completion runs when it finishes,
// with the dialog's result code. Main thread only.
#pragma once

#include <deque>
#include <functional>

#include <QtCore/QObject>
#include <QtCore/QPointer>

class QDialog;
class QWidget;

namespace tessivane {

class SheetQueue final : public QObject {
public:
  using Completion = std::function<void(int resultCode)>;

  // The queue of window's top-level window, made on first use and owned by that window; with no
  // window, the application's queue of application-modal dialogs.
  static SheetQueue& forWindow(QWidget* window);

  // Shows dialog once the sheets before it have finished, then calls completion with its result
  // and deletes it later. Takes the dialog over.
  void enqueue(QDialog* dialog, Completion completion);
  // Runs task at once when no sheet is shown or waiting, else after the last one has finished.
  void whenEmpty(std::function<void()> task);

  // Called with each sheet as it is shown (one handler per queue; none: nothing).
  void setSheetShownHandler(std::function<void(QDialog* sheet)> handler) { sheetShown_ = std::move(handler); }

  // The sheet shown now, or nullptr.
  QDialog* currentSheet() const { return current_; }
  std::size_t waitingCount() const { return waiting_.size(); }
  bool isEmpty() const { return current_ == nullptr && waiting_.empty(); }

private:
  struct Entry {
    QPointer<QDialog> dialog;
    Completion completion;
  };

  explicit SheetQueue(QWidget* window);
  void showNext();
  void finish(int resultCode);

  QPointer<QWidget> window_;
  bool hasWindow_;
  QPointer<QDialog> current_;
  Completion currentCompletion_;
  std::deque<Entry> waiting_;
  std::vector<std::function<void()>> whenEmpty_;
  std::function<void(QDialog* sheet)> sheetShown_;
};

}  // namespace tessivane
