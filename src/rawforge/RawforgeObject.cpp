// RawforgeObject - the requests of the MS data import service.
#include "rawforge/RawforgeObject.h"

#include <fmt/format.h>

#include "foundations/protocols/ImportManager.h"
#include "foundations/protocols/MassDataFileDictionary.h"
#include "foundations/protocols/RawforgeProtocol.h"
#include "platform/core/Log.h"
#include "platform/io/FileReference.h"
#include "platform/ipc/ExportedObject.h"
#include "platform/ops/OperationQueue.h"
#include "rawforge/LogCategory.h"
#include "service/ChosenFile.h"
#include "rawforge/FormatImportOperations.h"
#include "rawforge/ImportOperation.h"
#include "service/ServiceDelegate.h"
#include "service/ServiceReplies.h"
#include "rawforge/RawforgeErrors.h"

namespace tessivane {
namespace {

using Keys = MassDataFileDictionary;


// The analysis dictionary carries its flags as these text constants, not as boolean values.
std::string_view yesOrNo(bool flag) { return flag ? Keys::yes : Keys::no; }

}  // namespace

// The constructor is private, so std::make_shared cannot reach it and new is used here. The object
// must be owned by a shared_ptr, because exportedObject and replyWhenFinished rely on
// shared_from_this and weak_from_this.
std::shared_ptr<RawforgeObject> RawforgeObject::make(ServiceDelegate& delegate,
                                                     std::shared_ptr<const ServiceStore> store,
                                                     const FormatImportOperations& formats, Settings settings) {
  return std::shared_ptr<RawforgeObject>(new RawforgeObject(delegate, std::move(store), formats, std::move(settings)));
}

RawforgeObject::RawforgeObject(ServiceDelegate& delegate, std::shared_ptr<const ServiceStore> store,
                               const FormatImportOperations& formats, Settings settings)
    : delegate_(delegate), store_(std::move(store)), formats_(formats), settings_(std::move(settings)) {}

// The handlers for analysis, import and cancellation hold self, so this object lives at least as
// long as they do. They read its members only when a request arrives, which is why the import
// manager can be set after this call, as long as that happens before requests come in.
std::shared_ptr<ExportedObject> RawforgeObject::exportedObject() {
  auto object = std::make_shared<ExportedObject>(RawforgeProtocol::interface());
  std::shared_ptr<RawforgeObject> self = shared_from_this();
  object->setCallHandler(RawforgeProtocol::analyzeFilesForImport, [self](Value::Array arguments, ReplyBlock reply) {
    self->analyzeFilesForImport(std::move(arguments), std::move(reply));
  });
  object->setCallHandler(RawforgeProtocol::importMassDataFiles, [self](Value::Array arguments, ReplyBlock reply) {
    self->importMassDataFiles(std::move(arguments), std::move(reply));
  });
  object->setOneWayHandler(RawforgeProtocol::cancelImportOperation,
                           [self](Value::Array) { self->cancelImportOperation(); });
  object->setCallHandler(RawforgeProtocol::executeTest,
                         [](Value::Array, ReplyBlock reply) { reply({Value(true)}); });
  return object;
}

std::optional<Value::Dictionary> RawforgeObject::analysisDictionary(const Value& reference,
                                                                    const MassDataFileAnalysis::Limits& limits) {
  Expected<std::filesystem::path> path = ChosenFile::regularFile(reference);
  if (!path) return std::nullopt;
  Expected<FileReference> file = FileReference::toFile(*path);
  if (!file) return std::nullopt;
  MassDataFileAnalysisResult analysis = MassDataFileAnalysis::analyze(*path, limits);
  // The reference is built anew from the resolved path. The name is the stem, so "run1.mzML"
  // appears as "run1".
  return Value::Dictionary{
      {std::string(Keys::fileURLData), file->toValue()},
      {std::string(Keys::fileName), path->stem().string()},
      {std::string(Keys::typeOfData), analysis.typeOfData},
      {std::string(Keys::typeOfDataPosition), analysis.typeOfDataPosition},
      {std::string(Keys::isMSCentroided), yesOrNo(analysis.centroided.msCentroided)},
      {std::string(Keys::isMSMSCentroided), yesOrNo(analysis.centroided.msmsCentroided)},
      {std::string(Keys::centroidedPosition), -1},
      {std::string(Keys::spectraAboveLevelTwo), analysis.findings.spectraAboveLevelTwo},
      {std::string(Keys::spectraOfUnknownTime), analysis.findings.spectraOfUnknownTime},
  };
}

void RawforgeObject::analyzeFilesForImport(Value::Array arguments, ReplyBlock reply) {
  // The limits are copied because the work runs later on the queue; the lambda then needs neither
  // this object nor its settings.
  MassDataFileAnalysis::Limits limits = settings_.analysisLimits;
  ServiceReplies::analyzeOnQueue(
      delegate_.defaultOperationQueue(), std::move(*arguments.at(0).arrayValue()),
      [limits](const Value& reference) { return analysisDictionary(reference, limits); }, std::move(reply));
}

// Checks the whole request, builds one operation for all its files and hands it to the queue. The
// reply comes later from the completion block set in replyWhenFinished, except for an empty
// request or a failure found here.
void RawforgeObject::importMassDataFiles(Value::Array arguments, ReplyBlock reply) {
  const Value::Array& dictionaries = *arguments.at(0).arrayValue();
  // Same four places as the reply of a finished import: spectra, chromatograms, errors, and
  // whether it was cancelled.
  if (dictionaries.empty()) return reply({Value(Value::Array{}), Value(Value::Array{}), Value(Value::Array{}), Value(false)});
  std::vector<MassDataImportRequest> requests;
  requests.reserve(dictionaries.size());
  // One entry of the wrong kind fails the request before an operation exists, so none of its files
  // is imported.
  for (const Value& dictionary : dictionaries) {
    if (const Value::Dictionary* entries = dictionary.dictionaryValue())
      requests.push_back(MassDataImportRequest::fromDictionary(*entries));
    else
      return reply.fail(Error::invalidArgument("an import request holds something other than file dictionaries"));
  }
  auto operation = std::make_shared<ImportOperation>(std::move(requests), store_, importManager_, formats_,
                                                     delegate_.defaultOperationQueue());
  operation->setStoreWait(settings_.storeWait);
  // The completion block must be in place before the operation is queued, as a short import could
  // otherwise finish without replying.
  replyWhenFinished(*operation, reply);
  {
    // Recorded before queueing, so that a cancellation arriving right afterwards finds the
    // operation. A newer import takes the place of an older one, which then runs on out of reach
    // of cancelImportOperation.
    std::lock_guard lock(mutex_);
    importOperation_ = operation;
  }
  if (Expected<void> added = delegate_.defaultOperationQueue().addOperation(operation); !added) reply.fail(added.error());
}

// The reply goes after the operation's last progress message (its window is closed by then).
void RawforgeObject::replyWhenFinished(ImportOperation& operation, const ReplyBlock& reply) {
  std::weak_ptr<RawforgeObject> weakSelf = weak_from_this();
  // A plain pointer, because a shared_ptr held by the operation's own block would be a cycle that
  // keeps the operation alive.
  ImportOperation* finished = &operation;
  operation.setCompletionBlock([weakSelf, finished, reply] {
    if (std::shared_ptr<RawforgeObject> self = weakSelf.lock()) {
      std::lock_guard lock(self->mutex_);
      // If import B started while A was running, the end of A must leave B recorded, or B could no
      // longer be cancelled. The lock is released before the reply is built.
      if (self->importOperation_.lock().get() == finished) self->importOperation_.reset();
    }
    std::vector<Error> errors = finished->errors();
    for (const Error& error : errors) logInfo(rawforgeLogCategory, error.description());
    // Sent even when the service object is gone. A cancelled import takes this path too, with the
    // IDs and errors it has gathered and true in the last place.
    reply({Value(ServiceReplies::objectURIValues(finished->importedSpectrumIDs())),
           Value(ServiceReplies::objectURIValues(finished->importedChromatogramIDs())),
           Value(ServiceReplies::errorValues(errors)), Value(finished->isCancelled())});
  });
}

// Does nothing when no import is recorded or the recorded one no longer exists.
void RawforgeObject::cancelImportOperation() {
  std::shared_ptr<ImportOperation> operation;
  {
    std::lock_guard lock(mutex_);
    operation = importOperation_.lock();
  }
  // Called after the lock is released: should cancelling run the completion block on this thread,
  // that block locks mutex_ again, and a std::mutex cannot be locked twice by one thread. The
  // shared_ptr keeps the operation alive during the call.
  if (operation) operation->cancel();
}

}  // namespace tessivane
