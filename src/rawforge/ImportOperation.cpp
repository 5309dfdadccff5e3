// ImportOperation - the dispatch of one import request.
#include "rawforge/ImportOperation.h"

#include <fmt/format.h>

#include <system_error>

#include "foundations/DataLibrary.h"
#include "foundations/ImportMark.h"
#include "foundations/protocols/ImportManager.h"
#include "foundations/protocols/MassDataFileDictionary.h"
#include "foundations/protocols/ProgressDictionary.h"
#include "numerics/spectrum/SpectrumModelFile.h"
#include "platform/core/Log.h"
#include "platform/core/PeerText.h"
#include "platform/core/ResultIntent.h"
#include "platform/ops/OperationQueue.h"
#include "platform/store/ManagedObjectContext.h"
#include "platform/store/PersistentStoreCoordinator.h"
#include "rawforge/AsciiSpectrumImport.h"
#include "rawforge/FormatImportOperation.h"
#include "rawforge/FormatImportOperations.h"
#include "rawforge/ImportProgressGate.h"
#include "rawforge/LogCategory.h"
#include "rawforge/RawforgeErrors.h"
#include "service/LeftoverImportRemoval.h"

namespace tessivane {
namespace {

using Types = MassDataFileDictionary;
using Progress = ProgressDictionary;

// Runs one import request on the thread that executes main(): it waits for the store, opens the
// window, makes the contexts, removes leftovers, then imports the text spectra and the format
// files group by group. Failures are collected with addError and the loops go on; cancellation is
// what ends them early. Format operations run on the queue while this thread waits for each, and
// their progress passes through the gate, whereas the dispatch writes to the window directly.
// cancel() meets this work from other threads through the mutex, the cancel flag and the list of
// sub-operations.
constexpr std::string_view startMessage = "Importing Mass Data";
constexpr std::string_view cancellingMessage = "Cancelling the import";
constexpr std::string_view cancellingInfo = "Removing what was imported so far";
constexpr std::string_view spectrumFolderFallback = "Spectrum";
constexpr std::string_view chromatogramFolderFallback = "Chromatogram";

// Must agree with the work in main(): text spectra have their own pass and the other three types
// stand in its group loop. A type accepted here but missing there would be neither imported nor
// reported.
bool isImportedType(std::string_view type) {
  return type == Types::mzIntensityPairs || type == Types::mzXML || type == Types::mzData || type == Types::mzML;
}

// The start message of a group, or none (the mzML operations send their own).
std::optional<std::string_view> groupMessage(std::string_view typeOfData) {
  if (typeOfData == Types::mzXML) return "Importing mzXML chromatograms.";
  if (typeOfData == Types::mzData) return "Importing mzData chromatograms.";
  return std::nullopt;
}

}  // namespace

// The import's own contexts: a private context on the store (the parent of the format operations'
// contexts) and its private child, in which the dispatch works.
class ImportOperation::Contexts {
public:
  explicit Contexts(std::shared_ptr<PersistentStoreCoordinator> coordinator)
      : service(ManagedObjectContext::ConcurrencyType::privateQueue),
        main(ManagedObjectContext::ConcurrencyType::privateQueue) {
    // Only the outer context is attached to the store; main reaches it through its parent, which
    // is why saveSequence() has to save twice.
    service.setPersistentStoreCoordinator(std::move(coordinator));
    service.setMergePolicy(MergePolicy::mergeByPropertyObjectTrump);
    main.setParentContext(&service);
    main.setMergePolicy(MergePolicy::mergeByPropertyObjectTrump);
  }

  // Declared before main, so it is built first and destroyed last; main holds its address as
  // parent.
  ManagedObjectContext service;
  ManagedObjectContext main;
};

// The gate and the window take the member importManager_, since the parameter has been moved from
// by then. This relies on the header declaring importManager_ before both of them.
ImportOperation::ImportOperation(std::vector<MassDataImportRequest> importFiles,
                                 std::shared_ptr<const ServiceStore> store,
                                 std::shared_ptr<ImportManager> importManager, const FormatImportOperations& formats,
                                 OperationQueue& queue)
    : importFiles_(std::move(importFiles)),
      store_(std::move(store)),
      importManager_(std::move(importManager)),
      formats_(formats),
      queue_(queue),
      progressGate_(std::make_shared<ImportProgressGate>(importManager_)),
      window_(importManager_) {}

// Defined here because Contexts is incomplete in the header, and the unique_ptr to it needs the
// full type to delete it.
ImportOperation::~ImportOperation() = default;

void ImportOperation::main() {
  if (isCancelled()) return;
  // Blocks this thread for at most storeWait_, 120 seconds unless it was set otherwise. The window
  // is not open yet, so giving up here has nothing to close.
  Expected<ServiceStore::Open> store = store_->waitUntilSettled(storeWait_);
  if (!store) {
    addError(RawforgeErrors::error(store.error(), RawforgeErrors::noStore));
    return;
  }
  if (importFiles_.empty() || !window_.open()) return;
  window_.send({{Progress::message, startMessage}, {Progress::info, ""}, {Progress::cancel, true}});
  // Made only now because the coordinator comes with the open store. It must precede the format
  // files, which are given the address of the service context.
  contexts_ = std::make_unique<Contexts>(store->coordinator);
  // Comes before this import creates any folder, so nothing of the current request can be taken
  // for a leftover.
  removeLeftoverImports(*store, rawforgeLogCategory);
  reportUnknownTypes();
  importTextSpectra(*store);
  saveSequence();
  // The order of this list is the order of the groups. The loop is left with break, not return, so
  // that the window is closed after a cancel too: if an mzXML file is cancelled, the mzData and
  // mzML groups are skipped and close() still runs.
  for (std::string_view type : {Types::mzXML, Types::mzData, Types::mzML}) {
    if (isCancelled() || !importFormatGroup(type, *store)) break;
  }
  window_.close();
}

void ImportOperation::cancel() {
  std::vector<std::shared_ptr<FormatImportOperation>> running;
  {
    std::lock_guard lock(mutex_);
    // Set under the same lock as the copy of the list. A format operation is therefore either in
    // the copy and cancelled below, or added later by runFormatOperation(), which then sees the
    // flag.
    cancelRequested_ = true;
    running = subOperations_;
  }
  // The window stays until what was imported is gone, and says so; the Cancel button works no more.
  progressGate_->shut();
  // Sent after the gate is shut; otherwise a late update of a format operation could overwrite the
  // cancelling message.
  window_.cancelShowing({{Progress::message, cancellingMessage},
                         {Progress::info, cancellingInfo},
                         {Progress::maximumIndicatorValue, -1},
                         {Progress::cancel, false}});
  // Works on the copy with the mutex free, as runFormatOperation() needs it to take finished
  // operations off the list. The shared pointers keep each operation alive even if it is taken off
  // meanwhile.
  for (const std::shared_ptr<FormatImportOperation>& operation : running) operation->cancel();
  Operation::cancel();
}


void ImportOperation::reportPassedOver(const MassDataImportRequest& request, const Error& reason) {
  addError(RawforgeErrors::error(reason.withContext(request.quotedFileName()), RawforgeErrors::fileNotImported));
}

void ImportOperation::reportUnknownTypes() {
  for (const MassDataImportRequest& request : importFiles_) {
    if (isImportedType(request.typeOfData)) continue;
    std::error_code error;
    // The error_code overload does not throw: for a file whose size cannot be read it returns the
    // largest uintmax_t and sets error. Such a file, like one without a URL, is thus not called
    // empty but reported by its type.
    bool empty = request.fileURL && std::filesystem::file_size(*request.fileURL, error) == 0 && !error;
    std::string why = empty ? std::string("It is empty.")
                            : fmt::format("Its type of data {} is not one that can be imported.",
                                          quotedPeerText(Types::displayedTypeOfData(request.typeOfData)));
    addError(RawforgeErrors::fileRefusal(fmt::format("The file {} could not be imported. {}", request.quotedFileName(), why)));
  }
}

// Text spectra

void ImportOperation::importTextSpectra(const ServiceStore::Open& store) {
  for (const MassDataImportRequest& request : importFiles_) {
    if (request.typeOfData != Types::mzIntensityPairs) continue;
    importTextSpectrum(request, store);
    // The dispatch looks for a cancel only between spectra. A spectrum that failed has already
    // been reported, so the loop simply takes the next one.
    if (isCancelled()) return;
  }
}

void ImportOperation::importTextSpectrum(const MassDataImportRequest& request, const ServiceStore::Open& store) {
  // Relies on a request without a fileURL carrying a fileProblem, which is dereferenced unchecked.
  // importFormatFile() relies on the same.
  if (!request.fileURL) return reportPassedOver(request, *request.fileProblem);
  // Once this succeeds the folder exists on disk, so each failure further down has to go through
  // removeFolder().
  Expected<std::string> folder =
      store.dataLibrary->createDataFolderForSpectrumWithBaseName(request.safeFileName(spectrumFolderFallback));
  if (!folder) return reportPassedOver(request, folder.error());
  // The spectrum's folder carries the mark of its import, so that a kill before the spectrum is
  // saved leaves nothing that is kept, and one after it a spectrum that is announced all the same.
  Expected<std::filesystem::path> location = store.dataLibrary->URLForRelativePath(*folder);
  // An error of the location is passed on as the error of the mark, so that the one check below
  // covers both steps.
  Expected<ImportMark> mark = location ? ImportMark::place(ImportMark::inFolder(*location)) : unexpected(location.error());
  if (!mark) {
    reportPassedOver(request, mark.error());
    return removeFolder(store, *folder);
  }
  // The spectrum keeps the file name as given, while the path uses the safe form of it. A file
  // named like the mark is stored as "Spectrum" in the folder instead, so it cannot overwrite the
  // mark.
  AsciiSpectrumImport import;
  import.fileURL = *request.fileURL;
  import.spectrumName = request.fileName;
  // The data file never takes the mark's name.
  const std::string fileName = request.safeFileName(spectrumFolderFallback);
  import.dataFileRelativePath =
      *folder + "/" + (fileName == ImportMark::fileName ? std::string(spectrumFolderFallback) : fileName);
  import.isCentroided = request.isMSCentroided;
  // Without models the spectrum is imported all the same. A fragment model in the file is not used
  // for text spectra.
  if (std::optional<SpectrumModelFileContents> models = spectrumModels(request))
    import.spectrumModel = std::move(models->spectrumModel);
  // Gets the coordinator and not the import's contexts, so the spectrum does not depend on
  // saveSequence() to be stored.
  Expected<AsciiSpectrumImport::Imported> imported = import.run(store.coordinator);
  if (imported) {
    // Saved at once, the spectrum is complete; its mark stays until the application announced it.
    mark->release();
    importedSpectrumIDs_.push_back(imported->id);
    // Remarks join the same error list although the spectrum was imported, so a list with entries
    // does not mean that the import failed.
    for (const Error& remark : imported->remarks) addError(remark);
    return;
  }
  addError(imported.error());
  removeFolder(store, *folder);
}

// The models of the request's spectrum model file; none without one, and none (with an error)
// when it cannot be read.
std::optional<SpectrumModelFileContents> ImportOperation::spectrumModels(const MassDataImportRequest& request) {
  // A known problem with the model file takes precedence over its URL. Either failure costs only
  // the models: the callers carry on with the data file.
  if (request.spectrumModelFileProblem) {
    addError(RawforgeErrors::error(*request.spectrumModelFileProblem, RawforgeErrors::spectrumModelFileNotRead));
    return std::nullopt;
  }
  if (!request.spectrumModelFileURL) return std::nullopt;
  Expected<SpectrumModelFileContents> contents = SpectrumModelFile::read(*request.spectrumModelFileURL);
  if (!contents) {
    addError(RawforgeErrors::error(contents.error(), RawforgeErrors::spectrumModelFileNotRead));
    return std::nullopt;
  }
  return std::move(*contents);
}

// Format groups

bool ImportOperation::importFormatGroup(std::string_view typeOfData, const ServiceStore::Open& store) {
  bool any = false;
  for (const MassDataImportRequest& request : importFiles_) any = any || request.typeOfData == typeOfData;
  // Leaves before the message is sent, so the window does not announce a group that has no files.
  // True means go on with the next group.
  if (!any) return true;
  if (std::optional<std::string_view> message = groupMessage(typeOfData))
    window_.send({{Progress::message, *message}, {Progress::maximumIndicatorValue, -1}});
  for (const MassDataImportRequest& request : importFiles_) {
    if (request.typeOfData != typeOfData) continue;
    // A cancelled file returns before the save, so what it left unsaved in the contexts is not
    // written.
    if (!importFormatFile(request, store)) return false;
    saveSequence();
  }
  return true;
}

bool ImportOperation::importFormatFile(const MassDataImportRequest& request, const ServiceStore::Open& store) {
  if (!request.fileURL) {
    reportPassedOver(request, *request.fileProblem);
    return true;
  }
  // Made before the folder, so that a type without an importer leaves no empty folder behind. The
  // return value true lets the files after it be tried.
  std::shared_ptr<FormatImportOperation> operation = formats_.make(request.typeOfData);
  if (!operation) {
    addError(RawforgeErrors::error(
        Error::unsupported(fmt::format("{}: no import of {} files is available", request.quotedFileName(),
                                       request.typeOfData)),
        RawforgeErrors::noImporter));
    return true;
  }
  Expected<std::string> folder =
      store.dataLibrary->createDataFolderForChromatogramWithBaseName(request.safeFileName(chromatogramFolderFallback));
  if (!folder) {
    reportPassedOver(request, folder.error());
    return true;
  }
  operation->setFileURL(*request.fileURL);
  operation->setRelativeDataFolderPath(*folder);
  operation->setIsMSCentroided(request.isMSCentroided);
  operation->setIsMSMSCentroided(request.isMSMSCentroided);
  if (std::optional<SpectrumModelFileContents> models = spectrumModels(request)) {
    // A model from the file keeps its peak shape only for spectra the user says are centroided.
    if (models->spectrumModel && !request.isMSCentroided) models->spectrumModel->setPeakDescription({});
    if (models->fragmentSpectrumModel && !request.isMSMSCentroided)
      models->fragmentSpectrumModel->setPeakDescription({});
    if (models->spectrumModel) operation->setSpectrumModel(std::make_shared<SpectrumModel>(*models->spectrumModel));
    if (models->fragmentSpectrumModel)
      operation->setFragmentSpectrumModel(std::make_shared<SpectrumModel>(*models->fragmentSpectrumModel));
  }
  operation->setDataStore(store.coordinator);
  // This context and the gate are passed as plain pointers to objects this import owns. They must
  // outlive the format operation's work, which is why runFormatOperation() waits for it.
  operation->setServiceContext(&contexts_->service);
  operation->setImportManager(progressGate_.get());
  // Sets the counters back for each file, so that the window does not go on showing those of the
  // file before.
  window_.send({{Progress::setCounter1, 0}, {Progress::setCounter2, 0}});
  runFormatOperation(operation);

  // Turns a cancelled format operation into a cancel of the whole import, also when it was
  // cancelled from elsewhere than cancel(). The mutex must not be held here, as cancel() locks it
  // and it is not recursive.
  if (operation->isCancelled()) cancel();
  else if (operation->importedChroID()) importedChromatogramIDs_.push_back(*operation->importedChroID());
  for (const Error& error : operation->errors()) addError(error);
  if (!operation->importedChroID()) {
    // An operation that ended without a chromatogram, a cancel or an error of its own would
    // otherwise drop the file silently.
    if (!operation->isCancelled() && operation->errors().empty())
      reportPassedOver(request, Error::malformedInput("nothing was imported from the file"));
    removeFolder(store, *folder);
  }
  // Only a cancel gives false; errors alone let the group go on.
  return !isCancelled();
}

void ImportOperation::runFormatOperation(const std::shared_ptr<FormatImportOperation>& operation) {
  {
    std::lock_guard lock(mutex_);
    // Covers a cancel() that ran after the last check but before this operation was listed: its
    // copy lacked the operation, so the operation is cancelled here before it is queued.
    if (cancelRequested_) operation->cancel();
    subOperations_.push_back(operation);
  }
  Expected<void> finished = queue_.addOperation(operation);
  // Waited for only if the queue took it. A refusal and a failed wait are reported in the same
  // way.
  if (finished) finished = operation->waitUntilFinished();
  if (!finished) addError(RawforgeErrors::error(finished.error(), RawforgeErrors::fileNotImported));
  std::lock_guard lock(mutex_);
  // An operation that has not finished stays listed, where cancel() can still reach it.
  std::erase_if(subOperations_, [](const std::shared_ptr<FormatImportOperation>& sub) { return sub->isFinished(); });
}

// Saves and resets the import's contexts, so that memory does not grow with the number of files. A
// failed save is reported; its changes are dropped with the reset.
void ImportOperation::saveSequence() {
  if (!contexts_) return;
  // The child comes first: its save hands the changes to the parent, and the parent's save takes
  // them to the store. In reverse order the child's changes would miss the store.
  for (ManagedObjectContext* context : {&contexts_->main, &contexts_->service}) {
    // Starts as an error, so that a block that never ran cannot pass for a successful save. If
    // performAndWait itself fails, its error replaces this one.
    Expected<void> saved = unexpected(Error::internal("not run"));
    Expected<void> performed = context->performAndWait([&] { saved = context->save(); });
    if (!performed) saved = performed;
    if (!saved) addError(RawforgeErrors::error(saved.error(), RawforgeErrors::saveFailed));
  }
  // Reset only after both saves, since a reset discards whatever is still unsaved.
  for (ManagedObjectContext* context : {&contexts_->main, &contexts_->service})
    mustSucceed(context->performAndWait([context] { context->reset(); }));
}

void ImportOperation::removeFolder(const ServiceStore::Open& store, const std::string& relativePath) {
  Expected<std::filesystem::path> folder = store.dataLibrary->URLForRelativePath(relativePath);
  if (!folder) return;
  std::error_code error;
  // A folder that is already gone is no error for remove_all. One that cannot be removed is only
  // logged and does not become an error of the reply.
  std::filesystem::remove_all(*folder, error);
  if (error)
    logWarning(rawforgeLogCategory,
               fmt::format("{}: the data folder of a file not imported stays: {}", folder->string(), error.message()));
}

}  // namespace tessivane
