// MaxQuantImportOperation - MaxQuant result folders imported into the store.
#include "idforge/MaxQuantImportOperation.h"

#include <fmt/format.h>

#include <algorithm>
#include <optional>

#include "foundations/FetchSupport.h"
#include "foundations/protocols/ProgressDictionary.h"
#include "foundations/protocols/SearchResultFileDictionary.h"
#include "idforge/IdforgeErrors.h"
#include "idforge/LogCategory.h"
#include "idforge/MaxQuantErrors.h"
#include "idforge/SearchResultImportMarks.h"
#include "idforge/MaxQuantMSMSReader.h"
#include "idforge/MaxQuantPeptideReader.h"
#include "idforge/MaxQuantProteinReader.h"
#include "idforge/MaxQuantTextFile.h"
#include "idforge/SavedSearchResultRemoval.h"
#include "platform/core/ResultIntent.h"
#include "platform/store/ManagedObjectContext.h"
#include "platform/store/PersistentStoreCoordinator.h"
#include "service/ChosenFile.h"
#include "service/LeftoverImportRemoval.h"
#include "service/RequestDictionary.h"
#include "stored/DatabaseSearchResult.h"

namespace tessivane {
namespace {

using Keys = SearchResultFileDictionary;
using Progress = ProgressDictionary;

constexpr std::string_view maxQuantSearchEngine = "MaxQuant";
constexpr std::string_view peptidesTable = "peptides.txt";
constexpr std::string_view proteinGroupsTable = "proteinGroups.txt";
constexpr std::string_view modificationSpecificPeptidesTable = "modificationSpecificPeptides.txt";
constexpr std::string_view msmsTable = "msms.txt";
constexpr std::string_view rawFilesColumn = "Raw file";

// Undoes the joining of the folder check: "a,b" gives "a" and "b". Empty text gives no names,
// where a plain split would give one empty name and so a search result without a raw file.
std::vector<std::string> rawFileNamesSplitAtCommas(const std::string& text) {
  std::vector<std::string> parts;
  if (text.empty()) return parts;
  std::size_t start = 0;
  while (true) {
    std::size_t comma = text.find(',', start);
    parts.push_back(text.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
    if (comma == std::string::npos) return parts;
    start = comma + 1;
  }
}

// The raw files a table names, each once; none when it cannot be read.
std::vector<std::string> rawFilesOfTable(const std::optional<std::filesystem::path>& table) {
  // Serves the wording of an error only, so a table that cannot be read gives an empty list and
  // does not hide the error being reported.
  if (!table) return {};
  return MaxQuantTextFile::valuesFromFileForColumnHeader(*table, rawFilesColumn, true)
      .value_or(std::vector<std::string>());
}

}  // namespace

// One folder of the request: its tables checked against the disk, and its raw files.
struct MaxQuantImportOperation::Folder {
  // After fromDictionary a table has either a path or a problem, not both.
  struct Table {
    std::string fileName{};
    std::optional<std::filesystem::path> path{};
    std::optional<Error> problem{};
  };

  bool importable = false;
  std::string rawFileNames;  // as the check joined them, for messages
  // May hold a name twice; importFolder makes one result of it.
  std::vector<std::string> rawFiles;
  std::vector<Table> tables;

  // Tolerates an incomplete request: entries that are no dictionaries are skipped, and without a
  // list of text files the folder has no tables, so path() finds nothing.
  static Folder fromDictionary(const Value::Dictionary& dictionary) {
    Folder folder;
    folder.importable = requestText(dictionary, Keys::importable) == Keys::yes;
    folder.rawFileNames = requestText(dictionary, Keys::rawFileNames);
    folder.rawFiles = rawFileNamesSplitAtCommas(folder.rawFileNames);
    const Value* textFiles = requestEntry(dictionary, Keys::textFiles);
    const Value::Array* entries = textFiles != nullptr ? textFiles->arrayValue() : nullptr;
    if (entries == nullptr) return folder;
    for (const Value& entry : *entries) {
      const Value::Dictionary* textFile = entry.dictionaryValue();
      if (textFile == nullptr) continue;
      Table table{.fileName = requestText(*textFile, Keys::fileName)};
      const Value* reference = requestEntry(*textFile, Keys::urlData);
      Expected<std::filesystem::path> path =
          reference != nullptr
              ? ChosenFile::regularFile(*reference)
              : Expected<std::filesystem::path>(unexpected(Error::invalidArgument("the request names no file")));
      if (path) {
        // importFolder looks tables up by name, so an entry without one takes the name of its
        // file.
        if (table.fileName.empty()) table.fileName = path->filename().string();
        table.path = *path;
      } else {
        // Kept instead of dropping the table, so that importFolder can name it in the error.
        table.problem = path.error();
      }
      folder.tables.push_back(std::move(table));
    }
    return folder;
  }

  // Gives nothing both for a table that is not listed and for one with a problem. The first entry
  // of a name decides.
  std::optional<std::filesystem::path> path(std::string_view fileName) const {
    for (const Table& table : tables)
      if (table.fileName == fileName) return table.path;
    return std::nullopt;
  }

  std::string firstRawFile() const { return rawFiles.empty() ? std::string() : rawFiles.front(); }
};

// window_ is built from the member because the parameter has been moved from by then;
// importManager_ must therefore be declared before window_.
MaxQuantImportOperation::MaxQuantImportOperation(std::vector<Value::Dictionary> importFiles,
                                                 std::shared_ptr<const ServiceStore> store,
                                                 std::shared_ptr<ImportManager> importManager, Settings settings)
    : importFiles_(std::move(importFiles)),
      store_(std::move(store)),
      importManager_(std::move(importManager)),
      settings_(std::move(settings)),
      window_(importManager_) {}

MaxQuantImportOperation::~MaxQuantImportOperation() = default;

// Takes effect between folders: importFolder does not ask for cancellation, so the folder in work
// is finished or fails by itself.
void MaxQuantImportOperation::cancel() {
  window_.cancel();
  Operation::cancel();
}

// Runs the folders one after the other in a single context. A failed folder adds its errors and
// the next one still gets its turn.
void MaxQuantImportOperation::main() {
  if (isCancelled()) return;
  Expected<ServiceStore::Open> store = store_->waitUntilSettled(settings_.storeWait);
  if (!store) return addError(IdforgeErrors::importError(store.error(), IdforgeErrors::noStore));
  std::vector<Folder> folders;
  for (const Value::Dictionary& dictionary : importFiles_)
    if (Folder folder = Folder::fromDictionary(dictionary); folder.importable) folders.push_back(std::move(folder));
  // Folders the check found not importable were left out silently above; it is an error only when
  // none is left.
  if (folders.empty()) return addError(IdforgeErrors::dispatchError(IdforgeErrors::nothingToImport));
  if (!window_.open()) return;
  window_.send(
      {{Progress::message, "Importing database search files"}, {Progress::info, ""}, {Progress::cancel, true}});

  // Comes before this operation inserts or marks anything, so none of its own results can be among
  // those removed.
  removeLeftoverImports(*store, idforgeLogCategory);
  marks_ = std::make_unique<SearchResultImportMarks>(store->dataLibrary);
  // Objects of this context are worked on inside performAndWait only, and importFolder runs wholly
  // within one such call.
  ManagedObjectContext context(ManagedObjectContext::ConcurrencyType::privateQueue);
  context.setPersistentStoreCoordinator(store->coordinator);
  context.setMergePolicy(MergePolicy::mergeByPropertyObjectTrump);
  // Switched off again after the loop. The loop is left by break, not return, so that this also
  // happens on cancellation.
  mustSucceed(context.performAndWait([&] { setIsImporting(context, true); }));
  std::string title = folders.size() == 1 ? std::string("Importing a Database Search Result File")
                                          : fmt::format("Importing {} database search result files.", folders.size());
  window_.send({{Progress::message, title}, {Progress::maximumIndicatorValue, -1}});

  std::size_t imported = 0;
  for (const Folder& folder : folders) {
    // With three folders and a cancel during the second, the second is completed and the error
    // tells 2 of 3. A cancel before any folder was imported adds no error, nor does one during the
    // last folder.
    if (isCancelled()) {
      if (imported > 0) addError(MaxQuantErrors::cancelledAfterImportedFolders(imported, folders.size()));
      break;
    }
    bool folderImported = false;
    // The block runs to its end before the call returns, so it can hand its result out through the
    // captured flag.
    mustSucceed(context.performAndWait([&] { folderImported = importFolder(context, folder); }));
    if (folderImported) ++imported;
  }
  mustSucceed(context.performAndWait([&] {
    setIsImporting(context, false);
    context.reset();
  }));
  window_.close();
}

// The tables build on each other, so their order is fixed: peptides.txt gives proteins by name,
// proteinGroups.txt turns these into proteins by id number, modificationSpecificPeptides.txt needs
// those and the results, and msms.txt is read last into the same results. True means the folder
// was saved.
bool MaxQuantImportOperation::importFolder(ManagedObjectContext& context, const Folder& folder) {
  // Done before anything is inserted, so this way out has nothing to undo.
  for (const Folder::Table& table : folder.tables) {
    if (!table.problem) continue;
    // The table has gone or changed since the folder was checked.
    addError(MaxQuantErrors::folderFailedAtTable(folder.rawFileNames, table.fileName, &*table.problem));
    return false;
  }
  // The map lets the readers find a result by raw file; the vector keeps the order of the request
  // for marking, saving and removal.
  MaxQuantSearchResults results;
  std::vector<DatabaseSearchResult*> resultsInOrder;
  for (const std::string& rawFile : folder.rawFiles) {
    if (results.contains(rawFile)) continue;
    Expected<DatabaseSearchResult*> result =
        context.insertNewObject<DatabaseSearchResult>(DatabaseSearchResult::entityName);
    if (!result) {
      addError(MaxQuantErrors::storeNotSavedDuringImport(result.error()));
      context.reset();
      return false;
    }
    // Marked before it is first saved: a kill from here on leaves nothing that passes for whole.
    if (Expected<void> marked = marks_->mark((*result)->objectID()); !marked) {
      // The result just inserted is not in resultsInOrder yet; being unsaved, it goes with the
      // reset inside removeResults.
      addError(MaxQuantErrors::storeNotSavedDuringImport(marked.error()));
      removeResults(context, resultsInOrder);
      return false;
    }
    (*result)->setTypeOfSearchEngine(std::string(maxQuantSearchEngine));
    (*result)->setDatabaseSearchResultName(rawFile);
    (*result)->setRawFileName(rawFile);
    results.emplace(rawFile, *result);
    resultsInOrder.push_back(*result);
  }
  // The way out for each failure from here on: it reports first, then removes the results, and
  // returns false so that callers can return it directly.
  auto fail = [&](Error error) {
    addError(std::move(error));
    removeResults(context, resultsInOrder);
    return false;
  };

  Expected<MaxQuantProteinReader::ProteinsByName> byName =
      MaxQuantProteinReader::importPeptidesFile(context, folder.path(peptidesTable));
  // An empty map fails the folder too, as the next table would have no proteins to work on; there
  // is no reader error to pass on then.
  if (!byName || byName->empty())
    return fail(
        MaxQuantErrors::folderFailedAtTable(folder.rawFileNames, peptidesTable, byName ? nullptr : &byName.error()));
  Expected<MaxQuantProteinReader::ProteinsByIdNumber> byIdNumber =
      MaxQuantProteinReader::importProteinGroupsFile(context, folder.path(proteinGroupsTable), *byName);
  if (!byIdNumber || byIdNumber->empty())
    return fail(MaxQuantErrors::folderFailedAtTable(folder.rawFileNames, proteinGroupsTable,
                                                    byIdNumber ? nullptr : &byIdNumber.error()));
  // The last two readers collect errors in a list and return a flag. Their errors are added even
  // when the reading succeeded, and the folder error that may follow therefore carries no reason.
  std::vector<Error> readerErrors;
  bool peptidesRead = MaxQuantPeptideReader::importModificationSpecificPeptidesFile(
      context, folder.path(modificationSpecificPeptidesTable), *byIdNumber, results, settings_.modificationCodes,
      readerErrors);
  for (Error& error : readerErrors) addError(std::move(error));
  if (!peptidesRead)
    return fail(MaxQuantErrors::folderFailedAtTable(folder.firstRawFile(), modificationSpecificPeptidesTable, nullptr));
  // The list still holds the errors moved from above; without clearing, they would be added a
  // second time.
  readerErrors.clear();
  bool msmsRead = MaxQuantMSMSReader::importMSMSFile(context, folder.path(msmsTable), results,
                                                     settings_.modificationCodes, readerErrors);
  for (Error& error : readerErrors) addError(std::move(error));
  if (!msmsRead) return fail(MaxQuantErrors::folderFailedAtTable(folder.firstRawFile(), msmsTable, nullptr));

  // Decides between failure and remark: of three results, one empty still lets the folder be saved
  // with a remark, three empty fail it. A folder without raw files has 0 of 0 and fails as well.
  std::vector<std::string> emptyRawFiles;
  for (DatabaseSearchResult* result : resultsInOrder) {
    result->refreshMembersCount();
    if (result->peptideID().empty()) emptyRawFiles.push_back(result->rawFileName().value_or(""));
  }
  // A folder whose every result stayed empty holds tables of different searches: nothing of it is
  // an import.
  if (emptyRawFiles.size() == resultsInOrder.size()) {
    // Reads msms.txt once more, on this failing path only. The error is a local passed by pointer,
    // so it must outlive the call below.
    const Error reason =
        MaxQuantErrors::noIdentificationWithSpectrum(rawFilesOfTable(folder.path(msmsTable)), folder.rawFiles);
    return fail(MaxQuantErrors::folderFailedAtTable(folder.firstRawFile(), msmsTable, &reason));
  }
  // The one save of the folder completes its results, and carries the witnesses of their marks.
  for (DatabaseSearchResult* result : resultsInOrder) marks_->witness(*result);
  // A failed save goes through fail like the rest, which also clears whatever the store may
  // already hold of these results.
  if (Expected<void> saved = context.save(); !saved)
    return fail(MaxQuantErrors::storeNotSavedDuringImport(saved.error()));
  // Only after the save: completing a mark earlier would let a result pass for whole although its
  // data never reached the store. The IDs are announced here for the same reason.
  for (DatabaseSearchResult* result : resultsInOrder) {
    marks_->complete(result->objectID());
    addImportedDatabaseSearchResultID(result->objectID());
  }
  if (!emptyRawFiles.empty())
    addError(MaxQuantErrors::resultsWithoutIdentifications(emptyRawFiles, resultsInOrder.size()));
  // Drops the folder's objects before the next one starts. The result pointers are dead from here
  // on, so nothing may use them below.
  context.reset();
  return true;
}

// The unsaved changes go; what the store holds of each result goes by batch deletion (its
// identifications first, then the result).
void MaxQuantImportOperation::removeResults(ManagedObjectContext& context,
                                            const std::vector<DatabaseSearchResult*>& results) {
  // The IDs are collected first because the reset invalidates the objects they are read from.
  std::vector<ManagedObjectID> resultIDs;
  for (DatabaseSearchResult* result : results) resultIDs.push_back(result->objectID());
  context.reset();
  // The outcome of each removal is handed to the marks, and one result's outcome does not keep the
  // others from being tried.
  for (const ManagedObjectID& resultID : resultIDs) marks_->removed(resultID, removeSavedSearchResult(context, resultID));
  context.reset();
}

}  // namespace tessivane
