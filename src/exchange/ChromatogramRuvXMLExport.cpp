// ChromatogramRuvXMLExport - the streamed ruvXML file of a whole run.
#include "exchange/ChromatogramRuvXMLExport.h"

#include <mutex>
#include <string>

#include <fmt/format.h>

#include "foundations/ErrorDomains.h"
#include "foundations/ErrorSupport.h"
#include "foundations/ProcessDelegateProtocol.h"
#include "foundations/ProcessReportSink.h"
#include "foundations/ProcessServices.h"
#include "platform/core/ResultIntent.h"
#include "platform/ops/BlockOperation.h"
#include "platform/ops/MainQueue.h"
#include "platform/ops/OperationQueue.h"
#include "platform/text/Utf8Text.h"
#include "platform/xml/XMLWriter.h"
#include "stored/Chromatogram.h"
#include "exchange/ChromatogramExportOperation.h"
#include "exchange/ChromatogramRuvXMLReader.h"
#include "exchange/ExchangeRegistry.h"
#include "exchange/RuvXMLDocumentWriter.h"
#include "exchange/RuvXMLElementBuilder.h"
#include "exchange/RuvXMLElementWriter.h"
#include "exchange/RuvXMLExportStream.h"

namespace tessivane {
namespace {

// Builds the export as a chain around one shared RuvXMLExportStream: the head is written on the
// calling thread, the operation is handed the stream for the spectra, and a completion on the main
// queue ends the file or discards it. Both exportAsRuvXML and the document writer registered with
// the exchange start this chain through startRuvXMLExport; they differ in how they wait and in
// what they make of the outcome. The completion is queued before the operation, so once spectra
// are being written something is already waiting to close or drop the file.
constexpr std::string_view ruvXMLExportBeganReason = "Export of a chromatogram as ruvXML.";
constexpr std::string_view ruvXMLExportFinishedReason = "Export of a chromatogram as ruvXML finished.";
constexpr std::string_view ruvXMLRunEntityName = "Chromatogram";
constexpr std::string_view ruvXMLRunFolderKey = "dataFolderRelativePath";

// With a reason the new error is built on top of it; without one it stands alone. The message is
// moved in just one of the two branches.
Error chromatogramRuvXMLError(std::int64_t code, std::string message, const std::optional<Error>& reason = std::nullopt) {
  if (reason) return customErrorWithDomainCodeErrorMessage(*reason, std::string(tessivaneErrorDomain), code, std::move(message));
  return customErrorWithDomainCodeErrorMessage(std::string(tessivaneErrorDomain), code, std::move(message));
}

Error ruvXMLFileNotCreated() {
  return chromatogramRuvXMLError(ChromatogramRuvXMLErrors::fileNotCreatedCode,
                                 "Error when exporting a chromatogram as Tessivane XML. The xml file could not be created.");
}

Error ruvXMLFileNotWritten(const std::optional<Error>& reason) {
  return chromatogramRuvXMLError(ChromatogramRuvXMLErrors::fileNotWrittenCode,
                                 "Error when exporting a chromatogram as Tessivane XML. The xml file could not be written.",
                                 reason);
}

// Walks the tree depth first and compares element names at each level, so a match below a nested
// object is emptied too. The element stays in place with empty text; the element passed in is not
// itself tested.
void emptyDataFolderPaths(XMLElement& element) {
  for (XMLElement& child : element.children()) {
    if (child.name() == ruvXMLRunFolderKey) child.setText({});
    emptyDataFolderPaths(child);
  }
}

// The head: the document of the run's element, up to the tail that ends it.
Expected<std::string> chromatogramRuvXMLHead(Chromatogram& chromatogram) {
  XMLWriter writer;
  writer.writeDeclaration(true);
  writer.startElement(ruvXMLRootElementName);
  writer.writeAttribute(ruvXMLDocumentTypeAttribute, ruvXMLDocumentType);
  // The run's element is still open after this call. The two end calls that follow close it and
  // the root, and their output has to match chromatogramRuvXMLTail byte for byte.
  startObjectElement(exportHeadElement(chromatogram), writer);
  writer.endElementOnOwnLine();
  writer.endElement();
  std::string text = writer.takeText();
  if (!isWellFormedUtf8(text))
    return unexpected(chromatogramRuvXMLError(ChromatogramRuvXMLErrors::fileNotFormedCode,
                                              "The xml file could not be properly formed."));
  // This test also guards the subtraction below: a text shorter than the tail would wrap the
  // unsigned size. The tail is 29 bytes (4 blanks, 15 for the run's end tag, a line break, 9 for
  // the root's), so a head document of 1029 bytes is cut to 1000.
  if (!text.ends_with(chromatogramRuvXMLTail)) return unexpected(ruvXMLFileNotCreated());
  text.resize(text.size() - chromatogramRuvXMLTail.size());
  return text;
}

// Writes the head and queues the operation and its completion; answers the completion.
Expected<std::shared_ptr<Operation>> startRuvXMLExport(Chromatogram& chromatogram, const std::filesystem::path& url,
                                                       ChromatogramRuvXMLExportOptions options) {
  const std::optional<ProcessServices> services = ProcessServices::of(chromatogram.managedObjectContext());
  if (!services)
    return unexpected(ruvXMLFileNotWritten(Error::internal("The export needs the program's store and operation queue.")));
  // The completion runs after this function has returned and its local services are gone, so it
  // captures this pointer instead. The delegate must outlive the export.
  ProcessDelegateProtocol* delegate = &services->delegate();
  // The head is built before the stream is opened, so a document that fails its checks leaves no
  // file behind.
  Expected<std::string> head = chromatogramRuvXMLHead(chromatogram);
  if (!head) return unexpected(head.error());
  Expected<std::shared_ptr<RuvXMLExportStream>> stream = RuvXMLExportStream::open(url);
  if (!stream) return unexpected(ruvXMLFileNotWritten(stream.error()));
  if (Expected<void> written = (*stream)->write(*head); !written) {
    (*stream)->discard();
    return unexpected(ruvXMLFileNotWritten(written.error()));
  }

  auto operation = std::make_shared<ChromatogramExportOperation>(*services, chromatogram.objectID(), *stream);
  operation->setNumberOfThreads(options.threads);
  // The lambda shares ownership of the operation and the stream, which keeps both alive until the
  // tail is written. It takes the callback and the sink out of options, so neither may be read
  // from there afterwards.
  auto completion = std::make_shared<BlockOperation>(
      [operation, stream = *stream, finished = std::move(options.finished), sink = std::move(options.reportSink), delegate] {
        const ChromatogramRuvXMLExportOutcome outcome =
            finishRuvXMLExport(*operation, *stream, chromatogramRuvXMLTail, sink != nullptr ? *sink : processReportSink());
        // Termination is allowed again after the file has been committed or dropped, and before
        // the caller's callback runs.
        delegate->enableSuddenAndAutomaticTermination(ruvXMLExportBeganReason, ruvXMLExportFinishedReason);
        if (finished) finished(outcome);
      });
  // Disabled before anything is queued, so the matching enable in the completion cannot come
  // first.
  delegate->disableSuddenAndAutomaticTermination(ruvXMLExportBeganReason);
  // The dependency has to be in place before the completion is queued; otherwise the main queue
  // could run it while spectra are still being written.
  Expected<void> queued = completion->addDependency(operation);
  if (queued) queued = MainQueue::shared().addOperation(completion);
  if (!queued) {
    // The completion will not run on this path, so its two duties, allowing termination and
    // dropping the file, are done here. The operation has not been queued yet, so nothing else is
    // writing to the stream.
    delegate->enableSuddenAndAutomaticTermination(ruvXMLExportBeganReason, ruvXMLExportFinishedReason);
    (*stream)->discard();
    return unexpected(ruvXMLFileNotWritten(queued.error()));
  }
  // From here on the completion is queued and owns the clean-up. A failure is therefore recorded
  // on the operation and reaches the caller through the outcome's errors, while this function
  // still returns the completion.
  if (Expected<void> added = services->defaultQueue().addOperation(operation); !added) {
    operation->addError(ruvXMLFileNotWritten(added.error()));
    operation->cancel();  // never started: the completion drops the file
  }
  return completion;
}

// Waits for the completion: on the main thread while serving the main queue, elsewhere blocked. An
// error when the wait could never end.
Expected<void> waitForRuvXMLExportCompletion(const std::shared_ptr<Operation>& completion) {
  MainQueue& mainQueue = MainQueue::shared();
  // The completion itself runs on the main queue, so blocking the main thread here would deadlock.
  // Serving the queue lets it run.
  if (mainQueue.isMainThread()) {
    ignoreResult(mainQueue.serveUntil([&completion] { return completion->isFinished(); }, std::nullopt),
                 "no deadline: it answers once the completion has run");
    return {};
  }
  return completion->waitUntilFinished();
}

// The run's ruvXML document as the generic exports write it: the whole streamed file, once complete.
Expected<void> writeChromatogramRuvXMLDocument(ManagedObject& object, const std::filesystem::path& destination) {
  auto* chromatogram = dynamic_cast<Chromatogram*>(&object);
  if (chromatogram == nullptr) return unexpected(Error::invalidArgument("Only a chromatogram is exported as its run file"));
  struct Finished {
    std::mutex mutex;
    ChromatogramRuvXMLExportOutcome outcome;
  };
  // Shared with the callback, because a failed wait returns from this function while the callback
  // may still be called later. The mutex covers the callback writing on the main queue while this
  // thread reads.
  auto finished = std::make_shared<Finished>();
  Expected<std::shared_ptr<Operation>> completion =
      startRuvXMLExport(*chromatogram, destination,
                        {.finished = [finished](const ChromatogramRuvXMLExportOutcome& outcome) {
                          std::lock_guard lock(finished->mutex);
                          finished->outcome = outcome;
                        }});
  if (!completion) return unexpected(completion.error());
  if (Expected<void> waited = waitForRuvXMLExportCompletion(*completion); !waited)
    return unexpected(ruvXMLFileNotWritten(waited.error()));
  std::lock_guard lock(finished->mutex);
  // A complete file counts as success even when errors were collected on the way; those have
  // already gone to the report sink.
  if (finished->outcome.written) return {};
  // Collected errors are summed up under the not-written code. When there is no summary to give,
  // the export is answered as cancelled.
  if (std::optional<Error> summary = customErrorFromErrorsCodeErrorMessage(
          finished->outcome.errors, ChromatogramRuvXMLErrors::fileNotWrittenCode,
          "Error when exporting a chromatogram as Tessivane XML. The xml file could not be written."))
    return unexpected(*summary);
  return unexpected(Error::cancelled("The chromatogram export was cancelled."));
}

}  // namespace

XMLElement exportHeadElement(Chromatogram& chromatogram) {
  XMLElement element = ruvXMLElement(chromatogram);
  emptyDataFolderPaths(element);
  return element;
}

Expected<void> exportAsRuvXML(Chromatogram& chromatogram, const std::filesystem::path& url,
                              ChromatogramRuvXMLExportOptions options) {
  Expected<std::shared_ptr<Operation>> completion = startRuvXMLExport(chromatogram, url, std::move(options));
  if (!completion) return unexpected(completion.error());
  // On the main thread success means that the work is queued, not that the file exists; later
  // failures arrive through options.finished and the sink.
  if (MainQueue::shared().isMainThread()) return {};
  if (Expected<void> waited = (*completion)->waitUntilFinished(); !waited)
    return unexpected(ruvXMLFileNotWritten(waited.error()));
  return {};
}

// Expects a finished operation, since its errors and counts are copied once at the start.
ChromatogramRuvXMLExportOutcome finishRuvXMLExport(const ChromatogramExportOperation& operation,
                                                   RuvXMLExportStream& stream, std::string_view tail, ReportSink& sink) {
  ChromatogramRuvXMLExportOutcome outcome{.errors = operation.errors(),
                                          .spectra = operation.numberOfExportedSpectra(),
                                          .fragmentSpectra = operation.numberOfExportedFragmentSpectra()};
  const std::string activity = fmt::format("exporting the chromatogram \"{}\"", operation.chromatogramName());
  // Checked before the tail is written, so a body that was cut short is not closed and put in
  // place as if it were complete.
  if (operation.isCancelled()) {
    stream.discard();
    outcome.cancelled = true;
    if (std::optional<Report> alert = alertForWithActivityMessage(outcome.errors, activity)) sink.report(*alert);
    // A write failure also ends in a cancelled operation; the stream's failure tells the two
    // apart, so the cancel message is left out for it.
    if (!stream.failure()) presentAlert("The chromatogram export operation was cancelled.", std::nullopt, ReportStyle::informational, sink);
    return outcome;
  }
  // The commit is attempted only after the tail has been written; a failure of either step leads
  // to the same discard and error.
  Expected<void> finished = stream.write(tail);
  if (finished) finished = stream.commit();
  if (!finished) {
    stream.discard();
    outcome.errors.push_back(ruvXMLFileNotWritten(finished.error()));
  }
  // Reported after the write error has been appended, so that a single alert covers it together
  // with the operation's own errors.
  if (std::optional<Report> alert = alertForWithActivityMessage(outcome.errors, activity)) sink.report(*alert);
  outcome.written = finished.has_value();
  return outcome;
}

void registerChromatogramExchange(ExchangeRegistry& exchange) {
  // Captures nothing, so one lambda can serve as both the reader's display name and the export's
  // object name. An object of another type gives an empty name.
  const auto runName = [](ManagedObject& object) {
    auto* chromatogram = dynamic_cast<Chromatogram*>(&object);
    return chromatogram != nullptr ? chromatogram->name() : std::string();
  };
  exchange.registerEntity(
      std::string(ruvXMLRunEntityName),
      ExchangeEntity{.ruvXMLReading = RuvXMLEntityReading{.displayName = runName,
                                                          .makeReader =
                                                              [](XMLImporter& importer, ManagedObject& object,
                                                                 const RuvXMLEntityReading& reading) -> std::unique_ptr<RuvXMLEntityReader> {
                                                            return std::make_unique<ChromatogramRuvXMLReader>(importer, object, reading);
                                                          }},
                     .ruvXMLDocumentWriter = &writeChromatogramRuvXMLDocument,
                     .exportable = XMLExportable{.objectName = runName,
                                                 .kindOfObject = [](ManagedObject&) { return std::string("Chromatogram"); }}});
}

}  // namespace tessivane
