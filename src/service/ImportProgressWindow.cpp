// ImportProgressWindow - the progress window of a service's import operation.
#include "service/ImportProgressWindow.h"

#include <string>

#include "foundations/protocols/ImportManager.h"

namespace tessivane {

// Two flags under one mutex decide what reaches the manager. open_ pairs each
// openProgressManager() with one closeProgressManager(), and cancelled_, once set, stays set, so a
// later open() returns false. The manager is called with the mutex held, which keeps a close from
// overtaking an open; send() takes no lock and looks at neither flag.
bool ImportProgressWindow::open() {
  std::lock_guard lock(mutex_);
  if (cancelled_) return false;
  if (!open_) manager_->openProgressManager();
  open_ = true;
  return true;
}

void ImportProgressWindow::close() {
  std::lock_guard lock(mutex_);
  if (!open_) return;
  open_ = false;
  manager_->closeProgressManager();
}

void ImportProgressWindow::cancel() {
  {
    // The lock ends with this block because close() locks the same non-recursive mutex and would
    // deadlock inside it.
    std::lock_guard lock(mutex_);
    cancelled_ = true;
  }
  close();
}

void ImportProgressWindow::cancelShowing(std::initializer_list<std::pair<std::string_view, Value>> values) {
  std::lock_guard lock(mutex_);
  const bool first = !cancelled_;
  cancelled_ = true;
  if (open_ && first) manager_->updateProgressManager(dictionaryOf(values));
}

void ImportProgressWindow::send(std::initializer_list<std::pair<std::string_view, Value>> values) {
  manager_->updateProgressManager(dictionaryOf(values));
}

Value::Dictionary ImportProgressWindow::dictionaryOf(std::initializer_list<std::pair<std::string_view, Value>> values) {
  Value::Dictionary dictionary;
  for (const auto& [key, value] : values) dictionary.insert_or_assign(std::string(key), value);
  return dictionary;
}

}  // namespace tessivane
