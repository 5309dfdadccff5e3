// MassDataImportController - the MS data import window.
#include "tessivane/windows/import/MassDataImportController.h"

#include <fmt/format.h>

#include <algorithm>

#include <QtGui/QFontDatabase>
#include <QtGui/QScreen>
#include <QtWidgets/QWidget>

#include "foundations/ProcessAlias.h"
#include "foundations/ProcessDelegateProtocol.h"
#include "foundations/protocols/MassDataFileDictionary.h"
#include "foundations/protocols/RawforgeProtocol.h"
#include "numerics/spectrum/SpectrumModelFile.h"
#include "platform/core/Log.h"
#include "platform/io/FileReference.h"
#include "platform/ipc/ConnectionSet.h"
#include "platform/ipc/ServiceConnection.h"
#include "platform/ops/MainQueue.h"
#include "platform/store/ManagedObjectContext.h"
#include "platform/store/PersistentStoreCoordinator.h"
#include "stored/DataLibraryChanged.h"
#include "stored/deletion/AbandonedImportRemoval.h"
#include "tessivane/windows/LogCategory.h"
#include "tessivane/windows/import/ImportPanels.h"
#include "tessivane/windows/import/rules/ImportResultText.h"
#include "tessivane/windows/import/rules/ShippedSpectrumDescriptions.h"
#include "tessivane/windows/import/rules/SpectrumDescriptionCheck.h"

namespace tessivane {
namespace {

using Keys = MassDataFileDictionary;

constexpr int massDataPreviewFontPixelSize = 11;
constexpr int massDataWindowWidth = 1260;
// Length in bytes of the mark set at centroidedPosition. It is fixed, whereas the mark of the file
// type takes its length from the type's own text.
constexpr std::uint64_t centroidMarkLength = 10;

// An absent key and a value that is not an integer both give nullopt, so callers need a single
// test for "no number here".
std::optional<std::int64_t> rowInteger(const Value::Dictionary& row, std::string_view key) {
  auto found = row.find(key);
  return found != row.end() ? found->second.integerValue() : std::nullopt;
}

// Whether reference names a regular file that is still there.
bool namesRegularFile(const Value& reference) {
  // A reference that cannot be read, one that cannot be resolved and a path that is no regular
  // file all give false. The error_code overload keeps a file system failure from throwing;
  // importProcessParameterCheck passes this function on as its test of a row's description file.
  Expected<FileReference> file = FileReference::fromValue(reference);
  if (!file) return false;
  Expected<std::filesystem::path> path = file->resolve();
  std::error_code error;
  return path && std::filesystem::is_regular_file(*path, error);
}

// Key of descriptions_. Different spellings of one path, for instance through a symbolic link or
// "..", come to the same key; if the path cannot be made canonical it serves as it was given.
// Look-up, insertion and removal must all go through this function, or an entry would not be found
// again.
std::filesystem::path descriptionKey(const std::filesystem::path& file) {
  std::error_code error;
  std::filesystem::path canonical = std::filesystem::weakly_canonical(file, error);
  return error ? file : canonical;
}

// A model that was read but has no peak description entries counts the same as no model at all.
bool hasPeakShape(const std::optional<SpectrumModel>& model) {
  return model.has_value() && model->peakDescription().hasEntries();
}

// The IDs of the imported objects that the main context finds in the store, in reply order.
std::vector<ManagedObjectID> existingObjectIDs(const std::vector<const Value::Array*>& uriLists) {
  std::vector<ManagedObjectID> found;
  ProcessDelegateProtocol* delegate = ProcessAlias::delegate();
  // Without a delegate the coordinator stays null, so the return below also guards the use of
  // delegate after it.
  std::shared_ptr<PersistentStoreCoordinator> coordinator = delegate != nullptr ? delegate->persistentStoreCoordinator() : nullptr;
  if (!coordinator) return found;
  ManagedObjectContext& context = delegate->managedObjectContext();
  for (const Value::Array* uris : uriLists) {
    // A null list stands for a reply value that was no array; it adds nothing, and the other list
    // is still read.
    if (uris == nullptr) continue;
    for (const Value& uri : *uris) {
      const std::string* text = uri.stringValue();
      if (text == nullptr) continue;
      std::optional<ManagedObjectID> id = coordinator->managedObjectIDForURIRepresentation(*text);
      // An ID is kept only if its object can be fetched now. Text that yields no ID and objects
      // the context does not find are left out without a report, so the result can be shorter than
      // the lists.
      if (id && context.existingObjectWithID(*id)) found.push_back(*id);
    }
  }
  return found;
}

// The announced runs and spectra need their import marks no more.
void settleAnnouncedImports(ProcessDelegateProtocol* delegate, const std::vector<ManagedObjectID>& imported) {
  // Without a delegate or an open library there is nothing to settle the marks in. The IDs are
  // turned into objects once more here, and one whose object can no longer be fetched is skipped.
  if (delegate == nullptr || delegate->dataLibrary() == nullptr) return;
  std::vector<ManagedObject*> objects;
  for (const ManagedObjectID& id : imported)
    if (Expected<ManagedObject*> object = delegate->managedObjectContext().existingObjectWithID(id)) objects.push_back(*object);
  AbandonedImportRemoval::settleAnnounced(objects, *delegate->dataLibrary());
}

}  // namespace

std::shared_ptr<MassDataImportController> MassDataImportController::make(UserDefaults& defaults,
                                                                         std::shared_ptr<ImportPanels> panels,
                                                                         std::weak_ptr<ConnectionSet> connections,
                                                                         MainQueue& mainQueue) {
  // The constructor is private, which rules out std::make_shared. The controller has to be owned
  // by a shared_ptr from the start, because its callbacks use weak_from_this and importFiles uses
  // shared_from_this.
  return std::shared_ptr<MassDataImportController>(
      new MassDataImportController(defaults, std::move(panels), std::move(connections), mainQueue));
}

MassDataImportController::MassDataImportController(UserDefaults& defaults, std::shared_ptr<ImportPanels> panels,
                                                   std::weak_ptr<ConnectionSet> connections, MainQueue& mainQueue)
    : DataImportController(nibName, defaults, std::move(panels)),
      connections_(std::move(connections)),
      mainQueue_(mainQueue) {}

MassDataImportController::~MassDataImportController() = default;

OpenPanelRequest MassDataImportController::dataFilesOpenPanelRequest() {
  return OpenPanelRequest{.message = "Select ASCII files for import.",
                          .allowedFileTypes = {"txt", "mzXML", "xml", "mzML", "mzData"}};
}

// ---- Columns ------------------------------------------------------------------------------------

QString MassDataImportController::toolTipText(const char* text) const {
  // The setting is asked at each call, so a tool tip follows it without the columns being built
  // again.
  return displayInfoMessages() ? QString::fromLatin1(text) : QString();
}

// Builds a column whose pop-up reads and writes the row entry under key, which is also the sort
// key. A row with no text there shows the first choice, but the entry itself stays absent until
// the user picks a value: a row without isMSCentroided shows "No" and still has no such entry.
ColumnDescriptor MassDataImportController::popUpColumn(std::string identifier, QString title, std::string key,
                                                       QStringList choices, const char* toolTip) {
  // Taken before choices is moved into the descriptor below; an empty list gives an empty string.
  const QString firstChoice = choices.value(0);
  return ColumnDescriptor{
      .identifier = std::move(identifier),
      .title = std::move(title),
      .toolTip = [this, toolTip] { return toolTipText(toolTip); },
      .value = [this, key, firstChoice](std::size_t row) {
        const std::string text = rowText(fileTableController().objectAtArrangedIndex(row), key);
        if (text.empty()) return firstChoice;
        // The type the analysis could not tell is a protocol value spelled otherwise.
        return QString::fromStdString(std::string(Keys::displayedTypeOfData(text)));
      },
      .setValue = [this, key](std::size_t row, const QString& value) {
        Rows& rows = fileTableController();
        // The row is changed in a copy and handed back whole, so the change goes through the rows
        // controller. setRowDescription and the clearing of a description do the same.
        Value::Dictionary updated = rows.objectAtArrangedIndex(row);
        updated[key] = value.toStdString();
        rows.replaceObjectAtArrangedObjectIndex(std::move(updated), row);
        // A changed centroid finding can make a description necessary, so this one row, the range
        // from row up to but not including row + 1, is looked at again. A change the other way
        // leaves an assigned description in place.
        proposeShippedDescriptions(row, row + 1);
      },
      .cellKind = [](std::size_t) { return CellKind::popUp; },
      .choices = std::move(choices),
      .width = 130,
      .sortKey = key,
  };
}

std::vector<ColumnDescriptor> MassDataImportController::tableColumns() {
  std::vector<ColumnDescriptor> columns;
  columns.push_back(ColumnDescriptor{
      .identifier = std::string(Keys::fileName),
      .title = QStringLiteral("File Name"),
      .value = [this](std::size_t row) {
        return QString::fromStdString(rowText(fileTableController().objectAtArrangedIndex(row), Keys::fileName));
      },
      .width = 170,
      .sortKey = std::string(Keys::fileName),
  });
  columns.push_back(popUpColumn("fileType", QStringLiteral("File Type"), std::string(Keys::typeOfData),
                                {QString::fromLatin1(Keys::mzML.data()), QString::fromLatin1(Keys::mzXML.data()),
                                 QString::fromLatin1(Keys::mzData.data()),
                                 QString::fromLatin1(Keys::mzIntensityPairs.data())},
                                "Select the correct file type."));
  columns.push_back(popUpColumn("intensityNormalization", QStringLiteral("Normalized to Seconds"),
                                intensityNormalizationKey, {QStringLiteral("No"), QStringLiteral("Yes")},
                                "Choose whether the intensities are normalized to seconds."));
  columns.push_back(popUpColumn("msCentroided", QStringLiteral("MS Centroided"), std::string(Keys::isMSCentroided),
                                {QStringLiteral("No"), QStringLiteral("Yes")},
                                "Choose whether the mass spectra are centroided."));
  columns.push_back(popUpColumn("msmsCentroided", QStringLiteral("MS/MS Centroided"),
                                std::string(Keys::isMSMSCentroided), {QStringLiteral("No"), QStringLiteral("Yes")},
                                "Choose whether the fragment spectra are centroided."));
  columns.push_back(ColumnDescriptor{
      .identifier = "spectrumDescriptionFile",
      .title = QStringLiteral("Spectrum Description"),
      .toolTip =
          [this] {
            return toolTipText("Click to select a spectrum description file (mandatory for centroided spectra).");
          },
      .value =
          [this](std::size_t row) {
            Rows& rows = fileTableController();
            // An index past the last row is answered like a row without a description, with the
            // "Select file" title.
            std::string name = row < rows.count() ? rowText(rows.objectAtArrangedIndex(row),
                                                            SpectrumDescriptionCheck::spectrumModelFileName)
                                                  : std::string();
            return name.empty() ? QString::fromLatin1(selectFileTitle) : QString::fromStdString(name);
          },
      .cellKind = [](std::size_t) { return CellKind::button; },
      .action = [this](std::size_t row) { selectSpectrumDescriptionFile(row); },
      .width = 180,
      .sortKey = std::string(SpectrumDescriptionCheck::spectrumModelFileName),
  });
  // The short text and the tool tip each work out the note anew through noteOfRow. That stays
  // cheap because descriptionOfRow remembers the description files it has read.
  columns.push_back(ColumnDescriptor{
      .identifier = std::string(importChangesColumn),
      .title = QStringLiteral("On Import"),
      .value = [this](std::size_t row) { return QString::fromStdString(noteOfRow(row).shortText); },
      .roleValue = [this](std::size_t row, int role) -> QVariant {
        if (role != Qt::ToolTipRole) return {};
        return QString::fromStdString(noteOfRow(row).longText);
      },
      .width = 300,
  });
  return columns;
}

// ---- Preview --------------------------------------------------------------------------------------

std::optional<std::filesystem::path> MassDataImportController::previewFileOfRow(const Value::Dictionary& row) const {
  // No preview is given for a row without a file reference, with one that cannot be read, or with
  // one that no longer resolves to a path.
  auto found = row.find(Keys::fileURLData);
  if (found == row.end()) return std::nullopt;
  Expected<FileReference> reference = FileReference::fromValue(found->second);
  if (!reference) return std::nullopt;
  Expected<std::filesystem::path> file = reference->resolve();
  if (!file) return std::nullopt;
  return *file;
}

std::vector<DataImportController::ByteRange> MassDataImportController::highlightsOfRow(
    const Value::Dictionary& row) const {
  std::vector<ByteRange> ranges;
  // The mark begins where the analysis found the type and is one byte longer than the type's text:
  // "mzML" at position 40 gives a range of 5 bytes from 40. The text is the row's present value,
  // so the length follows a type the user has chosen since. Negative positions are skipped, as the
  // cast to unsigned would turn -1 into a huge offset.
  if (std::optional<std::int64_t> at = rowInteger(row, Keys::typeOfDataPosition); at && *at >= 0)
    ranges.push_back({static_cast<std::uint64_t>(*at), rowText(row, Keys::typeOfData).size() + 1});
  if (std::optional<std::int64_t> at = rowInteger(row, Keys::centroidedPosition); at && *at >= 0)
    ranges.push_back({static_cast<std::uint64_t>(*at), centroidMarkLength});
  return ranges;
}

void MassDataImportController::willLoadPortion(const PreviewPortion& portion, std::uint64_t fileSize) {
  // The general format keeps six significant digits, so large offsets are rounded in the log:
  // 12345678 appears as 1.23457e+07.
  logInfo(windowsLogCategory,
          fmt::format("Loading data range: {:g} - {:g} of length:{:g}", static_cast<double>(portion.start),
                      static_cast<double>(portion.end), static_cast<double>(fileSize)));
}

void MassDataImportController::windowDidLoad() {
  QWidget* shown = window();
  int width = massDataWindowWidth;
  if (const QScreen* screen = shown->screen()) width = std::min(width, screen->availableGeometry().width());
  // The window is widened but never narrowed. A window 900 wide becomes 1260 on a screen with 1920
  // available and 1024 on one with 1024, while one already 1100 wide stays at 1100 on that smaller
  // screen. Without a screen the full 1260 is used.
  shown->resize(std::max(width, shown->width()), shown->height());
}

QFont MassDataImportController::previewFont() const {
  QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
  font.setPixelSize(massDataPreviewFontPixelSize);
  return font;
}

// ---- Adding files ---------------------------------------------------------------------------------

void MassDataImportController::addFile() {
  // The files chosen here become rows only when the service replies: their references are sent for
  // analysis, and analysisReplied adds what comes back.
  std::vector<std::filesystem::path> chosen = panels().runOpenPanel(dataFilesOpenPanelRequest(), window());
  Value::Array references;
  for (const std::filesystem::path& file : chosen) {
    // A file for which no reference can be made is left out, and the others are still sent.
    if (Expected<FileReference> reference = FileReference::toFile(file)) references.push_back(reference->toValue());
  }
  // This has to come before the sheet is shown, since the sheet is ended by the reply and no call
  // would be made here. It also covers a panel closed without a choice and a connection that is
  // already closed.
  if (references.empty() || !connection_) return;
  ImportPanels::SheetEnder endSheet = panels().beginAnalysingSheet(window());
  // The reply may come after the window has gone, so the callback does not keep the controller
  // alive. The pointer has the base type that weak_from_this gives, and is cast back on use.
  std::weak_ptr<DataImportController> weak = weak_from_this();
  // The last argument posts the reply to the main queue, because the rows and panels may be used
  // on the main thread only.
  connection_->call(
      RawforgeProtocol::analyzeFilesForImport, {Value(std::move(references))},
      [weak, endSheet](Expected<Value::Array> reply) {
        // The sheet is ended first and does not depend on the controller: it goes away even if the
        // controller no longer exists, and before analysisReplied can show an alert.
        endSheet();
        if (auto self = std::static_pointer_cast<MassDataImportController>(weak.lock())) self->analysisReplied(reply);
      },
      [queue = &mainQueue_](std::function<void()> task) { queue->post(std::move(task)); });
}

void MassDataImportController::analysisReplied(const Expected<Value::Array>& reply) {
  if (!reply) {
    // The service's end is told by the connection's interruption alert.
    logInfo(windowsLogCategory, "No analysis of the added files: " + reply.error().description());
    return;
  }
  std::vector<Value::Dictionary> analysed;
  // The first value of the reply is the list of analysed rows. Entries that are no dictionaries
  // are dropped, and a value that is no list leaves analysed empty, which leads to the same alert
  // as an empty list.
  if (const Value::Array* entries = reply->at(0).arrayValue()) {
    for (const Value& entry : *entries) {
      if (const Value::Dictionary* row = entry.dictionaryValue()) analysed.push_back(*row);
    }
  }
  if (analysed.empty()) {
    panels().presentAlert(AlertRequest{.style = ReportStyle::warning,
                                       .messageText = "Failure in importing data files",
                                       .informativeText = "The contents of the files could not be analyzed."},
                          window(), {});
    return;
  }
  Rows& rows = fileTableController();
  // The index returned marks the start of the new rows. From there to the end of the table the
  // rows are proposed a description, and the first of them is selected.
  const std::size_t first = rows.addObjects(std::move(analysed));
  proposeShippedDescriptions(first, rows.count());
  rows.setSelectionIndexes({first});
}

// ---- Spectrum description files ---------------------------------------------------------------------

void MassDataImportController::selectSpectrumDescriptionFile(std::size_t row) {
  Rows& rows = fileTableController();
  // The call can also come from the link of the alert in importProcessParameterCheck, whose row
  // index was taken when the alert was made; the row may have gone by then.
  if (row >= rows.count()) return;
  std::vector<std::filesystem::path> chosen = panels().runOpenPanel(
      OpenPanelRequest{.message = "Select a representative spectrum description.",
                       .allowedFileTypes = {"dataModel"},
                       .allowsMultipleSelection = false,
                       .directory = shippedDescriptionsFolder_},
      window());
  // Closing the panel without a choice removes the row's description. File reference and name go
  // together, and the row is replaced only if one of them was there. No shipped description is
  // proposed at this point, so the row stays without one until a pop-up of the row is changed or
  // the shipped folder is set again.
  if (chosen.empty()) {
    Value::Dictionary cleared = rows.objectAtArrangedIndex(row);
    bool hadAssignment = false;
    for (std::string_view key : {SpectrumDescriptionCheck::spectrumModelFileURLData,
                                 SpectrumDescriptionCheck::spectrumModelFileName}) {
      if (auto found = cleared.find(key); found != cleared.end()) {
        cleared.erase(found);
        hadAssignment = true;
      }
    }
    if (hadAssignment) rows.replaceObjectAtArrangedObjectIndex(std::move(cleared), row);
    return;
  }
  const std::filesystem::path file = chosen.front();
  // The name shown is the file name without its extension: "Orbit.dataModel" gives "Orbit".
  const std::string name = file.stem().string();
  Expected<SpectrumModelFileContents> contents = SpectrumModelFile::read(file);
  if (!contents) logInfo(windowsLogCategory, "No spectrum models read: " + contents.error().description());
  // A file that could not be read is not turned away here. It counts as having neither a spectrum
  // nor a fragment peak shape, and warningForModels decides what to say and whether it may be
  // assigned.
  std::optional<SpectrumDescriptionCheck::Warning> warning = SpectrumDescriptionCheck::warningForModels(
      contents && hasPeakShape(contents->spectrumModel), contents && hasPeakShape(contents->fragmentSpectrumModel));
  if (!warning) {
    assignDescriptionFile(row, file, name);
    return;
  }
  // The answer comes later, so row, file, name and the verdict are captured by value. The alert is
  // shown for every warning, but the file is assigned afterwards only if the warning's assigns is
  // set.
  std::weak_ptr<DataImportController> weak = weak_from_this();
  panels().presentAlert(
      AlertRequest{.style = ReportStyle::warning,
                   .messageText = warning->messageText,
                   .informativeText = warning->informativeText,
                   .buttons = {"OK"}},
      window(), [weak, row, file, name, assigns = warning->assigns](std::int64_t) {
        auto self = std::static_pointer_cast<MassDataImportController>(weak.lock());
        if (self && assigns) self->assignDescriptionFile(row, file, name);
      });
}

void MassDataImportController::assignDescriptionFile(std::size_t row, const std::filesystem::path& file,
                                                     const std::string& name) {
  Rows& rows = fileTableController();
  // An alert may have stood between the choice and this call, so the row is checked again.
  if (row >= rows.count()) return;
  descriptions_.erase(descriptionKey(file));  // read again: the file may have changed since
  setRowDescription(row, file, name);
  const Value::Dictionary& assigned = rows.objectAtArrangedIndex(row);
  auto reference = assigned.find(SpectrumDescriptionCheck::spectrumModelFileURLData);
  // The reference is read back from the row, so other rows are offered the very value this one
  // holds; if the row has none, nothing is offered. With a single row there is no other to ask
  // about.
  if (reference != assigned.end() && rows.count() >= 2) offerDescriptionForAllRows(reference->second, name);
}

void MassDataImportController::setRowDescription(std::size_t row, const std::filesystem::path& file,
                                                 const std::string& name) {
  Rows& rows = fileTableController();
  Expected<FileReference> reference = FileReference::toFile(file);
  if (!reference) return;  // the file has gone since it was chosen
  Value::Dictionary updated = rows.objectAtArrangedIndex(row);
  // Reference and name are always set as a pair: the checks go by the reference, and the table
  // shows the name.
  updated[std::string(SpectrumDescriptionCheck::spectrumModelFileURLData)] = reference->toValue();
  updated[std::string(SpectrumDescriptionCheck::spectrumModelFileName)] = name;
  rows.replaceObjectAtArrangedObjectIndex(std::move(updated), row);
}

void MassDataImportController::setShippedDescriptionsFolder(std::filesystem::path folder) {
  shippedDescriptionsFolder_ = std::move(folder);
  // Rows that are already in the table are proposed the description now, so the folder may be set
  // before or after the rows arrive.
  proposeShippedDescriptions(0, fileTableController().count());
}

void MassDataImportController::proposeShippedDescriptions(std::size_t first, std::size_t end) {
  if (shippedDescriptionsFolder_.empty()) return;
  const std::filesystem::path proposed =
      shippedDescriptionsFolder_ / fmt::format("{}{}", ShippedSpectrumDescriptions::centroidedName,
                                               ShippedSpectrumDescriptions::extension);
  std::error_code error;
  // If the folder lacks the centroided model, the rows stay as they are.
  if (!std::filesystem::is_regular_file(proposed, error)) return;
  Rows& rows = fileTableController();
  // The range excludes end, and end is cut to the number of rows: 3 to 10 in a table of 5 rows
  // visits rows 3 and 4.
  for (std::size_t row = first; row < std::min(end, rows.count()); ++row) {
    const Value::Dictionary& dictionary = rows.objectAtArrangedIndex(row);
    // A description already assigned is never replaced by a proposal.
    if (!SpectrumDescriptionCheck::needsDescription(dictionary) ||
        dictionary.contains(SpectrumDescriptionCheck::spectrumModelFileURLData))
      continue;
    // setRowDescription is called directly, as assignDescriptionFile would ask for each proposal
    // whether to use it for all rows. It replaces the row that dictionary refers to, so dictionary
    // must not be used after it.
    setRowDescription(row, proposed, std::string(ShippedSpectrumDescriptions::centroidedName));
  }
}

std::optional<ImportChangesNote::Description> MassDataImportController::descriptionOfRow(const Value::Dictionary& row) {
  auto reference = row.find(SpectrumDescriptionCheck::spectrumModelFileURLData);
  if (reference == row.end()) return std::nullopt;
  Expected<FileReference> file = FileReference::fromValue(reference->second);
  Expected<std::filesystem::path> path = file ? file->resolve() : unexpected(file.error());
  if (!path) return std::nullopt;
  // A file is read once and then answered from descriptions_, however many rows use it. A later
  // change of the file shows only after assignDescriptionFile has dropped its entry. Failures are
  // not remembered, so an unreadable file is tried again at the next call.
  if (auto known = descriptions_.find(descriptionKey(*path)); known != descriptions_.end()) return known->second;
  Expected<SpectrumModelFileContents> contents = SpectrumModelFile::read(*path);
  if (!contents) return std::nullopt;
  // Gives nullopt for a model without a peak shape, which keeps "nothing known" apart from a move
  // of 0 ppm. Spectrum and fragment models are treated separately, so a file may give one figure
  // and not the other.
  const auto movePPM = [](const std::optional<SpectrumModel>& model) -> std::optional<double> {
    if (!hasPeakShape(model)) return std::nullopt;
    return ImportChangesNote::largestCentroidMovePPM(*model);
  };
  ImportChangesNote::Description description{rowText(row, SpectrumDescriptionCheck::spectrumModelFileName),
                                             movePPM(contents->spectrumModel),
                                             movePPM(contents->fragmentSpectrumModel)};
  descriptions_.emplace(descriptionKey(*path), description);
  return description;
}

ImportChangesNote MassDataImportController::noteOfRow(std::size_t row) {
  Rows& rows = fileTableController();
  // A row past the end gives an empty note. For a row whose description is absent or unreadable
  // the note is still made, with nullopt in place of the description.
  if (row >= rows.count()) return {};
  const Value::Dictionary& dictionary = rows.objectAtArrangedIndex(row);
  return ImportChangesNote::ofRow(dictionary, descriptionOfRow(dictionary));
}

void MassDataImportController::offerDescriptionForAllRows(const Value& reference, const std::string& name) {
  std::weak_ptr<DataImportController> weak = weak_from_this();
  panels().presentAlert(
      AlertRequest{.style = ReportStyle::informational,
                   .messageText = std::string(SpectrumDescriptionCheck::useForAllQuestion),
                   .buttons = {"Yes", "No"}},
      window(), [weak, reference, name](std::int64_t response) {
        auto self = std::static_pointer_cast<MassDataImportController>(weak.lock());
        // Any answer but the first button, "Yes", leaves the rows alone.
        if (!self || response != AlertRequest::firstButtonReturn) return;
        Rows& rows = self->fileTableController();
        for (std::size_t index = 0; index < rows.count(); ++index) {
          Value::Dictionary row = rows.objectAtArrangedIndex(index);
          // Rows that have a description keep it. With three rows, the first just assigned and the
          // second holding its own, "Yes" changes the third alone. Whether a row holds centroided
          // spectra is not asked here.
          if (row.contains(SpectrumDescriptionCheck::spectrumModelFileURLData)) continue;
          row[std::string(SpectrumDescriptionCheck::spectrumModelFileURLData)] = reference;
          row[std::string(SpectrumDescriptionCheck::spectrumModelFileName)] = name;
          rows.replaceObjectAtArrangedObjectIndex(std::move(row), index);
        }
      });
}

bool MassDataImportController::importProcessParameterCheck() {
  const std::vector<Value::Dictionary>& rows = fileTableController().content();
  std::optional<std::size_t> failing = SpectrumDescriptionCheck::firstRowLackingDescription(rows, namesRegularFile);
  if (!failing) return true;
  AlertRequest alert = SpectrumDescriptionCheck::missingDescriptionAlert(rowText(rows[*failing], Keys::fileName),
                                                                        !shippedDescriptionsFolder_.empty());
  // The check counts rows in content order, while selectSpectrumDescriptionFile expects the index
  // in the arranged table, and sorting makes the two differ: content row 0 may be shown as row 2.
  // If the row is not among the arranged ones, the link does nothing.
  std::optional<std::size_t> failingRow = fileTableController().arrangedIndexOfContentIndex(*failing);
  std::weak_ptr<DataImportController> weak = weak_from_this();
  alert.linkActivated = [weak, failingRow](const std::string&) {
    auto self = std::static_pointer_cast<MassDataImportController>(weak.lock());
    if (self && failingRow) self->selectSpectrumDescriptionFile(*failingRow);
  };
  panels().presentAlert(alert, window(), {});
  return false;
}

// ---- Import, cancel and close ------------------------------------------------------------------------

void MassDataImportController::importFiles() {
  if (!importProcessParameterCheck()) return;
  Rows& rows = fileTableController();
  // importPending_ keeps a second import from being sent before the first has been answered. The
  // connection is null once closeConnection has run.
  if (rows.isEmpty() || !connection_ || importPending_) return;
  Value::Array request;
  // The rows go out whole and in content order, with the user's changes to types, centroid
  // findings and descriptions in them.
  for (const Value::Dictionary& row : rows.content()) request.emplace_back(row);
  window()->hide();
  // Held off until importReplied allows termination again with the same importReason; the two
  // calls must stay paired.
  if (ProcessDelegateProtocol* delegate = ProcessAlias::delegate())
    delegate->disableSuddenAndAutomaticTermination(importReason);
  // Must be set before performClose below: windowWillClose closes the connection unless an import
  // is pending, and the reply could then no longer arrive.
  importPending_ = true;
  // Unlike the other callbacks, this one holds the controller strongly. The window closes at once,
  // and the controller has to live on to close the connection, allow termination again and report
  // the result.
  auto self = std::static_pointer_cast<MassDataImportController>(shared_from_this());
  connection_->call(
      RawforgeProtocol::importMassDataFiles, {Value(std::move(request))},
      [self](Expected<Value::Array> reply) { self->importReplied(reply); },
      [queue = &mainQueue_](std::function<void()> task) { queue->post(std::move(task)); });
  performClose();
}

void MassDataImportController::importReplied(const Expected<Value::Array>& reply) {
  importPending_ = false;
  // The connection is closed and termination allowed again before the reply is examined, so a
  // failed import is cleaned up like a successful one.
  closeConnection();
  ProcessDelegateProtocol* delegate = ProcessAlias::delegate();
  if (delegate != nullptr) delegate->enableSuddenAndAutomaticTermination(importReason, importFinishedReason);
  if (!reply) {
    // A service that ended is reported by the connection's interruption alert.
    logWarning(windowsLogCategory, "The import did not reply: " + reply.error().description());
    return;
  }
  // The reply is read by position: spectrum URIs, chromatogram URIs, the value the result text is
  // made from, and the cancelled flag. A flag that is no boolean counts as not cancelled.
  const Value::Array* spectra = reply->at(0).arrayValue();
  const Value::Array* chromatograms = reply->at(1).arrayValue();
  const bool cancelled = reply->at(3).boolValue().value_or(false);
  // The change notice and the settling of import marks both work from this list, so objects the
  // main context cannot find take part in neither.
  const std::vector<ManagedObjectID> imported = existingObjectIDs({spectra, chromatograms});
  enqueueDataLibraryChangedWhenIdle(delegate != nullptr ? delegate->dataLibrary() : nullptr, imported);
  settleAnnouncedImports(delegate, imported);
  // The counts come from the lists in the reply, not from the objects found; a list that is absent
  // counts as 0.
  const ImportResultText text = ImportResultText::forMassDataImport(
      spectra != nullptr ? spectra->size() : 0, chromatograms != nullptr ? chromatograms->size() : 0,
      ImportResultText::replyOf(reply->at(2), cancelled));
  // Shown without a parent window, because importFiles has hidden and closed the import window by
  // now.
  panels().presentAlert(AlertRequest{.style = text.style,
                                     .messageText = text.messageText,
                                     .informativeText = text.informativeText},
                        nullptr, {});
}

void MassDataImportController::cancelImportingFiles() {
  // The connection goes first; the call from windowWillClose then finds none and returns at once.
  closeConnection();
  performClose();
}

// A window closed with no import pending has no more use for its connection.
void MassDataImportController::windowWillClose() {
  // With an import pending, the connection must outlast the window, and importReplied closes it
  // instead.
  if (!importPending_) closeConnection();
  DataImportController::windowWillClose();
}

void MassDataImportController::closeConnection() {
  if (!connection_) return;
  // Moving the pointer out leaves connection_ null before anything else happens, so a further call
  // does nothing. The local pointer keeps the connection alive after the set has let go of it,
  // until it is invalidated; in this order the set never holds an invalidated connection.
  std::shared_ptr<ServiceConnection> connection = std::move(connection_);
  ConnectionSet::remove(connections_, connection.get());
  connection->invalidate();
}

}  // namespace tessivane
