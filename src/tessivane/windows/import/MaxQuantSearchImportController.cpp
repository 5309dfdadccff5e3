// MaxQuantSearchImportController - the MaxQuant import window.
#include "tessivane/windows/import/MaxQuantSearchImportController.h"

#include <QtWidgets/QHeaderView>
#include <QtWidgets/QSplitter>
#include <QtWidgets/QTableView>
#include <QtWidgets/QWidget>

#include "foundations/protocols/SearchResultFileDictionary.h"
#include "platform/io/FileReference.h"
#include "tessivane/ui/CellDelegate.h"
#include "tessivane/windows/import/PreviewTextView.h"
#include "tessivane/windows/import/rules/CentredPortionSlider.h"
#include "tessivane/windows/import/rules/FolderAnalysisReport.h"

namespace tessivane {
namespace {

using FolderKeys = SearchResultFileDictionary;

// The folder a row stands for: the one that holds its text files.
std::string folderNameOfRow(const Value::Dictionary& row) {
  // The files are tried in order, and the first one whose reference resolves names the folder: a
  // file at /data/run7/evidence.txt gives "run7". Entries without a reference, or with one that
  // does not resolve, are passed over. A row without a file array, or with nothing that resolves,
  // gives an empty name, so the cell stays blank.
  auto files = row.find(FolderKeys::textFiles);
  if (files == row.end() || files->second.arrayValue() == nullptr) return {};
  for (const Value& file : *files->second.arrayValue()) {
    const Value* reference = file.find(FolderKeys::urlData);
    if (reference == nullptr) continue;
    Expected<FileReference> resolved = FileReference::fromValue(*reference);
    if (resolved) return resolved->canonicalPath().parent_path().filename().string();
  }
  return {};
}

}  // namespace

std::shared_ptr<MaxQuantSearchImportController> MaxQuantSearchImportController::make(
    UserDefaults& defaults, std::shared_ptr<ImportPanels> panels, ProcessServices services, MainQueue& mainQueue) {
  // The constructor is private, so std::make_shared could not call it; the object is created with
  // new inside this member instead.
  return std::shared_ptr<MaxQuantSearchImportController>(
      new MaxQuantSearchImportController(defaults, std::move(panels), std::move(services), mainQueue));
}

// The second table and its model are not made here but in windowDidLoad, so textFileTable_ and
// textFileModel_ stay null until the window has loaded.
MaxQuantSearchImportController::MaxQuantSearchImportController(UserDefaults& defaults,
                                                               std::shared_ptr<ImportPanels> panels,
                                                               ProcessServices services, MainQueue& mainQueue)
    : XMLSearchImportController(nibName, defaults, std::move(panels), std::move(services), mainQueue) {}

MaxQuantSearchImportController::~MaxQuantSearchImportController() {
  // textFiles_ is a member and outlives this destructor body. Its listeners go first, so that no
  // change to the list can reach the model and the table deleted below.
  textFiles_.setListener({});
  textFiles_.setSelectionListener({});
  // The view may still ask the model about the text files while it goes: before they go.
  delete textFileTable_;
  // Deleting a QObject also takes it out of its parent, so the window does not delete the model a
  // second time. If the window was never loaded both pointers are null, and deleting null does
  // nothing.
  delete textFileModel_;
}

OpenPanelRequest MaxQuantSearchImportController::folderOpenPanelRequest() {
  return OpenPanelRequest{.message = "Select MaxQuant search result folders for import.",
                          .allowedFileTypes = {},
                          .choose = OpenPanelRequest::Choose::folders};
}

AlertRequest MaxQuantSearchImportController::analysisFailureAlert() const {
  return AlertRequest{.style = ReportStyle::informational,
                      .messageText = "Failure in importing MaxQuant search folders.",
                      .informativeText = "The contents of the files could not be analyzed."};
}

// ---- Tables ---------------------------------------------------------------------------------------

std::vector<ColumnDescriptor> MaxQuantSearchImportController::tableColumns() {
  // The value function captures key as a view, not as a copy, so the characters behind it must
  // live as long as the columns do. The identifier and the sort key are strings of their own. Rows
  // sort by the same dictionary key that the cell shows.
  auto textColumn = [this](std::string_view key, QString title, int width) {
    return ColumnDescriptor{
        .identifier = std::string(key),
        .title = std::move(title),
        .value =
            [this, key](std::size_t row) {
              return QString::fromStdString(rowText(fileTableController().objectAtArrangedIndex(row), key));
            },
        .width = width,
        .sortKey = std::string(key),
    };
  };
  // The folder name is worked out from the row's file list and is not stored under a key of the
  // row, so this column sets no sortKey, unlike those made by textColumn.
  return {ColumnDescriptor{
              .identifier = "folderName",
              .title = QStringLiteral("Folder"),
              .value =
                  [this](std::size_t row) {
                    return QString::fromStdString(folderNameOfRow(fileTableController().objectAtArrangedIndex(row)));
                  },
              .width = 180,
          },
          textColumn(FolderKeys::requiredFiles, QStringLiteral("Required Files"), 100),
          importableColumnDescriptor(maxQuantImportableToolTip),
          textColumn(FolderKeys::rawFileNames, QStringLiteral("Raw Files"), 300)};
}

void MaxQuantSearchImportController::windowDidLoad() {
  window()->setWindowTitle(QString::fromLatin1(maxQuantWindowTitle));
  // The model holds no rows itself: it asks textFiles_ for the count here and for the cell texts
  // in the column functions below. Both capture this, which is why the destructor has to remove
  // the model.
  textFileModel_ = new ArrayControllerModel([this] { return textFiles_.count(); }, window());
  auto textColumn = [this](std::string_view key, QString title, int width) {
    return ColumnDescriptor{
        .identifier = std::string(key),
        .title = std::move(title),
        .value =
            [this, key](std::size_t row) {
              return QString::fromStdString(rowText(textFiles_.objectAtArrangedIndex(row), key));
            },
        .width = width,
    };
  };
  textFileModel_->setColumns({textColumn(FolderKeys::fileName, QStringLiteral("Text File"), 170),
                              textColumn(FolderKeys::requiredColumns, QStringLiteral("Required Columns"), 110),
                              textColumn(FolderKeys::expectedColumns, QStringLiteral("Columns Found"), 100)});
  // From here on a change to textFiles_ is passed to the model, which is how the setContent call
  // in tableViewSelectionDidChange reaches the table.
  textFiles_.setListener(textFileModel_->changeListener());
  textFileTable_ = new QTableView;
  textFileTable_->setObjectName(QStringLiteral("textFileTable"));
  textFileTable_->setModel(textFileModel_);
  textFileTable_->setItemDelegate(new CellDelegate(textFileTable_));
  textFileTable_->setSelectionBehavior(QAbstractItemView::SelectRows);
  textFileTable_->setSelectionMode(QAbstractItemView::SingleSelection);
  textFileTable_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  textFileTable_->verticalHeader()->hide();
  textFileTable_->horizontalHeader()->setStretchLastSection(true);
  for (std::size_t column = 0; column < textFileModel_->columns().size(); ++column)
    textFileTable_->setColumnWidth(static_cast<int>(column), textFileModel_->columns()[column].width);
  // This has to follow setModel, because a view gets a new selection model with each model it is
  // given, and a reference taken earlier would be to the wrong one.
  mirrorSelection(textFiles_, *textFileTable_->selectionModel(), [this] { textFileSelectionDidChange(); });
  // Inserting at 0 moves what the area already holds to index 1. The stretch factors and sizes
  // below count on that order.
  previewArea()->insertWidget(0, textFileTable_);
  // With factor 0 the table keeps its size when the window is resized, and the widget at index 1
  // takes up the difference.
  previewArea()->setStretchFactor(0, 0);
  previewArea()->setStretchFactor(1, 1);
  previewArea()->setSizes({400, 600});
}

// ---- Selection ------------------------------------------------------------------------------------

void MaxQuantSearchImportController::tableViewSelectionDidChange() {
  if (window() == nullptr) return;
  Rows& folders = fileTableController();
  std::vector<Value::Dictionary> files;
  // With no folder or several folders selected, files stays empty, and the second table is emptied
  // below.
  if (std::optional<std::size_t> selected = folders.singleSelectionIndex()) {
    auto found = folders.objectAtArrangedIndex(*selected).find(FolderKeys::textFiles);
    if (found != folders.objectAtArrangedIndex(*selected).end() && found->second.arrayValue() != nullptr) {
      // Entries that are not dictionaries are left out, so a row number in the second table need
      // not be the entry's index in the folder's array. The entries are copied, so the second
      // table does not depend on the folder row staying in place.
      for (const Value& file : *found->second.arrayValue())
        if (const Value::Dictionary* entry = file.dictionaryValue()) files.push_back(*entry);
    }
  }
  // The old selection is an index into the previous folder's files. It is cleared after the
  // content is replaced, so that it does not pick out a file of the new folder. The report is then
  // requested directly, whether or not clearing the selection changed anything.
  textFiles_.setContent(std::move(files));
  textFiles_.setSelectionIndexes({});
  showFolderReport();
}

// One selected file that resolves is shown from byte 0. With no file or several selected, the
// folder's report comes back. One selected file that does not resolve matches neither branch, and
// the preview stays as it is.
void MaxQuantSearchImportController::textFileSelectionDidChange() {
  if (window() == nullptr) return;
  std::optional<std::filesystem::path> file = selectedPreviewFile();
  if (textFiles_.singleSelectionIndex() && file) {
    loadPortion(*file, 0, false);
  } else if (!textFiles_.singleSelectionIndex()) {
    showFolderReport();
  }
}

void MaxQuantSearchImportController::showFolderReport() {
  Rows& folders = fileTableController();
  std::optional<std::size_t> selected = folders.singleSelectionIndex();
  // Without a single selected folder there is no report to choose, and the text already in the
  // preview is left standing.
  if (!selected) return;
  showText(FolderAnalysisReport::text(folders.objectAtArrangedIndex(*selected)));
}

// The slider and both step actions ask here for their file and do nothing when the answer is
// empty. So they have no effect while the preview shows a folder's report.
std::optional<std::filesystem::path> MaxQuantSearchImportController::selectedPreviewFile() const {
  std::optional<std::size_t> selected = textFiles_.singleSelectionIndex();
  if (!selected) return std::nullopt;
  const Value::Dictionary& file = textFiles_.objectAtArrangedIndex(*selected);
  auto reference = file.find(FolderKeys::urlData);
  if (reference == file.end()) return std::nullopt;
  return resolvedReference(reference->second);
}

// ---- Moving in the text file ------------------------------------------------------------------------

void MaxQuantSearchImportController::updateSlider() {
  // The range depends on the file size and the portion length, the value on the bytes now shown,
  // so this has to run again whenever one of them changes.
  const CentredPortionSlider range = CentredPortionSlider::forFile(fileSize(), portionLength());
  setSliderRange(range.minimum, range.maximum,
                 CentredPortionSlider::valueFor(PreviewPortion{startByteLocation(), endByteLocation()}));
}

void MaxQuantSearchImportController::reloadText(std::int64_t bytePosition) {
  std::optional<std::filesystem::path> file = selectedPreviewFile();
  if (!file) return;
  // bytePosition is the middle of the wanted portion, not its start, so it is converted before the
  // load.
  loadTextFromFile(*file, CentredPortionSlider::portionPosition(static_cast<double>(bytePosition), portionLength()));
}

void MaxQuantSearchImportController::stepFileContentDown() {
  std::optional<std::filesystem::path> file = selectedPreviewFile();
  if (!file) return;
  // The calls are crossed on purpose of this window's direction: stepping down loads the portion
  // after the one shown, which PreviewPortion calls stepUpPosition. Matching the names would
  // reverse the buttons.
  loadTextFromFile(*file, PreviewPortion{startByteLocation(), endByteLocation()}.stepUpPosition());
  fileTextView()->scrollToTop();
}

void MaxQuantSearchImportController::stepFileContentUp() {
  std::optional<std::filesystem::path> file = selectedPreviewFile();
  if (!file) return;
  loadTextFromFile(*file, PreviewPortion{startByteLocation(), endByteLocation()}.stepDownPosition(portionLength()));
  // Showing the end lets a reader who goes backwards carry on from the last lines of the earlier
  // portion. It has to come after the load, since PreviewTextView::setBytes scrolls to the top.
  fileTextView()->scrollToEnd();
}

}  // namespace tessivane
