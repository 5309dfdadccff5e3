// TextTableImportController - what the import windows of text tables share (ion profiles, marker
// lists, protein lists): one row per file as the import operation's analysis gave it
// (TextFileRow), column numbers the user may edit, help tool tips by column, and the import itself.
//
// The import (the Import button): the subclass reviews the rows (its checks and questions), the
// operation is given every row and started on the default operation queue, with sudden and
// automatic termination disabled, and the window is ordered out. A completion that depends on the
// operation runs on the main queue: it saves the main context (unless the import was cancelled),
// announces the new groups to the library when the save succeeded, tells the summary
// (ImportSummary) in an alert, enables termination again and closes the window. A cancelled import
// keeps none of its groups: those of the files read before the cancel are taken out of the main
// context again, so that no later save writes them.
//
// Held by a shared_ptr, as every import window; the completion keeps the controller until it has
// run. Main thread only.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "foundations/ProcessServices.h"
#include "platform/core/Error.h"
#include "platform/observe/NotificationQueue.h"
#include "platform/store/ManagedObjectID.h"
#include "tessivane/application/ImportSummary.h"
#include "tessivane/windows/import/DataImportController.h"
#include "tessivane/windows/import/ImportPanels.h"

namespace tessivane {

class MainQueue;
class TextImportOperation;

class TextTableImportController : public DataImportController {
public:
  // What the window needs of the application.
  struct Environment {
    ProcessServices services;
    // Saves the main context after an import; by default the services' main context's save.
    std::function<Expected<void>()> saveMainContext{};
    // The queue of the main thread on which an import's completion runs.
    MainQueue* mainQueue = nullptr;
  };

  static constexpr const char* importableColumn = "importable";
  static constexpr const char* retentionTimeColumn = "retentionTimeColumn";
  static constexpr const char* mzValuesColumn = "mzValuesColumn";
  static constexpr const char* retentionTimeToolTip =
      "This column will be read as the retention time column with values in minutes. Its value is editable";
  static constexpr const char* mzValuesToolTip = "This column will be read as the m/z values column. Its value is editable";

  ~TextTableImportController() override;

  // The tool tip of the file table's column identifier: empty unless "displayInfoMessages" is on,
  // and for columns without one.
  std::string toolTipForColumn(std::string_view identifier) const;
  // Whether the import was started and its completion has not run yet.
  bool isImportPending() const { return importPending_; }

  // ---- Actions ----
  void addFile() override;
  void importFiles() override;

protected:
  // The texts that tell the windows apart.
  struct Texts {
    const char* windowTitle;
    const char* openPanelMessage;
    const char* importableToolTip;
    // The reason given while termination is disabled for the import, and when it ends.
    const char* importReason;
    const char* importFinishedReason;
    ImportSummary::TextTable table;
  };

  TextTableImportController(std::string nib, UserDefaults& defaults, std::shared_ptr<ImportPanels> panels,
                            Environment environment, std::shared_ptr<TextImportOperation> operation);

  virtual const Texts& texts() const = 0;
  // The rows of the files the operation's analysis gave.
  virtual std::vector<Value::Dictionary> analysedRows(const std::vector<std::filesystem::path>& files) const = 0;
  // The column numbers a row needs to be importable.
  virtual std::span<const std::string_view> neededColumnKeys() const = 0;
  // Checks the rows before the import and asks what it must; calls proceed to import, or closes
  // the window to import nothing. By default nothing is checked.
  virtual void reviewRows(std::function<void()> proceed) { proceed(); }
  // What the finished operation counted.
  virtual ImportSummary::TextTableOutcome operationOutcome() const = 0;
  virtual std::vector<ManagedObjectID> importedGroupIDs() const = 0;
  // How the new groups are announced: once the main queue is idle, by default.
  virtual PostingStyle announcementStyle() const { return PostingStyle::whenIdle; }

  void windowDidLoad() override;
  std::optional<std::filesystem::path> previewFileOfRow(const Value::Dictionary& row) const override;

  // A column showing the row's entry under key.
  ColumnDescriptor textColumn(std::string identifier, QString title, std::string_view key, int width);
  // A column of the column number under key, which the user may edit (whole numbers only).
  ColumnDescriptor columnNumberColumn(std::string identifier, QString title, std::string_view key, int width);
  // The column of "fileIsImportable".
  ColumnDescriptor importableColumnDescriptor();
  // Asks warning whether to import without the files left out: proceed on Ok, else nothing is
  // imported and the window closes.
  void askToImportWithoutLeftOutFiles(const AlertRequest& warning, std::function<void()> proceed);

  const Environment& environment() const { return environment_; }
  TextImportOperation& textImportOperation() const { return *operation_; }

private:
  void startImport();
  void importFinished();
  // Takes the groups of a cancelled import out of the main context.
  void discardImportedGroups();
  Expected<void> saveMainContext();

  Environment environment_;
  std::shared_ptr<TextImportOperation> operation_;
  bool importPending_ = false;
};

}  // namespace tessivane
