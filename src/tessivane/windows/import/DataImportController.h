// DataImportController - the window that every reviewed file import shares: a table of the files to
// import, one row (a dictionary) per file, and beneath it a preview that shows the selected file as
// plain text, one portion of bytes at a time, with buttons to step through the file and a slider to
// jump in it. It imports nothing itself: subclasses add the actions that fill the table, start the
// import and explain their columns.
//
// The window's controls carry tags: 1 add a file, 2 remove a file, 3 step down, 4 the slider, 5 step
// up, 7 import. The preview shows one character per byte (PreviewText) and highlights the row's
// marks in orange when the portion starts with the file. Rows of the base class name their file
// under "fileURL" (a path) and may carry "textRangeOfTypeIdentifier" ({"location", "length"}).
//
// Held by a shared_ptr: the application keeps the controllers of open import windows, and pending
// replies keep theirs until they are handled. Main thread only.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/Value.h"
#include "tessivane/ui/ArrayControllerModel.h"
#include "tessivane/ui/rules/ArrangedObjects.h"
#include "tessivane/windows/import/rules/PreviewPortion.h"

class QFont;
class QSlider;
class QSplitter;
class QTableView;
class QWidget;

namespace tessivane {

class ImportPanels;
class PreviewTextView;
class UserDefaults;

class DataImportController : public std::enable_shared_from_this<DataImportController> {
public:
  enum Tag { addFileTag = 1, removeFileTag = 2, stepDownTag = 3, changePortionTag = 4, stepUpTag = 5, importTag = 7 };
  using Rows = ArrangedObjects<Value::Dictionary>;
  // Analyses chosen files into rows (each with "fileURL"), synchronously.
  using ImportOperation = std::function<std::vector<Value::Dictionary>(const std::vector<std::filesystem::path>&)>;
  using CloseHandler = std::function<void(DataImportController& controller)>;

  static constexpr const char* displayInfoMessagesKey = "displayInfoMessages";
  static constexpr const char* fileURLKey = "fileURL";
  static constexpr const char* textRangeOfTypeIdentifierKey = "textRangeOfTypeIdentifier";

  DataImportController(std::string nibName, UserDefaults& defaults, std::shared_ptr<ImportPanels> panels);
  virtual ~DataImportController();
  DataImportController(const DataImportController&) = delete;
  DataImportController& operator=(const DataImportController&) = delete;

  // Makes the window (once).
  void loadWindow();
  QWidget* window() const;
  Rows& fileTableController() { return rows_; }
  QTableView* fileTable() const { return fileTable_; }
  ArrayControllerModel* fileTableModel() const { return model_; }
  PreviewTextView* fileTextView() const { return fileTextView_; }
  QSlider* fileLocationSlider() const { return fileLocationSlider_; }
  std::uint64_t startByteLocation() const { return startByteLocation_; }
  std::uint64_t endByteLocation() const { return endByteLocation_; }
  std::uint64_t fileSize() const { return fileSize_; }

  void setImportOperation(ImportOperation operation) { importOperation_ = std::move(operation); }
  // Called when the window closes; the application drops the controller from its import windows.
  void setCloseHandler(CloseHandler handler) { closeHandler_ = std::move(handler); }

  // ---- Actions ----
  // Shows the window, applies the tool tips and previews the selected file.
  void showWindow();
  // Applies or removes the tool tips of the tagged controls as "displayInfoMessages" says.
  void resetToolTipRects();
  virtual void addFile();
  void removeFile();
  // The import; the base class has none.
  virtual void importFiles() {}
  virtual void cancelImportingFiles();
  // Loads the portion at bytePosition of file into the preview.
  void loadTextFromFile(const std::filesystem::path& file, std::int64_t bytePosition);
  // Loads the portion the slider names (its byte position).
  virtual void reloadText(std::int64_t bytePosition);
  // The portion before the one shown, and the one after it.
  virtual void stepFileContentDown();
  virtual void stepFileContentUp();
  // The preview follows a single selected row.
  virtual void tableViewSelectionDidChange();
  virtual void windowWillClose();

protected:
  struct ByteRange {
    std::uint64_t location = 0;
    std::uint64_t length = 0;
  };

  // The columns of the file table; the base class shows the file name.
  virtual std::vector<ColumnDescriptor> tableColumns();
  virtual std::uint64_t portionLength() const { return PreviewPortion::baseLength; }
  // The file a row stands for, when it can be named.
  virtual std::optional<std::filesystem::path> previewFileOfRow(const Value::Dictionary& row) const;
  // The stretches of the file highlighted when the portion starts with the file.
  virtual std::vector<ByteRange> highlightsOfRow(const Value::Dictionary& row) const;
  virtual QFont previewFont() const;
  // Called once the window has been made, to add to it.
  virtual void windowDidLoad() {}
  // Sets the slider after a portion was loaded; by default it marks the portion's start.
  virtual void updateSlider();
  // Told before a portion is loaded by loadTextFromFile (not when a selection shows a file's head).
  virtual void willLoadPortion(const PreviewPortion& portion, std::uint64_t fileSize) {
    (void)portion;
    (void)fileSize;
  }

  ImportPanels& panels() const { return *panels_; }
  UserDefaults& defaults() const { return defaults_; }
  bool displayInfoMessages() const;
  // The text of a row's entry, or empty.
  static std::string rowText(const Value::Dictionary& row, std::string_view key);
  // The file the preview shows: that of the single selected row, or none.
  virtual std::optional<std::filesystem::path> selectedPreviewFile() const;
  // Shows the portion at bytePosition of file; announced: tell willLoadPortion first.
  void loadPortion(const std::filesystem::path& file, std::int64_t bytePosition, bool announced);
  // Shows text in the preview in place of a file's bytes, without highlights.
  void showText(std::string_view text);
  // The slider's range and value, as byte positions of the file.
  void setSliderRange(std::uint64_t minimum, std::uint64_t maximum, std::uint64_t value);
  // The horizontal splitter that holds the preview, for windows that put more beside it.
  QSplitter* previewArea() const { return previewArea_; }
  // Closes the window as its close button would.
  void performClose();

private:
  class Window;

  void buildWindow();
  void showPortion(std::vector<std::uint8_t> bytes, bool startsAtFileBeginning);

  std::string nibName_;
  UserDefaults& defaults_;
  std::shared_ptr<ImportPanels> panels_;
  std::unique_ptr<Window> window_;
  Rows rows_;
  ArrayControllerModel* model_ = nullptr;
  QTableView* fileTable_ = nullptr;
  PreviewTextView* fileTextView_ = nullptr;
  QSlider* fileLocationSlider_ = nullptr;
  QSplitter* previewArea_ = nullptr;
  PreviewSliderScale sliderScale_;
  std::uint64_t startByteLocation_ = 0;
  std::uint64_t endByteLocation_ = 0;
  std::uint64_t fileSize_ = 0;
  ImportOperation importOperation_;
  CloseHandler closeHandler_;
  bool closing_ = false;
};

}  // namespace tessivane
