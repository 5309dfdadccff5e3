// DataImportController - the import window base: the file table and the preview.
#include "tessivane/windows/import/DataImportController.h"

#include <algorithm>
#include <fstream>
#include <system_error>

#include <QtGui/QCloseEvent>
#include <QtGui/QFontDatabase>
#include <QtGui/QKeyEvent>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QSlider>
#include <QtWidgets/QSplitter>
#include <QtWidgets/QTableView>
#include <QtWidgets/QVBoxLayout>

#include "platform/settings/UserDefaults.h"
#include "tessivane/ui/CellDelegate.h"
#include "tessivane/ui/FindByTag.h"
#include "tessivane/ui/NamedColors.h"
#include "tessivane/windows/import/ImportPanels.h"
#include "tessivane/windows/import/PreviewTextView.h"
#include "tessivane/windows/import/rules/PreviewText.h"

namespace tessivane {
namespace {

constexpr int smallSystemFontPixelSize = 11;
constexpr qreal previewTabInterval = 100.0;
constexpr QSize initialWindowSize(1000, 600);

struct TaggedToolTip {
  int tag;
  const char* text;
};
// The tags tie each text to its control. The text for addFileTag must not be empty, because
// resetToolTipRects reads that button's tool tip to tell whether the whole set is applied.
constexpr TaggedToolTip importWindowToolTips[] = {
    {DataImportController::addFileTag, "Add a data file to the import list."},
    {DataImportController::removeFileTag, "Remove a file from the import list."},
    {DataImportController::stepDownTag, "Step down displayed portion of the selected file."},
    {DataImportController::changePortionTag, "Change displayed portion of the selected file."},
    {DataImportController::stepUpTag, "Step up displayed portion of the selected file."},
    {DataImportController::importTag, "Import files."},
};

// The bytes [start, start + count) of file; none when it cannot be opened or read.
std::vector<std::uint8_t> readFilePortion(const std::filesystem::path& file, std::uint64_t start, std::uint64_t count) {
  std::vector<std::uint8_t> bytes;
  std::ifstream stream(file, std::ios::binary);
  if (!stream || count == 0) return bytes;
  stream.seekg(static_cast<std::streamoff>(start));
  bytes.resize(static_cast<std::size_t>(count));
  stream.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(count));
  // A read that meets the end of the file fails, yet gcount still tells how many bytes arrived. If
  // 1000 are asked for and 300 are left, the buffer is cut to 300 rather than padded with zeros;
  // after a failed seek it is cut to none.
  bytes.resize(static_cast<std::size_t>(std::max<std::streamsize>(stream.gcount(), 0)));
  return bytes;
}

// The size of a regular file; none for anything else or when nothing is there.
std::optional<std::uint64_t> regularFileSize(const std::filesystem::path& file) {
  std::error_code error;
  // The error_code overloads report a missing or unreachable file through error instead of
  // throwing, so the caller just gets no size.
  if (!std::filesystem::is_regular_file(file, error) || error) return std::nullopt;
  const std::uintmax_t size = std::filesystem::file_size(file, error);
  if (error) return std::nullopt;
  return static_cast<std::uint64_t>(size);
}

// The order of two rows by the entry under key: rows without it first, then numbers by value and
// texts without regard to case.
int compareImportRowEntries(const Value::Dictionary& left, const Value::Dictionary& right, const std::string& key) {
  auto leftEntry = left.find(key);
  auto rightEntry = right.find(key);
  const bool hasLeft = leftEntry != left.end() && !leftEntry->second.isNull();
  const bool hasRight = rightEntry != right.end() && !rightEntry->second.isNull();
  // The difference of the two flags gives the order: missing against present is 0 - 1 = -1, and
  // two missing entries tie at 0.
  if (!hasLeft || !hasRight) return static_cast<int>(hasLeft) - static_cast<int>(hasRight);
  const std::string* leftText = leftEntry->second.stringValue();
  const std::string* rightText = rightEntry->second.stringValue();
  if (leftText != nullptr && rightText != nullptr) {
    const QString leftString = QString::fromStdString(*leftText);
    const QString rightString = QString::fromStdString(*rightText);
    const int order = leftString.compare(rightString, Qt::CaseInsensitive);
    // Names differing only in case, such as a.txt and A.txt, tie in the first comparison; the
    // second gives them a definite order.
    return order != 0 ? order : leftString.compare(rightString, Qt::CaseSensitive);
  }
  std::optional<double> leftNumber = leftEntry->second.doubleValue();
  std::optional<double> rightNumber = rightEntry->second.doubleValue();
  // Subtracting the two comparisons gives -1, 0 or 1 without converting a difference to int, which
  // would turn 0.4 into a tie.
  if (leftNumber && rightNumber) return (*leftNumber > *rightNumber) - (*leftNumber < *rightNumber);
  return 0;
}

// The tag is how findByTag reaches the button later, for instance to set its tool tip.
QPushButton* taggedButton(const QString& title, int tag, QWidget* parent) {
  auto* button = new QPushButton(title, parent);
  setTag(*button, tag);
  button->setAutoDefault(false);
  return button;
}

}  // namespace

// The window: tells its controller when it closes and when it is resized; Escape that no control
// took (an open cell editor takes its own) cancels, as the Cancel button does.
class DataImportController::Window final : public QWidget {
public:
  // The window has no parent widget and holds the controller by reference, so the controller must
  // outlive it; the controller's destructor sees to that by resetting window_ itself.
  explicit Window(DataImportController& controller) : QWidget(nullptr, Qt::Window), controller_(controller) {}

protected:
  void keyPressEvent(QKeyEvent* event) override {
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
      event->accept();
      controller_.cancelImportingFiles();
      return;
    }
    QWidget::keyPressEvent(event);
  }
  // Cancel, Escape and the window's own close button all end up here, which makes this the one
  // place that reports closing to the controller.
  void closeEvent(QCloseEvent* event) override {
    event->accept();
    controller_.windowWillClose();
  }
  void resizeEvent(QResizeEvent* event) override {
    QWidget::resizeEvent(event);
    if (isVisible()) controller_.resetToolTipRects();
  }

private:
  DataImportController& controller_;
};

DataImportController::DataImportController(std::string nibName, UserDefaults& defaults,
                                           std::shared_ptr<ImportPanels> panels)
    : nibName_(std::move(nibName)), defaults_(defaults), panels_(std::move(panels)) {}

DataImportController::~DataImportController() {
  // The rows' listener comes from the model, which is a child of the window and goes with it. Both
  // listeners are therefore cut before window_ is reset.
  rows_.setListener({});
  rows_.setSelectionListener({});
  closing_ = true;  // no close handler from the destructor
  // The view may still ask the model about the rows while it goes: before the rows go.
  window_.reset();
}

QWidget* DataImportController::window() const { return window_.get(); }

// Builds the window at the first call and does nothing at later ones, so callers may use it freely
// before they need the widgets.
void DataImportController::loadWindow() {
  if (!window_) buildWindow();
}

void DataImportController::buildWindow() {
  window_ = std::make_unique<Window>(*this);
  window_->setObjectName(QString::fromStdString(nibName_));
  window_->setWindowTitle(QStringLiteral("Import"));
  window_->resize(initialWindowSize);

  // The model holds no rows of its own: it asks rows_ for the count through the function given
  // here, and the change listener set below tells it when they change.
  model_ = new ArrayControllerModel([this] { return rows_.count(); }, window_.get());
  model_->setColumns(tableColumns());
  rows_.setListener(model_->changeListener());
  // Made without a parent; the table becomes owned by the window once its splitter is put into the
  // layout further down. The text view and the slider pass to the window in the same way.
  fileTable_ = new QTableView;
  fileTable_->setModel(model_);
  fileTable_->setItemDelegate(new CellDelegate(fileTable_));
  fileTable_->setSelectionBehavior(QAbstractItemView::SelectRows);
  fileTable_->setSelectionMode(QAbstractItemView::ExtendedSelection);
  fileTable_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  fileTable_->setMouseTracking(true);  // the hover border of button cells
  fileTable_->verticalHeader()->hide();
  fileTable_->horizontalHeader()->setStretchLastSection(true);
  // A column is at least as wide as its title.
  for (std::size_t column = 0; column < model_->columns().size(); ++column) {
    const int section = static_cast<int>(column);
    const int width = std::max(model_->columns()[column].width, fileTable_->horizontalHeader()->sectionSizeHint(section));
    fileTable_->setColumnWidth(section, width);
  }
  // Must follow setModel, which gives the table a new selection model; a mirror attached earlier
  // would watch the old one.
  mirrorSelection(rows_, *fileTable_->selectionModel(), [this] { tableViewSelectionDidChange(); });
  // A header click only replaces the sort descriptors. The comparison takes key by value because
  // it is kept after this handler returns, and it states the ascending order only, as the
  // direction travels separately in the descriptor.
  model_->sortOnHeaderClicks(*fileTable_->horizontalHeader(), [this](const std::string& key, bool ascending) {
    rows_.setSortDescriptors({Rows::SortDescriptor{
        .key = key,
        .ascending = ascending,
        .compare = [key](const Value::Dictionary& left, const Value::Dictionary& right) {
          return compareImportRowEntries(left, right, key);
        }}});
  });

  fileTextView_ = new PreviewTextView;
  fileTextView_->setFont(previewFont());
  fileTextView_->setTabStopDistance(previewTabInterval);
  fileTextView_->setHighlightColor(NamedColors::color(NamedColor::systemOrange));

  fileLocationSlider_ = new QSlider(Qt::Horizontal);
  setTag(*fileLocationSlider_, changePortionTag);
  fileLocationSlider_->setRange(0, 0);
  // The window as context object ends the connection with the window. Together with the handler
  // below, a drag loads one portion on release, and keys or clicks beside the handle load at once.
  QObject::connect(fileLocationSlider_, &QSlider::sliderReleased, window_.get(),
                   [this] { reloadText(sliderScale_.bytePosition(fileLocationSlider_->value())); });
  QObject::connect(fileLocationSlider_, &QSlider::actionTriggered, window_.get(), [this](int action) {
    if (action == QAbstractSlider::SliderMove) return;  // a drag loads once it is released
    // While actionTriggered is emitted, Qt has already moved sliderPosition but not yet value(),
    // which would give the place before the step.
    const int value = fileLocationSlider_->sliderPosition();
    reloadText(sliderScale_.bytePosition(value));
  });

  auto* content = window_.get();
  auto* stepDown = taggedButton(QStringLiteral("\u25C0"), stepDownTag, content);
  auto* stepUp = taggedButton(QStringLiteral("\u25B6"), stepUpTag, content);
  QObject::connect(stepDown, &QPushButton::clicked, content, [this] { stepFileContentDown(); });
  QObject::connect(stepUp, &QPushButton::clicked, content, [this] { stepFileContentUp(); });
  auto* portionRow = new QHBoxLayout;
  portionRow->addWidget(stepDown);
  portionRow->addWidget(fileLocationSlider_, 1);
  portionRow->addWidget(stepUp);

  auto* preview = new QWidget;
  auto* previewColumn = new QVBoxLayout(preview);
  previewColumn->setContentsMargins(0, 0, 0, 0);
  previewColumn->addWidget(fileTextView_, 1);
  previewColumn->addLayout(portionRow);
  previewArea_ = new QSplitter(Qt::Horizontal);
  previewArea_->addWidget(preview);
  auto* splitter = new QSplitter(Qt::Vertical);
  splitter->addWidget(fileTable_);
  splitter->addWidget(previewArea_);
  splitter->setStretchFactor(0, 1);
  splitter->setStretchFactor(1, 2);

  auto* add = taggedButton(QStringLiteral("+"), addFileTag, content);
  auto* remove = taggedButton(QStringLiteral("\u2212"), removeFileTag, content);
  auto* cancel = new QPushButton(QStringLiteral("Cancel"), content);
  cancel->setObjectName(QStringLiteral("cancelButton"));
  auto* import = taggedButton(QStringLiteral("Import"), importTag, content);
  import->setDefault(true);
  QObject::connect(add, &QPushButton::clicked, content, [this] { addFile(); });
  QObject::connect(remove, &QPushButton::clicked, content, [this] { removeFile(); });
  QObject::connect(cancel, &QPushButton::clicked, content, [this] { cancelImportingFiles(); });
  QObject::connect(import, &QPushButton::clicked, content, [this] { importFiles(); });
  auto* buttonRow = new QHBoxLayout;
  buttonRow->addWidget(add);
  buttonRow->addWidget(remove);
  buttonRow->addStretch(1);
  buttonRow->addWidget(cancel);
  buttonRow->addWidget(import);

  auto* layout = new QVBoxLayout(content);
  layout->addWidget(splitter, 1);
  layout->addLayout(buttonRow);
  // Comes last, so the hook finds the widgets, layouts and connections made above in place.
  windowDidLoad();
}

std::vector<ColumnDescriptor> DataImportController::tableColumns() {
  return {ColumnDescriptor{
      .identifier = "fileName",
      .title = QStringLiteral("File"),
      .value = [this](std::size_t row) {
        std::optional<std::filesystem::path> file = previewFileOfRow(rows_.objectAtArrangedIndex(row));
        return file ? QString::fromStdString(file->filename().string()) : QString();
      },
      .sortKey = fileURLKey}};
}

// ---- Showing and tool tips ----------------------------------------------------------------------

void DataImportController::showWindow() {
  loadWindow();
  window_->show();
  window_->raise();
  window_->activateWindow();
  resetToolTipRects();
  // The selection handler returns early while there is no window, so rows selected before loading
  // have shown no preview yet; this call makes up for it.
  tableViewSelectionDidChange();
}

bool DataImportController::displayInfoMessages() const {
  return defaults_.boolForKey(displayInfoMessagesKey);
}

// Brings the tool tips in line with the user's setting. The add button stands for the whole set:
// if it has a tip exactly when tips are wanted, nothing is done, which keeps the calls from each
// resize cheap.
void DataImportController::resetToolTipRects() {
  if (!window_) return;
  QWidget* addButton = findByTag(window_.get(), addFileTag);
  const bool wanted = displayInfoMessages();
  const bool applied = addButton != nullptr && !addButton->toolTip().isEmpty();
  if (wanted == applied) return;
  if (wanted && addButton != nullptr) addButton->updateGeometry();
  for (const TaggedToolTip& tip : importWindowToolTips) {
    // Controls are looked up by tag, and a tag that no widget in the window carries is passed
    // over.
    if (QWidget* view = findByTag(window_.get(), tip.tag))
      view->setToolTip(wanted ? QString::fromLatin1(tip.text) : QString());
  }
}

// ---- Rows ---------------------------------------------------------------------------------------

void DataImportController::addFile() {
  std::vector<std::filesystem::path> chosen = panels_->runOpenPanel(
      OpenPanelRequest{.message = "Select files for import.", .allowedFileTypes = {"txt"}}, window_.get());
  // An empty choice means there is nothing to add, and without an import operation the files
  // cannot be turned into rows; the table and its selection stay as they are.
  if (chosen.empty() || !importOperation_) return;
  std::vector<Value::Dictionary> analysed = importOperation_(chosen);
  if (analysed.empty()) return;
  const std::size_t first = rows_.addObjects(std::move(analysed));
  // Selects a single row even when several files were added, because the preview shows a file only
  // for a selection of exactly one row.
  rows_.setSelectionIndexes({first});
}

void DataImportController::removeFile() { rows_.removeObjectsAtArrangedObjectIndexes(rows_.selectionIndexes()); }

// Goes the same way as closing by hand: performClose closes the window, its closeEvent calls
// windowWillClose, and that runs the close handler.
void DataImportController::cancelImportingFiles() { performClose(); }

void DataImportController::performClose() {
  // Once closing has begun the window is not asked again, so a close handler may call this without
  // starting a second round.
  if (window_ && !closing_) window_->close();
}

// The controller must be owned by a std::shared_ptr when its window closes, since shared_from_this
// throws otherwise. The flag is set before the handler runs, so a close that arrives from inside
// the handler stops at the first line and the handler is not run twice.
void DataImportController::windowWillClose() {
  if (closing_) return;
  closing_ = true;
  // The handler may drop the last reference but one: keep this controller until it returns.
  std::shared_ptr<DataImportController> keep = shared_from_this();
  if (closeHandler_) closeHandler_(*this);
}

// A missing key, an entry that is not text and an empty text all give an empty string; callers
// cannot tell them apart.
std::string DataImportController::rowText(const Value::Dictionary& row, std::string_view key) {
  auto found = row.find(key);
  if (found == row.end() || found->second.stringValue() == nullptr) return {};
  return *found->second.stringValue();
}

// ---- Preview --------------------------------------------------------------------------------------

std::optional<std::filesystem::path> DataImportController::previewFileOfRow(const Value::Dictionary& row) const {
  std::string path = rowText(row, fileURLKey);
  if (path.empty()) return std::nullopt;
  return std::filesystem::path(path);
}

std::vector<DataImportController::ByteRange> DataImportController::highlightsOfRow(const Value::Dictionary& row) const {
  auto found = row.find(textRangeOfTypeIdentifierKey);
  if (found == row.end()) return {};
  const Value* location = found->second.find("location");
  const Value* length = found->second.find("length");
  std::optional<std::int64_t> at = location != nullptr ? location->integerValue() : std::nullopt;
  std::optional<std::int64_t> count = length != nullptr ? length->integerValue() : std::nullopt;
  // A location of "not found" (or any negative one) means none.
  if (!at || !count || *at < 0 || *count <= 0) return {};
  // The sign checks must precede these casts: -1 as an unsigned offset would become a huge number.
  // A location of 10 with a length of 5 gives the range of bytes 10 to 14.
  return {ByteRange{static_cast<std::uint64_t>(*at), static_cast<std::uint64_t>(*count)}};
}

QFont DataImportController::previewFont() const {
  QFont font(QStringLiteral("Courier"));
  font.setStyleHint(QFont::TypeWriter);
  // The fallback replaces the whole font, so the size is set after it and holds for either one.
  if (!QFontDatabase::hasFamily(QStringLiteral("Courier"))) font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
  font.setPixelSize(smallSystemFontPixelSize);
  return font;
}

// Gives a file only when exactly one row is selected and that row has a path; the slider and both
// step buttons do nothing otherwise.
std::optional<std::filesystem::path> DataImportController::selectedPreviewFile() const {
  std::optional<std::size_t> selected = rows_.singleSelectionIndex();
  if (!selected) return std::nullopt;
  return previewFileOfRow(rows_.objectAtArrangedIndex(*selected));
}

void DataImportController::tableViewSelectionDidChange() {
  if (!window_) return;
  std::optional<std::filesystem::path> file = selectedPreviewFile();
  // A new selection starts at the beginning of its file and is not announced, so willLoadPortion
  // is not called for it. With no file to show, the preview keeps its last text.
  if (file) loadPortion(*file, 0, false);
}

void DataImportController::loadTextFromFile(const std::filesystem::path& file, std::int64_t bytePosition) {
  loadPortion(file, bytePosition, true);
}

// Each preview of a file passes through here, from a selection, the slider or a step button. If
// the window is not built or the path is not a regular file, it returns before anything changes,
// so the text, slider and stored positions still belong together.
void DataImportController::loadPortion(const std::filesystem::path& file, std::int64_t bytePosition, bool announced) {
  if (!window_) return;
  std::optional<std::uint64_t> size = regularFileSize(file);
  if (!size) return;
  const PreviewPortion portion = PreviewPortion::at(bytePosition, *size, portionLength());
  // Called before the fields below are set, so the hook can still compare the coming portion with
  // the one on display.
  if (announced) willLoadPortion(portion, *size);
  // These three must be set before updateSlider, which reads the size and start from them; the
  // step buttons later continue from the start and end.
  fileSize_ = *size;
  startByteLocation_ = portion.start;
  endByteLocation_ = portion.end;
  showPortion(readFilePortion(file, portion.start, portion.byteCount()), portion.startsAtFileBeginning());
  updateSlider();
}

void DataImportController::showPortion(std::vector<std::uint8_t> bytes, bool startsAtFileBeginning) {
  if (bytes.empty()) bytes.push_back(' ');  // nothing read shows one blank
  fileTextView_->setBytes(std::move(bytes));
  std::vector<PreviewTextRange> highlights;
  std::optional<std::size_t> selected = rows_.singleSelectionIndex();
  // The highlight ranges count from the beginning of the file, but textRangeOfBytes counts within
  // the text shown. The two agree only for the portion that starts at byte 0, so later portions
  // get no highlights.
  if (startsAtFileBeginning && selected) {
    const PreviewText& shown = fileTextView_->previewText();
    for (const ByteRange& range : highlightsOfRow(rows_.objectAtArrangedIndex(*selected))) {
      // A range not inside the text shown is not applied.
      if (std::optional<PreviewTextRange> onText = shown.textRangeOfBytes(range.location, range.length))
        highlights.push_back(*onText);
    }
  }
  // Set even when the list is empty, so that highlights of the previous file or portion do not
  // stay on the new text.
  fileTextView_->setHighlights(std::move(highlights));
}

void DataImportController::updateSlider() { setSliderRange(0, fileSize_, startByteLocation_); }

void DataImportController::setSliderRange(std::uint64_t minimum, std::uint64_t maximum, std::uint64_t value) {
  // File positions are 64-bit while a QSlider counts in int, so positions are converted by a
  // scale. It is kept because the slider's handlers turn values back into bytes with it, and it
  // must belong to the same file as the range set below.
  sliderScale_ = PreviewSliderScale::forFileSize(maximum);
  // Keeps the changes made here from being signalled as value or range changes, as if the user had
  // moved the slider.
  const QSignalBlocker blocker(fileLocationSlider_);
  // The range goes first: setValue limits its argument to the current range, so a range left from
  // a smaller file would cut the new position short.
  fileLocationSlider_->setRange(sliderScale_.sliderValue(minimum), sliderScale_.sliderValue(maximum));
  // In a large file a portion may scale down to 0, which would leave page steps without effect;
  // hence at least 1.
  fileLocationSlider_->setPageStep(std::max(1, sliderScale_.sliderValue(portionLength())));
  fileLocationSlider_->setValue(sliderScale_.sliderValue(value));
}

// Shows text that is not read from a file here. The stored size, positions and slider stay
// untouched, so stepping afterwards continues from the portion last loaded.
void DataImportController::showText(std::string_view text) {
  if (!window_) return;
  std::vector<std::uint8_t> bytes(text.begin(), text.end());
  if (bytes.empty()) bytes.push_back(' ');
  fileTextView_->setBytes(std::move(bytes));
  fileTextView_->setHighlights({});
}

// The path shared by slider release and slider steps; such loads are announced through
// willLoadPortion, unlike those from a selection.
void DataImportController::reloadText(std::int64_t bytePosition) {
  if (std::optional<std::filesystem::path> file = selectedPreviewFile()) loadTextFromFile(*file, bytePosition);
}

void DataImportController::stepFileContentDown() {
  std::optional<std::filesystem::path> file = selectedPreviewFile();
  if (!file) return;
  // The target is worked out from the portion now shown, before loadPortion overwrites both
  // positions.
  loadTextFromFile(*file, PreviewPortion{startByteLocation_, endByteLocation_}.stepDownPosition(portionLength()));
  fileTextView_->scrollToTop();
}

void DataImportController::stepFileContentUp() {
  std::optional<std::filesystem::path> file = selectedPreviewFile();
  if (!file) return;
  loadTextFromFile(*file, PreviewPortion{startByteLocation_, endByteLocation_}.stepUpPosition());
  // Scrolling has to follow the load, which replaces the text. This step leaves the view at the
  // end of the portion, the opposite of stepping down.
  fileTextView_->scrollToEnd();
}

}  // namespace tessivane
