// IdforgeObject - the requests of the search result import service.
#include "idforge/IdforgeObject.h"

#include <algorithm>

#include <fmt/format.h>

#include <system_error>

#include "foundations/protocols/IdforgeProtocol.h"
#include "foundations/protocols/SearchResultFileDictionary.h"
#include "idforge/IdforgeErrors.h"
#include "idforge/LogCategory.h"
#include "idforge/MZIdentImportOperation.h"
#include "idforge/MascotImportOperation.h"
#include "idforge/MaxQuantFolderAnalysis.h"
#include "idforge/MaxQuantImportOperation.h"
#include "idforge/SearchResultImportFile.h"
#include "numerics/chemistry/ResidueLibrary.h"
#include "idforge/SearchResultImportOperation.h"
#include "platform/core/Log.h"
#include "platform/core/PeerText.h"
#include "platform/core/ResultIntent.h"
#include "platform/io/FileReference.h"
#include "platform/ipc/ErrorValue.h"
#include "platform/ipc/ExportedObject.h"
#include "platform/ops/BlockOperation.h"
#include "platform/ops/OperationQueue.h"
#include "platform/settings/UserDefaults.h"
#include "service/ChosenFile.h"
#include "service/ServiceDelegate.h"
#include "service/RequestDictionary.h"
#include "service/ServiceReplies.h"

namespace tessivane {
namespace {

using Keys = SearchResultFileDictionary;

// Whether the Mascot import writes the codes of modifications into the sequences.
constexpr std::string_view modifiedAAInSequencesKey = "modifiedAAInSequencesWhileImporting";

// The files of one request that share a type of data; importDatabaseSearchFiles makes one
// operation from each group. The dictionaries are copies, so a group does not depend on the
// request's arguments.
struct TypeGroup {
  std::string typeOfData;
  std::vector<Value::Dictionary> files;
};

// The longest reason of a request's dictionary that a reply repeats.
constexpr std::size_t longestReason = 2000;

// Why a file or folder of the request is not imported, as its analysis said.
Error notImportableError(const Value::Dictionary& dictionary) {
  std::string type = requestText(dictionary, Keys::typeOfData);
  // A MaxQuant result is a folder and is described in general words; any other type is named by
  // its file name.
  std::string what = type == Keys::maxQuant
                         ? std::string("A MaxQuant result folder")
                         : "The database search file " + quotedPeerText(requestText(dictionary, Keys::fileName));
  // substr cuts a longer reason to 2000 characters and leaves a shorter one whole, which bounds
  // the size of the reply.
  std::string reason = requestText(dictionary, Keys::notImportableReason).substr(0, longestReason);
  // Without a reason from the analysis, the text depends on the type: an unrecognized or absent
  // one is told which formats are accepted, a known one that its analysis turned it down.
  if (reason.empty())
    reason = type == Keys::unrecognized || type.empty()
                 ? "It is neither a Mascot XML nor an mzIdentML file, nor a MaxQuant result folder."
                 : "Its analysis found it not importable.";
  return IdforgeErrors::notImportable(what, reason);
}

// The files by type of data, the types in the order they first appear.
std::vector<TypeGroup> groupedByType(const std::vector<const Value::Dictionary*>& dictionaries) {
  std::vector<TypeGroup> groups;
  for (const Value::Dictionary* file : dictionaries) {
    const Value::Dictionary& dictionary = *file;
    std::string type = requestText(dictionary, Keys::typeOfData);
    // Types Mascot, mzIdentML, Mascot give two groups, the first with two files and the second
    // with one. The search is linear.
    auto group = std::find_if(groups.begin(), groups.end(), [&](const TypeGroup& g) { return g.typeOfData == type; });
    // insert can move the vector's storage, so group is set anew from its result before it is
    // used.
    if (group == groups.end()) group = groups.insert(groups.end(), TypeGroup{type, {}});
    group->files.push_back(dictionary);
  }
  return groups;
}

}  // namespace

// Objects are made through a shared_ptr because exportedObject and runImport call shared_from_this
// and weak_from_this, which need an owner that is a shared_ptr.
std::shared_ptr<IdforgeObject> IdforgeObject::make(ServiceDelegate& delegate, std::shared_ptr<const ServiceStore> store,
                                                   Settings settings) {
  return std::shared_ptr<IdforgeObject>(new IdforgeObject(delegate, std::move(store), std::move(settings)));
}

IdforgeObject::IdforgeObject(ServiceDelegate& delegate, std::shared_ptr<const ServiceStore> store, Settings settings)
    : delegate_(delegate), store_(std::move(store)), settings_(std::move(settings)) {}

// Binds the three calls of the protocol to this object. The handlers hold a strong reference, so
// the object lives at least as long as they do. The analysis and the import answer through a reply
// block; the cancel is one-way and has none.
std::shared_ptr<ExportedObject> IdforgeObject::exportedObject() {
  auto object = std::make_shared<ExportedObject>(IdforgeProtocol::interface());
  std::shared_ptr<IdforgeObject> self = shared_from_this();
  object->setCallHandler(IdforgeProtocol::analyzeFilesForImport, [self](Value::Array arguments, ReplyBlock reply) {
    self->analyzeFilesForImport(std::move(arguments), std::move(reply));
  });
  object->setCallHandler(IdforgeProtocol::importDatabaseSearchFiles,
                         [self](Value::Array arguments, ReplyBlock reply) {
                           self->importDatabaseSearchFiles(std::move(arguments), std::move(reply));
                         });
  object->setOneWayHandler(IdforgeProtocol::cancelImportOperation,
                           [self](Value::Array) { self->cancelImportOperation(); });
  return object;
}

// Answers nothing for a reference that does not lead to an existing file or folder, for something
// that is neither a folder nor a regular file, and when no file reference can be made.
std::optional<Value::Dictionary> IdforgeObject::analysisDictionary(const Value& reference,
                                                                   const SearchResultFileAnalysis::Limits& limits) {
  Expected<std::filesystem::path> path = ChosenFile::existing(reference);
  if (!path) return std::nullopt;
  std::error_code error;
  // A folder is taken for a MaxQuant result whatever it holds; the analysis decides whether it can
  // be imported. With an error code argument the check does not throw but answers false on
  // failure, and the item then ends as nothing.
  if (std::filesystem::is_directory(*path, error)) return MaxQuantFolderAnalysis::analyzeMaxQuantSearchResultFolder(*path);
  if (!std::filesystem::is_regular_file(*path, error)) return std::nullopt;
  Expected<FileReference> file = FileReference::toFile(*path);
  if (!file) return std::nullopt;
  // The analysis gets a reference made afresh from the resolved path, not the one that came with
  // the request.
  return SearchResultFileAnalysis::analyzeSearchResultFile(*path, file->toValue(), limits);
}

// Requires an array as the first argument. The limits are copied and the block does not capture
// this, so the work on the queue needs nothing from the object.
void IdforgeObject::analyzeFilesForImport(Value::Array arguments, ReplyBlock reply) {
  SearchResultFileAnalysis::Limits limits = settings_.analysisLimits;
  ServiceReplies::analyzeOnQueue(
      delegate_.defaultOperationQueue(), std::move(*arguments.at(0).arrayValue()),
      [limits](const Value& reference) { return analysisDictionary(reference, limits); }, std::move(reply));
}

// Sorts the request into operations and errors, then hands both to runImport. The reply holds
// three values: the URIs of the imported results, the errors, and whether the import was
// cancelled. Of four entries, two importable Mascot files, one refused by its analysis and one of
// an unknown type, one operation and two errors result.
void IdforgeObject::importDatabaseSearchFiles(Value::Array arguments, ReplyBlock reply) {
  const Value::Array& dictionaries = *arguments.at(0).arrayValue();
  // One entry that is not a dictionary fails the whole request before any work starts; the loop
  // further down dereferences dictionaryValue() on the strength of this check.
  for (const Value& dictionary : dictionaries)
    if (dictionary.dictionaryValue() == nullptr)
      return reply.fail(Error::invalidArgument("an import request holds something other than file dictionaries"));
  // An empty request is answered as a normal reply with one error in its list, not as a failed
  // call.
  if (dictionaries.empty())
    return reply({Value(Value::Array{}), Value(Value::Array{errorToValue(
                                             IdforgeErrors::dispatchError(IdforgeErrors::nothingToImport))}),
                  Value(false)});
  // Files and folders the analysis found not importable are refused here, each with its reason.
  std::vector<const Value::Dictionary*> importable;
  // Collects refusals without stopping, so that the remaining files are still imported and the
  // refusals go out in the same reply.
  std::vector<Error> errors;
  for (const Value& value : dictionaries) {
    const Value::Dictionary& dictionary = *value.dictionaryValue();
    // These pointers lead into arguments, which outlives them here; groupedByType copies what they
    // point to. Any value other than yes counts as not importable.
    if (requestText(dictionary, Keys::importable) == Keys::yes) importable.push_back(&dictionary);
    else errors.push_back(notImportableError(dictionary));
  }
  std::vector<std::shared_ptr<SearchResultImportOperation>> operations;
  for (TypeGroup& group : groupedByType(importable)) {
    // A null operation means that no importer takes this type. The group then becomes a single
    // error that gives the number of its files, and the other groups go on.
    if (std::shared_ptr<SearchResultImportOperation> operation = makeImportOperation(group.typeOfData, group.files)) {
      operations.push_back(std::move(operation));
      continue;
    }
    errors.push_back(IdforgeErrors::dispatchError(
        Error::unsupported(fmt::format("{} file(s) of the type of data {} cannot be imported", group.files.size(),
                                       quotedPeerText(Keys::displayedTypeOfData(group.typeOfData)))),
        IdforgeErrors::noImporter));
  }
  // With no operation there is nothing to wait for, so the errors are sent at once and the
  // cancelled flag is false.
  if (operations.empty()) return reply({Value(Value::Array{}), Value(ServiceReplies::errorValues(errors)), Value(false)});
  runImport(std::move(operations), std::move(errors), reply);
}

// Chooses the importer by the type of data and answers null for a type without one, which the
// caller turns into an error. The Mascot operation is built here; it is also given the thread
// limit and the delegate's queue, which the other two are not.
std::shared_ptr<SearchResultImportOperation> IdforgeObject::makeImportOperation(
    std::string_view typeOfData, const std::vector<Value::Dictionary>& files) {
  if (typeOfData == Keys::mzIdentML) return makeMZIdentImportOperation(files);
  if (typeOfData == Keys::maxQuant) return makeMaxQuantImportOperation(files);
  if (typeOfData != Keys::mascotXML) return nullptr;
  std::vector<SearchResultImportFile> importFiles;
  importFiles.reserve(files.size());
  for (const Value::Dictionary& file : files) importFiles.push_back(SearchResultImportFile::fromDictionary(file));
  MascotImportOperation::Settings settings;
  settings.maximumNumberOfThreads = delegate_.maximumNumberOfThreads();
  settings.storeWait = settings_.storeWait;
  // Two conditions must hold before the codes are set: the user's default is on and the library is
  // there. residueLibrary() is null until the application's defaults have arrived; the import then
  // goes ahead with settings.modificationCodes left as it was.
  if (UserDefaults::standard().boolForKey(modifiedAAInSequencesKey))
    if (ResidueLibrary* library = delegate_.residueLibrary()) settings.modificationCodes = library->snapshot();
  return std::make_shared<MascotImportOperation>(std::move(importFiles), store_, importManager_,
                                                 delegate_.defaultOperationQueue(), std::move(settings));
}

// Unlike the other two importers, this one gets the library's snapshot whenever there is a
// library, and the user's choice about sequences travels separately as modifiedAAInSequences.
std::shared_ptr<SearchResultImportOperation> IdforgeObject::makeMZIdentImportOperation(
    const std::vector<Value::Dictionary>& files) {
  std::vector<SearchResultImportFile> importFiles;
  for (const Value::Dictionary& file : files) importFiles.push_back(SearchResultImportFile::fromDictionary(file));
  MZIdentImportOperation::Settings settings;
  settings.storeWait = settings_.storeWait;
  if (ResidueLibrary* library = delegate_.residueLibrary()) settings.residueLibrary = library->snapshot();
  settings.modifiedAAInSequences = UserDefaults::standard().boolForKey(modifiedAAInSequencesKey);
  return std::make_shared<MZIdentImportOperation>(std::move(importFiles), store_, importManager_, std::move(settings));
}

// Passes the request's dictionaries on as they are, without turning them into
// SearchResultImportFile as the other importers do.
std::shared_ptr<SearchResultImportOperation> IdforgeObject::makeMaxQuantImportOperation(
    const std::vector<Value::Dictionary>& files) {
  MaxQuantImportOperation::Settings settings;
  settings.storeWait = settings_.storeWait;
  if (UserDefaults::standard().boolForKey(modifiedAAInSequencesKey))
    if (ResidueLibrary* library = delegate_.residueLibrary()) settings.modificationCodes = library->snapshot();
  return std::make_shared<MaxQuantImportOperation>(files, store_, importManager_, std::move(settings));
}

// The operations run one after another; the reply goes once the last has finished (after its last
// progress message), with what all of them imported and met.
void IdforgeObject::runImport(std::vector<std::shared_ptr<SearchResultImportOperation>> operations,
                              std::vector<Error> errors, const ReplyBlock& reply) {
  // A weak reference, so that an import under way does not keep this object alive; the reply is
  // sent even when the object has gone.
  std::weak_ptr<IdforgeObject> weakSelf = weak_from_this();
  // The block holds the operations strongly until it has run, which keeps the weak pointers in
  // importOperations_ usable for a cancel. It is mutable because it appends to its own copy of
  // errors, which already holds the refusals from the dispatch.
  auto replying = std::make_shared<BlockOperation>([operations, errors, reply, weakSelf]() mutable {
    std::vector<ManagedObjectID> imported;
    bool cancelled = false;
    for (const std::shared_ptr<SearchResultImportOperation>& operation : operations) {
      for (ManagedObjectID& id : operation->importedDatabaseSearchResultIDs()) imported.push_back(std::move(id));
      for (Error& error : operation->errors()) errors.push_back(std::move(error));
      // One cancelled operation is enough to report the import as cancelled; results that other
      // operations brought in are still listed.
      cancelled = cancelled || operation->isCancelled();
    }
    for (const Error& error : errors) logInfo(idforgeLogCategory, error.description());
    if (std::shared_ptr<IdforgeObject> self = weakSelf.lock()) {
      std::lock_guard lock(self->mutex_);
      // Emptied before the reply goes out, so a cancel that follows the reply does not reach
      // finished operations.
      self->importOperations_.clear();
    }
    reply({Value(ServiceReplies::objectURIValues(imported)), Value(ServiceReplies::errorValues(errors)), Value(cancelled)});
  });
  // With three operations, the second waits for the first, the third for the second, and the reply
  // for all three. The dependencies are set before anything is queued, since the queue may start
  // an operation as soon as it has it.
  for (std::size_t index = 0; index < operations.size(); ++index) {
    if (index > 0) mustSucceed(operations[index]->addDependency(operations[index - 1]));
    mustSucceed(replying->addDependency(operations[index]));
  }
  {
    // Recorded before the operations are queued, so that a cancel arriving during the queueing
    // already reaches all of them.
    std::lock_guard lock(mutex_);
    importOperations_.assign(operations.begin(), operations.end());
  }
  OperationQueue& queue = delegate_.defaultOperationQueue();
  for (const std::shared_ptr<SearchResultImportOperation>& operation : operations) {
    if (Expected<void> added = queue.addOperation(operation); !added) {
      // The reply would wait for an operation that never runs: what was queued is cancelled instead.
      for (const std::shared_ptr<SearchResultImportOperation>& queued : operations) queued->cancel();
      // Returns before the replying block is queued, so the caller gets this failure and no second
      // answer.
      return reply.fail(added.error());
    }
  }
  // Queued last. If the queue refuses it, the block never runs and this failure is the answer.
  if (Expected<void> added = queue.addOperation(replying); !added) reply.fail(added.error());
}

// Sends no reply of its own: the import's replying block still runs and reports the cancellation
// through isCancelled.
void IdforgeObject::cancelImportOperation() {
  std::vector<std::shared_ptr<SearchResultImportOperation>> running;
  {
    std::lock_guard lock(mutex_);
    // Operations that have already been released are skipped, as their weak pointers no longer
    // lock.
    for (const std::weak_ptr<SearchResultImportOperation>& operation : importOperations_)
      if (std::shared_ptr<SearchResultImportOperation> alive = operation.lock()) running.push_back(std::move(alive));
  }
  // Cancelling happens after the mutex is released, because the replying block takes the same
  // mutex and must not be held up, or deadlocked, by what a cancel sets off.
  for (const std::shared_ptr<SearchResultImportOperation>& operation : running) operation->cancel();
}

}  // namespace tessivane
