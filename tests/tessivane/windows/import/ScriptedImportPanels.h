// ScriptedImportPanels - the open panels and alerts of the import windows as a test plays them: open
// panels answer from a queue, alerts are recorded and answered by the test (or at once with a
// preset answer), and the analysing sheets are counted as they begin and end.
#pragma once

#include <deque>
#include <filesystem>
#include <optional>
#include <vector>

#include "tessivane/windows/import/ImportPanels.h"

namespace tessivane::testing {

class ScriptedImportPanels final : public ImportPanels {
public:
  struct ShownAlert {
    AlertRequest alert;
    QWidget* window = nullptr;
    AlertCompletion completion;
  };

  ScriptedImportPanels() : ImportPanels({}) {}

  // The next open panel chooses files (none: the user cancels).
  void answerNextOpenPanel(std::vector<std::filesystem::path> files) { openPanelAnswers_.push_back(std::move(files)); }
  // Alerts are answered at once with response (1000 for the first button) until cleared.
  void answerAlertsWith(std::optional<std::int64_t> response) { alertResponse_ = response; }

  std::vector<std::filesystem::path> runOpenPanel(const OpenPanelRequest& request, QWidget*) override {
    openPanels.push_back(request);
    if (openPanelAnswers_.empty()) return {};
    std::vector<std::filesystem::path> answer = std::move(openPanelAnswers_.front());
    openPanelAnswers_.pop_front();
    return answer;
  }
  void presentAlert(const AlertRequest& alert, QWidget* window, AlertCompletion completion) override {
    alerts.push_back(ShownAlert{alert, window, completion});
    if (alertResponse_ && completion) completion(*alertResponse_);
  }
  SheetEnder beginAnalysingSheet(QWidget*) override {
    ++sheetsBegun;
    auto ended = std::make_shared<bool>(false);
    return [this, ended] {
      if (*ended) return;
      *ended = true;
      ++sheetsEnded;
    };
  }

  std::vector<OpenPanelRequest> openPanels;
  std::vector<ShownAlert> alerts;
  int sheetsBegun = 0;
  int sheetsEnded = 0;

private:
  std::deque<std::vector<std::filesystem::path>> openPanelAnswers_;
  std::optional<std::int64_t> alertResponse_;
};

}  // namespace tessivane::testing
