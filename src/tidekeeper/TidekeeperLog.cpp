// TidekeeperLog - the deletion program's fixed log lines.
#include "tidekeeper/TidekeeperLog.h"

#include <mutex>

#include "platform/core/Log.h"
#include "tidekeeper/LogCategory.h"

namespace tessivane {
namespace {

// Each message goes to the log first and then to the recorder, if one is set; a single mutex
// guards both using and replacing the recorder.
std::mutex& recorderMutex() {
  static std::mutex mutex;
  return mutex;
}

TidekeeperLog::Recorder& installedRecorder() {
  static TidekeeperLog::Recorder recorder;
  return recorder;
}

}  // namespace

void TidekeeperLog::write(std::string_view message) {
  logInfo(tidekeeperLogCategory, message);
  std::lock_guard lock(recorderMutex());
  // Runs with the non-recursive mutex held, so a recorder must not call write or setRecorder
  // itself.
  if (installedRecorder()) installedRecorder()(message);
}

void TidekeeperLog::setRecorder(Recorder recorder) {
  std::lock_guard lock(recorderMutex());
  installedRecorder() = std::move(recorder);
}

}  // namespace tessivane
