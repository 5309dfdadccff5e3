// ExportPanels - the save panel and the alerts of the export actions. Tests give scripted panels in
// their place.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "tessivane/application/AlertRequest.h"

class QWidget;

namespace tessivane {

struct SavePanelRequest {
  std::vector<std::string> allowedFileTypes;  // extensions without the dot
  std::string nameFieldStringValue;           // the initial file name, without extension
  std::string message;
  // The extension is hidden from the user, who cannot choose to show it: a name typed without it
  // gets the first allowed type.
  bool extensionHidden = true;

  friend bool operator==(const SavePanelRequest&, const SavePanelRequest&) = default;
};

class ExportPanels {
public:
  using AlertCompletion = std::function<void(std::int64_t response)>;
  using AlertPresenter = std::function<void(const AlertRequest& alert, QWidget* window, AlertCompletion completion)>;

  // Alerts are shown by presentAlert, the application's one way of showing them.
  explicit ExportPanels(AlertPresenter presentAlert) : presentAlert_(std::move(presentAlert)) {}
  virtual ~ExportPanels() = default;

  // A new save panel, run application-modally, with accessoryView (nullptr: none) beneath its
  // controls; the panel gives the view back when it closes. The chosen file; none when the user
  // cancels.
  virtual std::optional<std::filesystem::path> runSavePanel(const SavePanelRequest& request, QWidget* accessoryView,
                                                            QWidget* parent);
  // Shows alert application-modally, after the alerts before it.
  virtual void presentAlert(const AlertRequest& alert, AlertCompletion completion);

private:
  AlertPresenter presentAlert_;
};

}  // namespace tessivane
