// ImportProgressWindow - the application's progress window as an import operation of a service
// drives it through the import manager: opened once, and only when no cancellation came first;
// closed once, by whichever comes first of the operation's end and its cancellation (or at the end
// only, where the cancellation is shown). Thread-safe.
#pragma once

#include <initializer_list>
#include <memory>
#include <mutex>
#include <string_view>
#include <utility>

#include "platform/core/Value.h"

namespace tessivane {

class ImportManager;

class ImportProgressWindow {
public:
  explicit ImportProgressWindow(std::shared_ptr<ImportManager> manager) : manager_(std::move(manager)) {}

  // Opens the window; false (and nothing opens) after cancel().
  bool open();
  // Closes the window when it is open.
  void close();
  // Closes the window and keeps it from opening again.
  void cancel();
  // Keeps the window from opening again and, while it is open, has it show values (what the
  // operation does until it ends) instead of closing it, once; close() then closes it.
  void cancelShowing(std::initializer_list<std::pair<std::string_view, Value>> values);
  // Sends a progress dictionary (ProgressDictionary's keys).
  void send(std::initializer_list<std::pair<std::string_view, Value>> values);

  ImportManager& manager() { return *manager_; }

private:
  static Value::Dictionary dictionaryOf(std::initializer_list<std::pair<std::string_view, Value>> values);

  std::shared_ptr<ImportManager> manager_;
  std::mutex mutex_;
  bool cancelled_ = false;
  bool open_ = false;
};

}  // namespace tessivane
