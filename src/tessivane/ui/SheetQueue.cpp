// SheetQueue - one sheet at a time per window, in arrival order.
#include "tessivane/ui/SheetQueue.h"

#include <utility>

#include <QtWidgets/QDialog>
#include <QtWidgets/QWidget>

namespace tessivane {
namespace {

constexpr const char* queueObjectName = "tessivane.SheetQueue";

}  // namespace

SheetQueue& SheetQueue::forWindow(QWidget* window) {
  if (window == nullptr) {
    static SheetQueue* applicationQueue = new SheetQueue(nullptr);  // lives as long as the program
    return *applicationQueue;
  }
  QWidget* topLevel = window->window();
  // The constructor makes the queue a direct child under this name, so all widgets of one
  // top-level window find the same queue.
  if (auto* existing = topLevel->findChild<SheetQueue*>(QLatin1String(queueObjectName), Qt::FindDirectChildrenOnly))
    return *existing;
  return *new SheetQueue(topLevel);
}

// hasWindow_ still tells a window's queue from the application's after window_ has become null.
SheetQueue::SheetQueue(QWidget* window) : QObject(window), window_(window), hasWindow_(window != nullptr) {
  setObjectName(QLatin1String(queueObjectName));
}

void SheetQueue::enqueue(QDialog* dialog, Completion completion) {
  // The flags are passed along because setParent alone would clear them and embed the dialog in
  // the window.
  if (hasWindow_ && window_) dialog->setParent(window_, dialog->windowFlags());
  dialog->setWindowModality(hasWindow_ ? Qt::WindowModal : Qt::ApplicationModal);
  waiting_.push_back(Entry{dialog, std::move(completion)});
  if (current_ == nullptr) showNext();
}

void SheetQueue::whenEmpty(std::function<void()> task) {
  if (isEmpty()) {
    task();
    return;
  }
  whenEmpty_.push_back(std::move(task));
}

void SheetQueue::showNext() {
  while (!waiting_.empty()) {
    Entry entry = std::move(waiting_.front());
    waiting_.pop_front();
    if (!entry.dialog) continue;  // deleted while it waited
    current_ = entry.dialog;
    currentCompletion_ = std::move(entry.completion);
    connect(current_, &QDialog::finished, this, &SheetQueue::finish, Qt::SingleShotConnection);
    if (hasWindow_) {
      current_->open();  // window-modal
    } else {
      current_->show();  // open() would make it window-modal to no window
    }
    if (sheetShown_) sheetShown_(current_);
    return;
  }
  // The list is taken out first, so a task may call whenEmpty or enqueue without disturbing this
  // loop.
  for (std::function<void()>& task : std::exchange(whenEmpty_, {})) task();
}

// State is cleared before the completion runs, because it may enqueue another sheet. If B waits
// and A's completion enqueues C, that call already shows B, and the last check keeps C waiting.
// The dialog is still emitting its signal here, hence deleteLater.
void SheetQueue::finish(int resultCode) {
  QDialog* finished = current_;
  Completion completion = std::exchange(currentCompletion_, nullptr);
  current_ = nullptr;
  if (finished != nullptr) finished->deleteLater();
  if (completion) completion(resultCode);
  if (current_ == nullptr) showNext();
}

}  // namespace tessivane
