// XMLSearchImportController - the search result import window ("MascotImportWindow"): the Mascot
// XML and mzIdentML files the search result import service has analysed, one row each as the
// analysis gave it (SearchResultFileDictionary). The user adds and removes files, looks into each
// file in portions of 1,000,000 bytes with its type mark highlighted, and starts the import; the
// service shows the import's progress in its own window.
//
// The window speaks to the service over the connection the import action opened, which it may
// share with the MaxQuant window of the same analysis (SearchImportConnection). It lets go of the
// connection after its import's reply, on Cancel, or when the window closes with no import pending.
// The import's reply is announced to the library ("dataLibraryChanged") and told in an
// application-modal alert.
//
// Main thread only; replies of the service are handled on the main queue.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "foundations/ProcessServices.h"
#include "platform/core/Error.h"
#include "tessivane/windows/import/DataImportController.h"
#include "tessivane/windows/import/ImportPanels.h"

namespace tessivane {

class MainQueue;
class SearchImportConnection;

class XMLSearchImportController : public DataImportController {
public:
  static constexpr const char* nibName = "MascotImportWindow";
  static constexpr const char* windowTitle = "Import Search Result Files";
  static constexpr const char* importReason = "Database search result import";
  static constexpr const char* importFinishedReason = "Database search result import finished";
  static constexpr const char* importableColumn = "importable";
  static constexpr const char* importableToolTip =
      "A search result file is importable when its file type has been recognized and a fragment spectrum ion "
      "list was found. ";

  // The open panel of search result files.
  static OpenPanelRequest searchFilesOpenPanelRequest();

  // The service's replies come on mainQueue.
  static std::shared_ptr<XMLSearchImportController> make(UserDefaults& defaults, std::shared_ptr<ImportPanels> panels,
                                                         ProcessServices services, MainQueue& mainQueue);
  ~XMLSearchImportController() override;

  // Holds the connection (one of its holders) until this window is done with it.
  void setSearchImportConnection(std::shared_ptr<SearchImportConnection> connection);
  const std::shared_ptr<SearchImportConnection>& searchImportConnection() const { return connection_; }
  // Whether an import has been sent and its reply not handled yet.
  bool isImportPending() const { return importPending_; }

  // ---- Actions ----
  void addFile() override;
  void importFiles() override;
  void cancelImportingFiles() override;
  void windowWillClose() override;

protected:
  XMLSearchImportController(std::string nib, UserDefaults& defaults, std::shared_ptr<ImportPanels> panels,
                            ProcessServices services, MainQueue& mainQueue);

  // Names the window; the search result and MaxQuant windows of one analysis open side by side.
  void windowDidLoad() override;
  std::vector<ColumnDescriptor> tableColumns() override;
  std::uint64_t portionLength() const override { return PreviewPortion::searchResultLength; }
  std::optional<std::filesystem::path> previewFileOfRow(const Value::Dictionary& row) const override;

  // The column that says whether a row is importable, with its tool tip.
  ColumnDescriptor importableColumnDescriptor(const char* toolTip);
  // The open panel of addFile and the alert of an analysis that found nothing.
  virtual OpenPanelRequest addFileOpenPanelRequest() const { return searchFilesOpenPanelRequest(); }
  virtual AlertRequest analysisFailureAlert() const;
  // The path a file reference stands for, or none.
  static std::optional<std::filesystem::path> resolvedReference(const Value& reference);

private:
  void analysisReplied(const Expected<Value::Array>& reply);
  void importReplied(const Expected<Value::Array>& reply);
  void releaseConnection();

  ProcessServices services_;
  MainQueue& mainQueue_;
  std::shared_ptr<SearchImportConnection> connection_;
  bool holdsConnection_ = false;
  bool importPending_ = false;
};

}  // namespace tessivane
