// MZIdentImportOperation - mzIdentML files imported into the store.
#include "idforge/MZIdentImportOperation.h"

#include <fmt/format.h>

#include <fstream>

#include "foundations/FetchSupport.h"
#include "foundations/protocols/ImportManager.h"
#include "foundations/protocols/ProgressDictionary.h"
#include "idforge/IdforgeErrors.h"
#include "idforge/LogCategory.h"
#include "idforge/SavedSearchResultRemoval.h"
#include "idforge/SearchResultImportContexts.h"
#include "idforge/SearchResultImportStart.h"
#include "idforge/MZIdentSearchResultReader.h"
#include "platform/core/Log.h"
#include "platform/core/ResultIntent.h"
#include "platform/store/ManagedObjectContext.h"
#include "platform/store/PersistentStoreCoordinator.h"
#include "stored/DatabaseSearchResult.h"
#include "stored/PeptideID.h"

namespace tessivane {
namespace {

using Progress = ProgressDictionary;

// Takes the files through one at a time: readFile parses a file into a new marked result on the
// import context, importFile saves it and completes the mark, and removeResult undoes a file that
// failed or was cancelled. All three work through contexts_, which must be set before the first
// file and is dropped after the last. Errors are collected with addError and do not stop the files
// that follow. A result counts as imported only once it is saved and no cancellation has been
// seen.
bool isWhole(const PeptideID& peptide) {
  std::optional<std::string> sequence = peptide.sequence();
  std::optional<Data> ions = peptide.ionData();
  return sequence && !sequence->empty() && peptide.charge() && ions && !ions->empty() && !peptide.proteinID().empty();
}

// Why the identifications read are not whole: peptides left without sequence, charge, fragment ions
// or protein, as a document whose elements the readers do not know leaves them.
std::optional<std::string> incompleteIdentifications(const DatabaseSearchResult& result) {
  std::vector<PeptideID*> peptides = result.peptideID();
  std::size_t incomplete = 0;
  for (const PeptideID* peptide : peptides)
    if (!isWhole(*peptide)) ++incomplete;
  // A result without any peptides also ends here and counts as complete.
  if (incomplete == 0) return std::nullopt;
  return fmt::format("{} of its {} peptide identifications could not be read whole (each needs a sequence, a charge, "
                     "fragment ions and a protein).",
                     incomplete, peptides.size());
}

}  // namespace

// window_ is built from the member importManager_, not from the parameter, which has been moved
// from by then. This relies on window_ being declared after importManager_ in the class.
MZIdentImportOperation::MZIdentImportOperation(std::vector<SearchResultImportFile> importFiles,
                                               std::shared_ptr<const ServiceStore> store,
                                               std::shared_ptr<ImportManager> importManager, Settings settings)
    : importFiles_(std::move(importFiles)),
      store_(std::move(store)),
      importManager_(std::move(importManager)),
      settings_(std::move(settings)),
      window_(importManager_) {}

// Defined here because the header only forward-declares SearchResultImportContexts, and unique_ptr
// needs the complete type to delete it.
MZIdentImportOperation::~MZIdentImportOperation() = default;

void MZIdentImportOperation::main() {
  if (isCancelled()) return;
  Expected<std::vector<const SearchResultImportFile*>> importable =
      startSearchResultImport(*store_, settings_.storeWait, importFiles_, window_, contexts_);
  if (!importable) return addError(importable.error());
  if (importable->empty()) return;
  for (const SearchResultImportFile* file : *importable) {
    // Leaves the loop instead of returning, so that the contexts and the window are still released
    // below.
    if (isCancelled()) break;
    importFile(*file);
  }
  contexts_.reset();
  window_.close();
}

void MZIdentImportOperation::cancel() {
  window_.cancel();
  Operation::cancel();
}

void MZIdentImportOperation::importFile(const SearchResultImportFile& file) {
  // A file without a URL must carry its fileProblem, which is dereferenced without a check.
  if (!file.fileURL) {
    addError(IdforgeErrors::dispatchError(file.fileProblem->withContext(file.quotedFileName()),
                                          IdforgeErrors::fileNotImported));
    return;
  }
  // Only the last extension goes: "run.1.mzid" is stored as "run.1".
  std::string name = file.fileURL->stem().string();
  std::optional<ManagedObjectID> resultID = readFile(*file.fileURL, name);
  // readFile has already added the error and removed what it had written.
  if (!resultID) return;
  // A read that was cancelled still returns its ID, so the save is skipped here and the result is
  // removed below.
  if (!isCancelled()) {
    // The save that completes the result carries the witness of its mark.
    mustSucceed(contexts_->import.performAndWait([&] {
      if (auto* result = dynamic_cast<DatabaseSearchResult*>(contexts_->import.objectWithID(*resultID)))
        contexts_->marks.witness(*result);
    }));
    Expected<void> saved = contexts_->saveBoth();
    if (!saved) {
      addError(IdforgeErrors::mzIdentError(saved.error(), IdforgeErrors::mzIdentNotSaved, name));
      return removeResult(*resultID);
    }
  }
  // Asked again because a cancellation may arrive during the save; the result is then in the store
  // already and has to be deleted from it.
  if (isCancelled()) return removeResult(*resultID);
  // Comes after the save and the last look at cancellation, so the mark stands for as long as the
  // result may still be removed.
  contexts_->marks.complete(*resultID);
  addImportedDatabaseSearchResultID(*resultID);
  // Both contexts are emptied before the next file, so objects do not pile up from file to file.
  // Object pointers must not be kept beyond this point; the ID is enough.
  mustSucceed(contexts_->import.performAndWait([&] { contexts_->import.reset(); }));
  mustSucceed(contexts_->service.performAndWait([&] { contexts_->service.reset(); }));
}

std::optional<ManagedObjectID> MZIdentImportOperation::readFile(const std::filesystem::path& path,
                                                                const std::string& name) {
  ManagedObjectContext& context = contexts_->import;
  std::optional<ManagedObjectID> resultID;
  std::optional<Error> failure;
  mustSucceed(context.performAndWait([&] {
    Expected<DatabaseSearchResult*> result =
        context.insertNewObject<DatabaseSearchResult>(DatabaseSearchResult::entityName);
    // Until resultID is set there is nothing to remove, so errors up to there are added directly
    // and the function returns none.
    if (!result) return addError(IdforgeErrors::mzIdentError(result.error(), IdforgeErrors::mzIdentNotWritten, name));
    // Marked before it is first saved: a kill from here on leaves nothing that passes for whole.
    if (Expected<void> marked = contexts_->marks.mark((*result)->objectID()); !marked) {
      context.reset();
      return addError(IdforgeErrors::mzIdentError(marked.error(), IdforgeErrors::mzIdentNotWritten, name));
    }
    // From here on a problem goes into failure and is handled after the block, since removeResult
    // resets this very context while the result is still in use here.
    resultID = (*result)->objectID();
    (*result)->setDatabaseSearchResultName(name);
    std::ifstream stream(path, std::ios::binary);
    if (!stream) return (void)(failure = IdforgeErrors::mzIdentError(IdforgeErrors::mzIdentNotReadable, name));
    MZIdentSearchResultReader reader(
        **result, {.residueLibrary = settings_.residueLibrary,
                   .modifiedAAInSequences = settings_.modifiedAAInSequences,
                   .isCancelled = [this] { return isCancelled(); },
                   .saveAfterImport = [&] {
                     if (Expected<void> saved = context.save(); !saved)
                       addError(IdforgeErrors::mzIdentError(saved.error(), IdforgeErrors::mzIdentNotSavedAtEnd, name));
                   }});
    Expected<void> parsed = reader.read(stream);
    // The order matters: a refusal by the reader explains more than the parse error that may come
    // with it. A cancelled parse is no failure and leaves the removal to importFile. Completeness
    // is checked only after a parse that reached its end.
    if (reader.refusal())
      failure = IdforgeErrors::mzIdentRefusal(name, *reader.refusal());
    else if (!parsed && !parsed.error().is(Error::Code::cancelled))
      failure = IdforgeErrors::mzIdentError(parsed.error().withContext(path.string()),
                                            IdforgeErrors::mzIdentNotWellFormed, name);
    else if (parsed)
      if (std::optional<std::string> incomplete = incompleteIdentifications(**result))
        failure = IdforgeErrors::mzIdentRefusal(name, *incomplete);
    (*result)->refreshMembersCount();
  }));
  // The insertion or the marking failed, and its error has been added already.
  if (!resultID) return std::nullopt;
  if (failure) {
    addError(*failure);
    removeResult(*resultID);
    return std::nullopt;
  }
  return resultID;
}

// The unsaved changes go; what the store holds of the result goes by batch deletion (its
// identifications first, then the result), so that a failed or cancelled file leaves nothing.
void MZIdentImportOperation::removeResult(const ManagedObjectID& resultID) {
  // The import context is emptied first, so that no later save from it can write the result back
  // after the deletion.
  mustSucceed(contexts_->import.performAndWait([&] { contexts_->import.reset(); }));
  ManagedObjectContext& service = contexts_->service;
  bool removed = false;
  mustSucceed(service.performAndWait([&] {
    // Batch deletion works on the store and not on loaded objects, so the context is emptied
    // before it and again after it to hold nothing stale.
    service.reset();
    removed = removeSavedSearchResult(service, resultID);
    service.reset();
  }));
  // The marks are told whether the deletion worked; removed stays false unless
  // removeSavedSearchResult reports success.
  contexts_->marks.removed(resultID, removed);
}

}  // namespace tessivane
