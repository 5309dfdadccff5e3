// RecordingShell - an application shell for tests of the start-up: it records what the delegate
// asks of the GUI and answers alerts as the test says, later on the main queue as a user would;
// modal alerts are answered at once.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/ops/MainQueue.h"
#include "tessivane/application/ApplicationShell.h"
#include "tessivane/application/RecordingDelayedTaskScheduler.h"

namespace tessivane::testing {

class RecordingShell final : public ApplicationShell {
public:
  // Answers an alert with a button code; none keeps it open until answerHeldAlert().
  using Answer = std::function<std::optional<std::int64_t>(const AlertRequest&)>;

  void presentAlert(const AlertRequest& alert, AlertCompletion completion) override {
    alerts.push_back(alert);
    std::optional<std::int64_t> response = answer ? answer(alert) : AlertRequest::firstButtonReturn;
    if (!response) {
      heldCompletion = std::move(completion);
      return;
    }
    MainQueue::shared().post([completion = std::move(completion), code = *response] {
      if (completion) completion(code);
    });
  }
  // Answers with modalAnswer (the first button unless set), recording the alert and whether it was
  // shown on the main thread.
  std::int64_t runModalAlert(const AlertRequest& alert) override {
    modalAlerts.push_back(alert);
    modalAlertsOnMainThread.push_back(MainQueue::shared().isMainThread());
    return modalAnswer ? modalAnswer(alert) : AlertRequest::firstButtonReturn;
  }
  void openFolder(const std::filesystem::path& folder) override { openedFolders.push_back(folder); }
  void showViewer() override { ++viewerShown; }
  void showIntroductoryWindow() override { ++introductoryWindowShown; }
  void terminate(int exitCode) override { exitCodes.push_back(exitCode); }
  bool commitEditing() override { return editingCommits; }
  void terminationCancelled() override { ++terminationsCancelled; }
  DelayedTaskScheduler& delayedTaskScheduler() override { return delayedTasks; }

  void answerHeldAlert(std::int64_t response) {
    AlertCompletion completion = std::exchange(heldCompletion, nullptr);
    if (completion) completion(response);
  }

  bool hasEnded() const { return !exitCodes.empty() || viewerShown > 0; }

  std::vector<std::string> alertMessages() const {
    std::vector<std::string> messages;
    for (const AlertRequest& alert : alerts) messages.push_back(alert.messageText);
    return messages;
  }

  Answer answer;
  std::vector<AlertRequest> alerts;
  std::function<std::int64_t(const AlertRequest&)> modalAnswer;
  std::vector<AlertRequest> modalAlerts;
  std::vector<bool> modalAlertsOnMainThread;
  std::vector<std::filesystem::path> openedFolders;
  int viewerShown = 0;
  int introductoryWindowShown = 0;
  std::vector<int> exitCodes;
  bool editingCommits = true;
  int terminationsCancelled = 0;
  AlertCompletion heldCompletion;
  RecordingDelayedTaskScheduler delayedTasks;
};

}  // namespace tessivane::testing
