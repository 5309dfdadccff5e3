// MascotImportOperation - Mascot search results files imported into the store.
#include "idforge/MascotImportOperation.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <system_error>

#include "foundations/FetchSupport.h"
#include "foundations/protocols/ImportManager.h"
#include "foundations/protocols/ProgressDictionary.h"
#include "idforge/FileWindows.h"
#include "idforge/IdforgeErrors.h"
#include "idforge/LogCategory.h"
#include "idforge/SearchResultImportContexts.h"
#include "idforge/SearchResultImportStart.h"
#include "idforge/MascotSearchResultReader.h"
#include "idforge/SavedSearchResultRemoval.h"
#include "platform/core/Log.h"
#include "platform/core/ResultIntent.h"
#include "platform/io/FileByteRange.h"
#include "platform/xml/XMLEncodings.h"
#include "platform/ops/BlockOperation.h"
#include "platform/ops/OperationQueue.h"
#include "platform/store/ManagedObjectContext.h"
#include "platform/store/PersistentStoreCoordinator.h"
#include "platform/xml/XMLDocumentEnd.h"
#include "stored/DatabaseSearchResult.h"
#include "stored/PeptideID.h"

namespace tessivane {
namespace {

using Progress = ProgressDictionary;

constexpr std::string_view searchEngine = "Mascot";
constexpr std::string_view queryStartTag = "<query ";
constexpr std::string_view queryEndTag = "</query>";
constexpr std::string_view sliceWrapperStart = "<queries>\r";
constexpr std::string_view sliceWrapperEnd = "</queries>\r";
constexpr std::string_view headerStartTag = "<header>";
constexpr std::string_view headerEndTag = "</header>";
// How much of the start of a file is searched for its header.
constexpr std::size_t headerSearchBytes = std::size_t{1} << 20;
constexpr std::size_t boundaryWindowOverlap = 100;
// How much of the start of a file holds its XML declaration.
constexpr std::size_t declarationBytes = 300;

// The code page the file declares, which its extracts are read in (they are read without the
// declaration).
std::optional<std::string> declaredEncodingOf(const std::filesystem::path& path) {
  Expected<std::string> start = readFileByteRange(path, 0, declarationBytes);
  return start ? XMLEncodings::encodingForExtracts(*start) : std::nullopt;
}

}  // namespace

MascotImportOperation::MascotImportOperation(std::vector<SearchResultImportFile> importFiles,
                                             std::shared_ptr<const ServiceStore> store,
                                             std::shared_ptr<ImportManager> importManager, OperationQueue& queue,
                                             Settings settings)
    : importFiles_(std::move(importFiles)),
      store_(std::move(store)),
      importManager_(std::move(importManager)),
      queue_(queue),
      settings_(std::move(settings)),
      window_(importManager_) {}

MascotImportOperation::~MascotImportOperation() = default;

std::vector<MascotImportOperation::Slice> MascotImportOperation::slicesOfQueries(std::uint64_t endOfHits,
                                                                                 std::uint64_t fileSize,
                                                                                 std::uint64_t sliceBytes,
                                                                                 std::int64_t threads) {
  std::vector<Slice> slices;
  if (endOfHits >= fileSize || sliceBytes == 0) return slices;
  std::uint64_t rest = fileSize - endOfHits;
  std::uint64_t count = std::min<std::uint64_t>(rest / sliceBytes + 1, static_cast<std::uint64_t>(std::max<std::int64_t>(threads, 1)));
  std::uint64_t length = static_cast<std::uint64_t>(std::floor(static_cast<double>(rest) / static_cast<double>(count))) + 1;
  for (std::uint64_t index = 0; index < count; ++index) {
    std::uint64_t start = endOfHits + index * length;
    if (start >= fileSize) break;
    slices.push_back(Slice{start, std::min(length, fileSize - start)});
  }
  return slices;
}

void MascotImportOperation::main() {
  if (isCancelled()) return;
  Expected<std::vector<const SearchResultImportFile*>> importable =
      startSearchResultImport(*store_, settings_.storeWait, importFiles_, window_, contexts_);
  if (!importable) return addError(importable.error());
  if (importable->empty()) return;
  for (const SearchResultImportFile* file : *importable) {
    if (isCancelled() || importFile(*file) == FileOutcome::stopped) break;
  }
  contexts_.reset();
  window_.close();
}

void MascotImportOperation::cancel() {
  window_.cancel();
  Operation::cancel();
}

MascotImportOperation::FileOutcome MascotImportOperation::importFile(const SearchResultImportFile& file) {
  auto passedOver = [&](const Error& reason) {
    addError(IdforgeErrors::dispatchError(reason.withContext(file.quotedFileName()), IdforgeErrors::fileNotImported));
    return FileOutcome::skipped;
  };
  if (!file.fileURL) return passedOver(*file.fileProblem);
  std::error_code sizeError;
  std::uint64_t fileSize = std::filesystem::file_size(*file.fileURL, sizeError);
  if (sizeError) return passedOver(Error::io(sizeError.message()));
  std::uint64_t startOfHits = file.bytePositionOfStartOfHits.value_or(0);
  std::uint64_t endOfHits = file.bytePositionOfEndOfHits.value_or(startOfHits);
  if (startOfHits > endOfHits || endOfHits > fileSize)
    return passedOver(Error::malformedInput("the hits lie outside the file; it has changed since it was analysed"));
  // A file cut short holds whole queries up to the cut and would import as a smaller result.
  if (Expected<void> whole = XMLDocumentEnd::checkFile(*file.fileURL); !whole) return passedOver(whole.error());

  ManagedObjectContext& context = contexts_->import;
  std::optional<ManagedObjectID> resultID;
  bool read = false;
  mustSucceed(context.performAndWait([&] {
    Expected<DatabaseSearchResult*> result =
        context.insertNewObject<DatabaseSearchResult>(DatabaseSearchResult::entityName);
    if (!result) {
      passedOver(result.error());
      return;
    }
    // Marked before it is first saved: a kill from here on leaves nothing that passes for whole.
    if (Expected<void> marked = contexts_->marks.mark((*result)->objectID()); !marked) {
      passedOver(marked.error());
      context.reset();
      return;
    }
    (*result)->setTypeOfSearchEngine(std::string(searchEngine));
    (*result)->setDatabaseSearchResultName(file.fileURL->stem().string());
    resultID = (*result)->objectID();
    window_.send({{Progress::message, "Scanning sequences"}});
    read = readFirstPass(**result, file, fileSize);
  }));
  if (!resultID) return FileOutcome::skipped;
  if (read && !isCancelled()) {
    if (Expected<void> saved = saveContexts(); !saved) {
      addError(IdforgeErrors::importError(saved.error(), IdforgeErrors::firstPassNotSaved));
      cancel();
    }
  }
  if (!read || isCancelled()) {
    removeResult(*resultID);
    return read ? FileOutcome::stopped : FileOutcome::skipped;
  }
  if (!scanSlices(*resultID, *file.fileURL, endOfHits, fileSize) || isCancelled()) {
    removeResult(*resultID);
    return FileOutcome::stopped;
  }
  witnessCompletion(*resultID);
  if (Expected<void> saved = saveContexts(); !saved) {
    addError(IdforgeErrors::importError(saved.error(), IdforgeErrors::secondPassNotSaved));
    removeResult(*resultID);
    cancel();
    return FileOutcome::stopped;
  }
  contexts_->marks.complete(*resultID);
  addImportedDatabaseSearchResultID(*resultID);
  mustSucceed(context.performAndWait([&] {
    FetchRequest withoutIons{.entityName = std::string(PeptideID::entityName)};
    withoutIons.predicate = Predicate::andPredicate(
        {Predicate::keyPath(PeptideID::Keys::databaseSearchResult, PredicateOperator::equalTo,
                            context.objectWithID(*resultID)),
         Predicate::keyPath(PeptideID::Keys::ionData, PredicateOperator::equalTo, nullptr)});
    Expected<std::size_t> count = context.countForFetchRequest(withoutIons);
    if (count && *count > 0)
      logInfo(idforgeLogCategory, fmt::format("{} peptides without associated fragment data scanned in.", *count));
    context.reset();
  }));
  mustSucceed(contexts_->service.performAndWait([&] { contexts_->service.reset(); }));
  return FileOutcome::imported;
}

// The header (for the result's URI) and the hits. False, with the error added, when the file could
// not be read; a parse error in the middle of the file is logged and what was read stays.
bool MascotImportOperation::readFirstPass(DatabaseSearchResult& result, const SearchResultImportFile& file,
                                          std::uint64_t fileSize) {
  MascotSearchResultReader reader(result, {.modificationCodes = settings_.modificationCodes,
                                           .isCancelled = [this] { return isCancelled(); },
                                           .documentEncoding = declaredEncodingOf(*file.fileURL)});
  std::uint64_t startOfHits = file.bytePositionOfStartOfHits.value_or(0);
  std::uint64_t endOfHits = file.bytePositionOfEndOfHits.value_or(startOfHits);
  std::string where = file.fileURL->string();
  Expected<std::string> start =
      readFileByteRange(*file.fileURL, 0, static_cast<std::size_t>(std::min<std::uint64_t>(startOfHits, headerSearchBytes)));
  if (start) {
    std::size_t header = start->find(headerStartTag);
    std::size_t headerEnd = header == std::string::npos ? header : start->find(headerEndTag, header);
    if (headerEnd != std::string::npos)
      ignoreResult(reader.read(std::string_view(*start).substr(header, headerEnd + headerEndTag.size() - header),
                               nullptr, where + " (header)"),
                   "a header that cannot be parsed is logged by the reader; the hits are read without it");
  }
  if (endOfHits > startOfHits) {
    Expected<void> hits = reader.readFileRange(*file.fileURL, startOfHits, endOfHits, "", "", nullptr, where + " (hits)");
    if (!hits && hits.error().is(Error::Code::io)) {
      addError(IdforgeErrors::dispatchError(hits.error().withContext(file.quotedFileName()),
                                            IdforgeErrors::fileNotImported));
      return false;
    }
  }
  (void)fileSize;
  result.refreshMembersCount();
  return true;
}

// The second pass: the slices run on the queue while this thread saves the import context now and
// then. False when the queue refused a slice.
bool MascotImportOperation::scanSlices(const ManagedObjectID& resultID, const std::filesystem::path& path,
                                       std::uint64_t endOfHits, std::uint64_t fileSize) {
  std::int64_t peptides = 0;
  mustSucceed(contexts_->import.performAndWait([&] {
    if (auto* result = dynamic_cast<DatabaseSearchResult*>(contexts_->import.objectWithID(resultID)))
      peptides = result->numberOfPeptides().value_or(0);
  }));
  window_.send({{Progress::message, "Scanning fragment masses"}, {Progress::maximumIndicatorValue, peptides}});
  std::vector<std::shared_ptr<BlockOperation>> slices;
  for (const Slice& slice : slicesOfQueries(endOfHits, fileSize, settings_.sliceBytes, settings_.maximumNumberOfThreads)) {
    auto operation = std::make_shared<BlockOperation>(
        [this, resultID, path, slice, fileSize] { scanFragmentMasses(resultID, path, slice, fileSize); });
    if (Expected<void> added = queue_.addOperation(operation); !added) {
      addError(IdforgeErrors::importError(added.error(), IdforgeErrors::secondPassNotSaved));
      for (const std::shared_ptr<BlockOperation>& running : slices) mustSucceed(running->waitUntilFinished());
      return false;
    }
    slices.push_back(std::move(operation));
  }
  for (const std::shared_ptr<BlockOperation>& slice : slices) {
    while (true) {
      Expected<void> finished = slice->waitUntilFinished(settings_.saveInterval);
      if (finished || !finished.error().is(Error::Code::timedOut)) break;
      saveContextsConditionally();
    }
  }
  return true;
}

void MascotImportOperation::scanFragmentMasses(const ManagedObjectID& resultID, const std::filesystem::path& path,
                                               Slice slice, std::uint64_t fileSize) {
  if (slice.lengthOfData < 1 || isCancelled()) return;
  FileWindows windows(path, fileSize, settings_.boundaryWindowBytes,
                      settings_.boundaryWindowBytes - std::min(boundaryWindowOverlap, settings_.boundaryWindowBytes - 1));
  std::uint64_t end = slice.byteStartPosition + slice.lengthOfData;
  std::optional<std::uint64_t> first =
      windows.findFirst(queryStartTag, slice.byteStartPosition, end, FileWindows::Case::ignoringASCIICase);
  if (!first || *first >= end) return;
  // The slice reads up to the first query that begins at or after its end; without one (the last
  // slice, or a query that runs on past the end), up to the last query end of the file.
  std::optional<std::uint64_t> bound;
  if (end < fileSize) bound = windows.findFirst(queryStartTag, end, fileSize, FileWindows::Case::ignoringASCIICase);
  if (!bound) {
    std::optional<std::uint64_t> lastEnd =
        windows.findLastBefore(queryEndTag, *first, fileSize, FileWindows::Case::ignoringASCIICase);
    if (lastEnd) bound = *lastEnd + queryEndTag.size();
  }
  if (!bound || *bound <= *first) return;

  ManagedObjectContext context(ManagedObjectContext::ConcurrencyType::privateQueue);
  context.setParentContext(&contexts_->import);
  context.setMergePolicy(MergePolicy::mergeByPropertyObjectTrump);
  mustSucceed(context.performAndWait([&] {
    setIsImporting(context, true);
    Expected<ManagedObject*> object = context.existingObjectWithID(resultID);
    auto* result = object ? dynamic_cast<DatabaseSearchResult*>(*object) : nullptr;
    if (result == nullptr) return;
    FetchRequest peptides{.entityName = std::string(PeptideID::entityName)};
    peptides.predicate = Predicate::keyPath(PeptideID::Keys::databaseSearchResult, PredicateOperator::equalTo, result);
    peptides.returnsObjectsAsFaults = false;
    if (Expected<ObjectList> fetched = context.executeFetchRequest(peptides); !fetched) {
      addError(IdforgeErrors::importError(fetched.error(), IdforgeErrors::secondPassNotSaved));
      return;
    }
    MascotSearchResultReader reader(*result, {.modificationCodes = settings_.modificationCodes,
                                              .isCancelled = [this] { return isCancelled(); },
                                              .documentEncoding = declaredEncodingOf(path)});
    // A parse error is logged by the reader and what was read stays, as in the first pass; a file
    // that cannot be read leaves the queries of the slice without their fragment masses.
    Expected<void> scanned =
        reader.readFileRange(path, *first, *bound, sliceWrapperStart, sliceWrapperEnd, importManager_.get(),
                             fmt::format("{} (queries from byte {})", path.string(), *first));
    if (!scanned && scanned.error().is(Error::Code::io))
      addError(
          IdforgeErrors::importError(scanned.error().withContext(path.string()), IdforgeErrors::secondPassNotSaved));
    if (Expected<void> saved = context.save(); !saved)
      addError(IdforgeErrors::importError(saved.error(), IdforgeErrors::secondPassNotSaved));
    setIsImporting(context, false);
  }));
}

Expected<void> MascotImportOperation::saveContexts() {
  return contexts_->saveBoth();
}

void MascotImportOperation::saveContextsConditionally() {
  // A failed save here only logs: the contexts keep their changes, and the save at the end of the
  // file takes them along or reports its own failure.
  auto logFailure = [](const Expected<bool>& saved) {
    if (!saved)
      logError(idforgeLogCategory,
               fmt::format("The fragment masses read so far could not be saved: {}", saved.error().description()));
  };
  Expected<bool> saved = conditionalSave(contexts_->import);
  logFailure(saved);
  if (!saved || !*saved) return;
  logFailure(conditionalSave(contexts_->service));
}

// The unsaved changes go; what the store holds of the result goes by batch deletion (its
// identifications first, then the result), so that a cancelled or failed file leaves nothing.
void MascotImportOperation::removeResult(const ManagedObjectID& resultID) {
  mustSucceed(contexts_->import.performAndWait([&] { contexts_->import.reset(); }));
  ManagedObjectContext& service = contexts_->service;
  bool removed = false;
  mustSucceed(service.performAndWait([&] {
    service.reset();
    removed = removeSavedSearchResult(service, resultID);
    service.reset();
  }));
  contexts_->marks.removed(resultID, removed);
}

// The save that follows completes the result: only it carries the witness of the result's mark.
void MascotImportOperation::witnessCompletion(const ManagedObjectID& resultID) {
  ManagedObjectContext& context = contexts_->import;
  mustSucceed(context.performAndWait([&] {
    if (auto* result = dynamic_cast<DatabaseSearchResult*>(context.objectWithID(resultID))) contexts_->marks.witness(*result);
  }));
}

}  // namespace tessivane
