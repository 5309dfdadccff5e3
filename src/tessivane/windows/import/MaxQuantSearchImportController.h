// MaxQuantSearchImportController - the MaxQuant import window ("MaxQuantImportWindow"): the MaxQuant
// result folders the search result import service has analysed, one row each as the analysis gave
// it. Beside the preview a second table lists the text files of the selected folder; the preview
// shows the selected text file in portions of 1,000,000 bytes, with a slider that marks the middle
// of the portion shown, or, while no single text file is selected, the service's report of the
// folder's analysis. Its step buttons go the other way round to the other import windows': step
// down shows the portion after the one shown, step up the one before.
//
// Import, cancel and the shared connection are those of the search result import window. Main
// thread only.
#pragma once

#include "tessivane/windows/import/XMLSearchImportController.h"

namespace tessivane {

class MainQueue;

class MaxQuantSearchImportController final : public XMLSearchImportController {
public:
  static constexpr const char* nibName = "MaxQuantImportWindow";
  static constexpr const char* maxQuantWindowTitle = "Import MaxQuant Result Folders";
  static constexpr const char* maxQuantImportableToolTip =
      "A search result file is importable when its file type has been recognized and all required text files and "
      "column headers had been found. ";

  // The open panel of MaxQuant result folders.
  static OpenPanelRequest folderOpenPanelRequest();

  // The service's replies come on mainQueue.
  static std::shared_ptr<MaxQuantSearchImportController> make(UserDefaults& defaults,
                                                              std::shared_ptr<ImportPanels> panels,
                                                              ProcessServices services, MainQueue& mainQueue);
  ~MaxQuantSearchImportController() override;

  // The text files of the selected folder.
  Rows& textFileController() { return textFiles_; }
  QTableView* textFileTable() const { return textFileTable_; }

  // ---- Actions ----
  // The slider's value is the middle of the portion to show.
  void reloadText(std::int64_t bytePosition) override;
  void stepFileContentDown() override;
  void stepFileContentUp() override;
  // The folder table's selection: its text files, and the folder's report in the preview.
  void tableViewSelectionDidChange() override;
  // The text file table's selection: the text file's first portion, or the folder's report.
  void textFileSelectionDidChange();

protected:
  void windowDidLoad() override;
  std::vector<ColumnDescriptor> tableColumns() override;
  std::optional<std::filesystem::path> selectedPreviewFile() const override;
  std::vector<ByteRange> highlightsOfRow(const Value::Dictionary&) const override { return {}; }
  void updateSlider() override;
  OpenPanelRequest addFileOpenPanelRequest() const override { return folderOpenPanelRequest(); }
  AlertRequest analysisFailureAlert() const override;

private:
  MaxQuantSearchImportController(UserDefaults& defaults, std::shared_ptr<ImportPanels> panels,
                                 ProcessServices services, MainQueue& mainQueue);

  // Shows the selected folder's report, when one folder is selected.
  void showFolderReport();

  Rows textFiles_;
  ArrayControllerModel* textFileModel_ = nullptr;
  QTableView* textFileTable_ = nullptr;
};

}  // namespace tessivane
