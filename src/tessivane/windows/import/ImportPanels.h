// ImportPanels - the panels and alerts the import actions and windows show: the open panel, alerts
// (as sheets of a window, or application-modal) and the "Analysing the Data Structure" sheet that
// stands while a service analyses files. Tests give scripted panels in their place.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <QtCore/QStringList>

#include "tessivane/application/AlertRequest.h"

class QWidget;

namespace tessivane {

struct OpenPanelRequest {
  enum class Choose { files, folders, filesAndFolders };

  std::string message;
  std::vector<std::string> allowedFileTypes;  // extensions without the dot; they filter files only
  bool allowsMultipleSelection = true;
  std::filesystem::path directory{};  // where the panel opens; empty: where it last was
  Choose choose = Choose::files;

  friend bool operator==(const OpenPanelRequest&, const OpenPanelRequest&) = default;
};

class ImportPanels {
public:
  using AlertCompletion = std::function<void(std::int64_t response)>;
  // Ends the sheet it was given by; doing so again, or after its window has gone, does nothing.
  using SheetEnder = std::function<void()>;

  using AlertPresenter = std::function<void(const AlertRequest& alert, QWidget* window, AlertCompletion completion)>;

  static constexpr const char* analysingMessage = "Analysing the Data Structure";

  // Alerts are shown by presentAlert, the application's one way of showing them.
  explicit ImportPanels(AlertPresenter presentAlert) : presentAlert_(std::move(presentAlert)) {}
  virtual ~ImportPanels() = default;

  // Lets the user choose files, folders or both as the request says; nothing when the user cancels.
  // The panel is modal: the call returns once it is closed.
  virtual std::vector<std::filesystem::path> runOpenPanel(const OpenPanelRequest& request, QWidget* parent);
  // The panel's filters: the allowed types first, then every file.
  static QStringList nameFilters(const OpenPanelRequest& request);
  // Shows alert as a sheet of window (application-modal when nullptr) after those before it.
  virtual void presentAlert(const AlertRequest& alert, QWidget* window, AlertCompletion completion);
  // Shows the informational sheet "Analysing the Data Structure" on window.
  virtual SheetEnder beginAnalysingSheet(QWidget* window);

private:
  AlertPresenter presentAlert_;
};

}  // namespace tessivane
