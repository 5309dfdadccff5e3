// ScriptedExportPanels - the save panels and alerts of the export actions as a test plays them:
// save panels answer from a queue (none: the user cancels) after letting the test work the accessory
// view; alerts are recorded.
#pragma once

#include <deque>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <QtWidgets/QWidget>

#include "tessivane/windows/app/ExportPanels.h"

namespace tessivane::testing {

class ScriptedExportPanels final : public ExportPanels {
public:
  struct Answer {
    std::optional<std::filesystem::path> file;
    std::function<void(QWidget* accessory)> useAccessory{};
  };
  struct ShownPanel {
    SavePanelRequest request;
    bool hadAccessory = false;
    std::string accessoryName;
  };

  ScriptedExportPanels() : ExportPanels({}) {}

  void answerNextPanel(Answer answer) { answers_.push_back(std::move(answer)); }

  std::optional<std::filesystem::path> runSavePanel(const SavePanelRequest& request, QWidget* accessory, QWidget*) override {
    panels.push_back({request, accessory != nullptr, accessory ? accessory->objectName().toStdString() : ""});
    if (answers_.empty()) return std::nullopt;
    Answer answer = std::move(answers_.front());
    answers_.pop_front();
    if (answer.useAccessory) answer.useAccessory(accessory);
    return answer.file;
  }
  void presentAlert(const AlertRequest& alert, AlertCompletion) override { alerts.push_back(alert); }

  std::vector<ShownPanel> panels;
  std::vector<AlertRequest> alerts;

private:
  std::deque<Answer> answers_;
};

}  // namespace tessivane::testing
