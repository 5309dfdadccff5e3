// DatabaseSearchResultMascotXMLExport - the streamed Mascot search results XML export of a result.
#include "exchange/DatabaseSearchResultMascotXMLExport.h"

#include <algorithm>
#include <atomic>
#include <span>
#include <unordered_map>
#include <vector>

#include <fmt/format.h>

#include "exchange/ExportFileOpening.h"
#include "foundations/ErrorDomains.h"
#include "foundations/ErrorSupport.h"
#include "foundations/ProcessDelegateProtocol.h"
#include "foundations/ProcessServices.h"
#include "platform/core/ResultIntent.h"
#include "platform/io/SerialFileWriter.h"
#include "platform/ops/BlockOperation.h"
#include "platform/ops/MainQueue.h"
#include "platform/ops/OperationQueue.h"
#include "platform/store/FetchRequest.h"
#include "platform/store/ManagedObjectContext.h"
#include "stored/DatabaseSearchResult.h"
#include "stored/PeptideID.h"
#include "stored/ProteinID.h"

namespace tessivane {
namespace {

// Exports one stored search result to an XML file without holding all its objects or text at once.
// The calling thread lists the member IDs in output order, serialises the root around an empty
// hits element and cuts that text in two: the head is written at once, the tail is kept. A worker
// operation then turns the IDs into text chunk by chunk, and a finishing operation that depends on
// it writes the tail and closes the file. All steps share one state object, which the operations
// keep alive. Failures are collected there or in the writer, and every outcome after the state is
// made is reported through its complete().
constexpr std::string_view mascotExportBeganReason = "Export of database search.";
constexpr std::string_view mascotExportFinishedReason = "Export of database search finished.";
// Serves both as the interval between reports and as the amount each report adds.
constexpr std::int64_t mascotProgressStep = 30;
// Why a write's answer is not looked at: the writer keeps its first failure, and close() answers it.
constexpr std::string_view keptWriteFailure = "a failed write is kept by the writer and answered when it closes";

// The state of one export, shared by the preparation, the worker and the finishing step, which
// touch it one after another.
struct MascotXMLExportState {
  explicit MascotXMLExportState(ProcessServices services) : services(std::move(services)) {}

  // A copy held by the state, since the operations run on after the caller's reference may have
  // gone.
  ProcessServices services;
  std::filesystem::path file;
  ProgressUpdater progressUpdater;
  MascotXMLExportCompletion completion;
  MascotXMLExportOptions options;
  // Not owned. The context must outlive the worker, which makes it the parent of its own context.
  ManagedObjectContext* parentContext = nullptr;
  std::optional<ManagedObjectID> resultID;  // set at the start
  std::vector<ManagedObjectID> proteins;  // by ascending score
  std::vector<ManagedObjectID> peptides;  // by ascending query number
  std::unordered_map<ManagedObjectID, std::int64_t> assignedQueryNumbers;  // of peptides stored without one
  // What follows "</hits>" in the serialised root. The worker writes the "</hits>" itself, once
  // the hits are out.
  std::string tail;
  std::unique_ptr<SerialFileWriter> writer;
  // Runs on across chunks and ends one above the number of hits written.
  std::int64_t nextHitNumber = 1;
  // Filled while the chunks are walked and examined by the finishing step; a single entry makes
  // the export fail.
  std::vector<Error> chunkErrors;
  // Set once termination has really been disabled, so that a failure during preparation does not
  // enable what was never disabled.
  bool terminationDisabled = false;
  std::atomic<bool> completed{false};

  void progress(const ProgressUpdaterValues& values) const {
    if (progressUpdater) progressUpdater(values);
  }

  void complete(bool success, std::optional<Error> error, std::int64_t hits, std::int64_t peptideCount) {
    // The exchange lets the first caller through and turns later ones away, so neither the
    // completion nor the enabling of termination can happen twice.
    if (completed.exchange(true)) return;
    if (terminationDisabled) {
      services.delegate().enableSuddenAndAutomaticTermination(mascotExportBeganReason, mascotExportFinishedReason);
    }
    if (completion) completion(success, std::move(error), hits, peptideCount);
  }
};

Error mascotExportError(std::int64_t code, std::string message, const std::optional<Error>& reason = std::nullopt) {
  if (reason)
    return customErrorWithDomainCodeErrorMessage(*reason, std::string(tessivaneErrorDomain), code, std::move(message));
  return customErrorWithDomainCodeErrorMessage(std::string(tessivaneErrorDomain), code, std::move(message));
}

// The format of an element serialised at depth: every line after the first carries the depth's tabs.
XMLWriter::Format mascotElementFormat(std::size_t depth) {
  // With depth 2 each new line starts with two tabs, to which the writer's own indentation is
  // added. Switching off empty element tags also makes the empty hits element come out as
  // "<hits></hits>", which the preparation needs to find its cutting place.
  return XMLWriter::Format{.indentation = "\t", .lineEnd = "\n" + std::string(depth, '\t'), .emptyElementTags = false};
}

// Accepts a number in any of three stored types, so scores and query numbers can share one path. A
// missing key, a value that is no property and a property of another type all give nullopt, which
// callers treat as absent.
std::optional<double> mascotFetchedNumber(const FetchedDictionary& row, std::string_view key) {
  const FetchedValue* value = row.value(key);
  const PropertyValue* property = value == nullptr ? nullptr : std::get_if<PropertyValue>(value);
  if (property == nullptr) return std::nullopt;
  if (const double* number = std::get_if<double>(property)) return *number;
  if (const std::int64_t* integer = std::get_if<std::int64_t>(property)) return static_cast<double>(*integer);
  if (const std::int32_t* integer = std::get_if<std::int32_t>(property)) return static_cast<double>(*integer);
  return std::nullopt;
}

// The result's members of entity (without sub-entities) with the stored value of key, by ID.
Expected<std::vector<std::pair<ManagedObjectID, std::optional<double>>>> mascotMembers(
    ManagedObjectContext& context, std::string_view entity, const ManagedObjectID& result, std::string_view key) {
  Expected<Predicate> predicate = Predicate::withFormat("databaseSearchResult == %@", {result});
  if (!predicate) return unexpected(predicate.error());
  FetchRequest request{.entityName = std::string(entity), .includesSubentities = false};
  request.predicate = std::move(*predicate);
  // Rows with just the ID and one property are fetched, so that listing a large result does not
  // load its objects.
  request.resultType = FetchRequest::ResultType::dictionary;
  request.propertiesToFetch = {PropertyToFetch::evaluatedObjectID("objectID"), PropertyToFetch::property(std::string(key))};
  Expected<std::vector<FetchedDictionary>> rows = context.executeFetchRequestForDictionaries(request);
  if (!rows) return unexpected(rows.error());
  std::vector<std::pair<ManagedObjectID, std::optional<double>>> members;
  members.reserve(rows->size());
  // A row without an object ID is left out, since nothing could be fetched for it later.
  for (const FetchedDictionary& row : *rows)
    if (const ManagedObjectID* id = row.objectID("objectID")) members.emplace_back(*id, mascotFetchedNumber(row, key));
  // This order by ID is what the callers' stable sorts fall back on for ties, and it also fixes
  // the order in which missing query numbers are handed out.
  std::sort(members.begin(), members.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  return members;
}

// The IDs of the result's proteins by ascending score (absent: 0), ID on ties.
Expected<std::vector<ManagedObjectID>> mascotProteinIDs(ManagedObjectContext& context, const ManagedObjectID& result) {
  auto members = mascotMembers(context, ProteinID::entityName, result, ProteinID::Keys::score);
  if (!members) return unexpected(members.error());
  // Must stay a stable sort to keep ties in ID order. Scores of 12, none and 0 give the one
  // without a score and the 0 first, in ID order, then 12.
  std::stable_sort(members->begin(), members->end(),
                   [](const auto& a, const auto& b) { return a.second.value_or(0.0) < b.second.value_or(0.0); });
  std::vector<ManagedObjectID> ids;
  ids.reserve(members->size());
  for (auto& [id, score] : *members) ids.push_back(id);
  return ids;
}

// The IDs of the result's peptide identifications by ascending query number, ID on ties. Those
// without a stored query number get the numbers after the highest stored one, in ID order: a
// reader keys queries by number, so that they would otherwise all become the one query 0.
Expected<std::vector<ManagedObjectID>> mascotPeptideIDs(ManagedObjectContext& context, const ManagedObjectID& result,
                                                        std::unordered_map<ManagedObjectID, std::int64_t>& assigned) {
  auto members = mascotMembers(context, PeptideID::entityName, result, PeptideID::Keys::queryNumber);
  if (!members) return unexpected(members.error());
  // Starting at 0 makes 1 the first number assigned when no peptide has a stored one. Negative
  // stored numbers do not lower it.
  std::int64_t highest = 0;
  // The highest number has to be known before any is assigned, hence a pass of its own; otherwise
  // an assigned number could equal a stored one met later.
  for (const auto& [id, number] : *members)
    if (number) highest = std::max(highest, static_cast<std::int64_t>(*number));
  std::vector<std::pair<std::int64_t, ManagedObjectID>> numbered;
  numbered.reserve(members->size());
  for (const auto& [id, number] : *members) {
    if (number) {
      numbered.emplace_back(static_cast<std::int64_t>(*number), id);
    } else {
      // The same number goes into the map, for the text, and into the sort key, for the position.
      // Stored 4, none, 2, none gives the two without a number 5 and 6, and the order 2, 4, 5, 6.
      assigned.emplace(id, ++highest);
      numbered.emplace_back(highest, id);
    }
  }
  // Equal stored numbers are kept as they are, and being stable the sort leaves them in ID order.
  std::stable_sort(numbered.begin(), numbered.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<ManagedObjectID> ids;
  ids.reserve(numbered.size());
  for (auto& [number, id] : numbered) ids.push_back(id);
  return ids;
}

// The file of the export beside its destination (error 29 when it cannot be made); a folder at the
// destination cannot be replaced (error 28).
Expected<AtomicFileWriter> createMascotXMLFile(const std::filesystem::path& file) {
  std::expected<AtomicFileWriter, ExportFileFailure> opened = openExportFile(file);
  if (opened) return std::move(*opened);
  // The folder case has a message and code of its own and no underlying error; any other failure
  // passes on the error met on opening.
  if (opened.error().kind == ExportFileFailure::Kind::folderInTheWay)
    return unexpected(mascotExportError(
        MascotXMLExportErrors::fileNotRemovedCode,
        fmt::format("The xml file could not be written because the file \"{}\" exists already and could not be removed.",
                    file.filename().string())));
  return unexpected(mascotExportError(
      MascotXMLExportErrors::fileNotCreatedCode,
      fmt::format("The xml file could not be written because the output file \"{}\" could not be created.",
                  file.filename().string()),
      opened.error().error));
}

// The members among ids that are still there, in the order of ids; on the context's queue.
template <typename Member>
Expected<std::vector<Member*>> fetchMascotChunk(const MascotXMLExportState& state, ManagedObjectContext& context,
                                                std::span<const ManagedObjectID> ids, std::vector<std::string> prefetch) {
  const std::vector<ManagedObjectID> chunk(ids.begin(), ids.end());
  // Asking for the result as well as the IDs leaves out members that have moved to another result
  // since the IDs were listed.
  Expected<Predicate> predicate = Predicate::withFormat("databaseSearchResult == %@ AND SELF IN %@", {*state.resultID, chunk});
  if (!predicate) return unexpected(predicate.error());
  FetchRequest request{.entityName = std::string(Member::entityName), .includesSubentities = false};
  request.predicate = std::move(*predicate);
  // Relationships named here are loaded together with the chunk, which spares a separate load for
  // each object when its element is built.
  request.relationshipKeyPathsForPrefetching = std::move(prefetch);
  Expected<ObjectList> found = context.executeFetchRequest(request);
  if (!found) return unexpected(found.error());
  // The request sets no sort order, so the objects are indexed by ID and then picked in the order
  // of the chunk. Returning them as fetched would lose the score or query order. The pointers
  // belong to the context and are of no use after its reset.
  std::unordered_map<ManagedObjectID, Member*> byID;
  for (ManagedObject* object : *found)
    if (auto* member = dynamic_cast<Member*>(object)) byID.emplace(member->objectID(), member);
  std::vector<Member*> members;
  members.reserve(byID.size());
  for (const ManagedObjectID& id : chunk)
    if (auto member = byID.find(id); member != byID.end()) members.push_back(member->second);
  return members;
}

// Answers nullopt for a peptide that this export gave no number. Hits and queries both use this
// lookup, so a peptide carries the same assigned number in both sections.
std::optional<std::int64_t> mascotAssignedQueryNumber(const MascotXMLExportState& state, const PeptideID& peptide) {
  if (state.assignedQueryNumbers.empty()) return std::nullopt;
  auto assigned = state.assignedQueryNumbers.find(peptide.objectID());
  if (assigned == state.assignedQueryNumbers.end()) return std::nullopt;
  return assigned->second;
}

std::string mascotElementText(const XMLElement& element) {
  XMLWriter writer(mascotElementFormat(2));
  // The element format indents just the lines after the first, so the line feed and tabs before
  // the start tag are written by hand. Two tabs fit an element inside hits or queries, which are
  // themselves inside the root.
  writer.writeRaw("\n\t\t");
  writer.writeElement(element);
  return writer.takeText();
}

// The text of the hits of one chunk of proteins; on the context's queue.
Expected<std::string> mascotHitsChunk(MascotXMLExportState& state, ManagedObjectContext& context,
                                      std::span<const ManagedObjectID> ids) {
  Expected<std::vector<ProteinID*>> proteins =
      fetchMascotChunk<ProteinID>(state, context, ids, {std::string(ProteinID::Keys::peptideID)});
  if (!proteins) return unexpected(proteins.error());
  std::string text;
  for (const ProteinID* protein : *proteins) {
    // The hit number comes from the shared state rather than from the position in the chunk, so
    // numbering goes on from one chunk to the next. The callback supplies assigned query numbers
    // for the peptides listed in the hit.
    text += mascotElementText(protein->mascotXMLElementWithCount(
        static_cast<std::uint64_t>(state.nextHitNumber),
        [&](const PeptideID& peptide) { return mascotAssignedQueryNumber(state, peptide); }));
    if (++state.nextHitNumber % mascotProgressStep == 0)
      state.progress(ProgressUpdaterValues{.incrementBy = static_cast<double>(mascotProgressStep),
                                           .incrementCounter1By = mascotProgressStep,
                                           .info = "%li Protein Identifications exported"});
  }
  return text;
}

// The text of the queries of one chunk of peptide identifications; on the context's queue.
Expected<std::string> mascotQueriesChunk(MascotXMLExportState& state, ManagedObjectContext& context,
                                         std::span<const ManagedObjectID> ids) {
  Expected<std::vector<PeptideID*>> peptides =
      fetchMascotChunk<PeptideID>(state, context, ids, {});
  if (!peptides) return unexpected(peptides.error());
  std::string text;
  // Counts within this chunk alone: a full chunk of 200 reports at 30, 60 and so on up to 180, and
  // the next chunk starts again from zero.
  std::int64_t written = 0;
  for (const PeptideID* peptide : *peptides) {
    text += mascotElementText(peptide->mascotQueryXMLElement(mascotAssignedQueryNumber(state, *peptide)));
    if (++written % mascotProgressStep == 0)
      state.progress(ProgressUpdaterValues{.incrementBy = static_cast<double>(mascotProgressStep),
                                           .incrementCounter1By = mascotProgressStep,
                                           .info = "%li query data sets exported"});
  }
  return text;
}

// Walks ids in chunks, each built on the context and handed to the writer; a chunk that fails is
// kept among the chunk errors.
template <typename ChunkBuilder>
void writeMascotChunks(MascotXMLExportState& state, ManagedObjectContext& context,
                       std::span<const ManagedObjectID> ids, ChunkBuilder build) {
  // A chunk size of 0 would never advance the loop, so at least one ID is taken each time.
  const std::size_t chunkSize = std::max<std::size_t>(1, state.options.chunkSize);
  // Once the writer has failed nothing more can reach the file, so the walk ends early; the
  // failure itself comes out when the finishing step closes the writer.
  for (std::size_t location = 0; location < ids.size() && !state.writer->hasFailed(); location += chunkSize) {
    // The last chunk is cut to what is left: 450 IDs in chunks of 200 give 200, 200 and 50.
    const std::span<const ManagedObjectID> chunk = ids.subspan(location, std::min(chunkSize, ids.size() - location));
    // A placeholder that stands until the block assigns its result. The block may capture local
    // variables by reference because the call waits for it.
    Expected<std::string> text = unexpected(Error::internal("the chunk was not built"));
    Expected<void> ran = context.performAndWait([&] {
      text = build(state, context, chunk);
      // Comes after the build, since it drops the objects the chunk loaded. The text is a plain
      // string and outlives them; without the reset, memory would grow with the size of the
      // result.
      context.reset();
    });
    if (!ran) text = unexpected(ran.error());
    // A failed chunk does not stop the walk, so the later error message can count all the parts
    // that failed.
    if (!text) state.chunkErrors.push_back(text.error());
    else ignoreResult(state.writer->write(std::move(*text)), keptWriteFailure);
  }
}

// Reports no failure itself: chunk errors stay in the state and write errors in the writer, for
// the finishing step to find.
void runMascotXMLWorker(MascotXMLExportState& state) {
  // A child context with a queue of its own, so the objects built here are separate from those of
  // the parent context.
  ManagedObjectContext context(ManagedObjectContext::ConcurrencyType::privateQueue);
  context.setMergePolicy(MergePolicy::mergeByPropertyObjectTrump);
  context.setParentContext(state.parentContext);
  state.progress(ProgressUpdaterValues{.message = "Writing hits data",
                                       .maximumIndicatorValue = static_cast<double>(state.proteins.size())});
  writeMascotChunks(state, context, state.proteins, mascotHitsChunk);
  // Closes the hits element that the head left open. It is written even if chunks failed, because
  // the finishing step then discards the whole file.
  ignoreResult(state.writer->write("\n\t</hits>\n\t<queries>"), keptWriteFailure);
  state.progress(ProgressUpdaterValues{.message = "Writing queries data",
                                       .maximumIndicatorValue = static_cast<double>(state.peptides.size())});
  writeMascotChunks(state, context, state.peptides, mascotQueriesChunk);
  ignoreResult(state.writer->write("\n\t</queries>"), keptWriteFailure);
}

// Ends an export that did not finish: the partial file goes, what the destination held stays, and
// the completion reports the failure.
void abandonMascotXMLExport(MascotXMLExportState& state, const Error& error) {
  // This check protects a finished file: the finishing operation's completion block also gets here
  // after a success, and must not discard the writer then.
  if (state.completed.load()) return;
  // Discarding comes first, so that the partial file is dealt with before the completion hears of
  // the failure. The writer must exist by now.
  state.writer->discard();
  state.complete(false, error, 0, 0);
}

Error mascotWriteFailure(const MascotXMLExportState& state, const Error& reason) {
  return mascotExportError(MascotXMLExportErrors::fileNotCreatedCode,
                           fmt::format("The xml file could not be written because writing the output file \"{}\" failed.",
                                       state.file.filename().string()),
                           reason);
}

void finishMascotXMLExport(MascotXMLExportState& state) {
  // Looked at before the tail is written and the writer closed, so that a document lacking parts
  // is abandoned instead of being completed.
  if (!state.chunkErrors.empty()) {
    std::optional<Error> summary = customErrorFromErrorsCodeErrorMessage(
        state.chunkErrors, MascotXMLExportErrors::fileNotCreatedCode,
        fmt::format("The xml file could not be written because {} parts of the search result could not be read.",
                    state.chunkErrors.size()));
    return abandonMascotXMLExport(state, *summary);
  }
  ignoreResult(state.writer->write("\t" + state.tail), keptWriteFailure);
  // The first failure of any earlier write, from the head to the tail, shows up here, so success
  // may be reported only after this call.
  if (Expected<void> closed = state.writer->close(); !closed)
    return abandonMascotXMLExport(state, mascotWriteFailure(state, closed.error()));
  // The next number is one too high as a count: after three hits it is 4, and 3 is reported. The
  // peptide count is that of the IDs listed at the start.
  state.complete(true, std::nullopt, state.nextHitNumber - 1, static_cast<std::int64_t>(state.peptides.size()));
}

}  // namespace

// Holds just the header; the export adds the hits element itself before it serialises the root.
XMLElement mascotXMLRootElement(const DatabaseSearchResult& result) {
  XMLElement root("mascot_search_results");
  root.setAttribute("xmlns:xsi", std::string(mascotXMLSchemaInstanceNamespace));
  root.setAttribute("xmlns", std::string(mascotSearchResultsNamespace));
  // The attribute is a pair, the namespace and then the place of its schema, so the namespace is
  // filled in twice.
  root.setAttribute("xsi:schemaLocation", fmt::format("{0} {0}/mascot_search_results_2.xsd", mascotSearchResultsNamespace));
  root.setAttribute("majorVersion", "2");
  root.setAttribute("minorVersion", "0");
  XMLElement header("header");
  // A result without a URL still gets a URI element, with empty text.
  header.addChild(XMLElement("URI", result.resultURLString().value_or("")));
  header.addChild(XMLElement("FORMAT", "Mascot generic"));
  header.addChild(XMLElement("SEARCH", "MIS"));
  header.addChild(XMLElement("NumQueries", std::to_string(result.peptideID().size())));
  root.addChild(std::move(header));
  return root;
}

void saveAsMascotXMLToFileWithProgressUpdaterAndCompletionBlock(const ProcessServices& services,
                                                                DatabaseSearchResult& result,
                                                                const std::filesystem::path& file,
                                                                ProgressUpdater progressUpdater,
                                                                MascotXMLExportCompletion completion,
                                                                MascotXMLExportOptions options) {
  if (file.empty()) return;
  // Shared ownership is needed because this function returns while the queued operations still
  // work on the state.
  auto state = std::make_shared<MascotXMLExportState>(services);
  state->file = file;
  state->progressUpdater = std::move(progressUpdater);
  state->completion = std::move(completion);
  state->options = options;
  state->parentContext = result.managedObjectContext();
  state->resultID = result.objectID();

  // Reports through complete() directly, as does the failure to create the file below: there is no
  // writer yet, and abandoning the export would use it.
  if (state->parentContext == nullptr) {
    state->complete(false, Error::internal("The Mascot xml export needs a result of the program's store."), 0, 0);
    return;
  }
  XMLElement root = mascotXMLRootElement(result);
  Expected<AtomicFileWriter> created = createMascotXMLFile(file);
  if (!created) {
    state->complete(false, created.error(), 0, 0);
    return;
  }
  // From here on failures go through abandonMascotXMLExport, which discards the file just opened.
  state->writer = std::make_unique<SerialFileWriter>(std::move(*created), file, options.writerByteCapacity);
  // Just IDs are collected here, on the calling thread. The objects are fetched later in the
  // worker's own context.
  Expected<std::vector<ManagedObjectID>> proteins = mascotProteinIDs(*state->parentContext, *state->resultID);
  Expected<std::vector<ManagedObjectID>> peptides =
      mascotPeptideIDs(*state->parentContext, *state->resultID, state->assignedQueryNumbers);
  if (!proteins || !peptides) return abandonMascotXMLExport(*state, !proteins ? proteins.error() : peptides.error());
  state->proteins = std::move(*proteins);
  state->peptides = std::move(*peptides);

  // An empty placeholder that marks where the streamed hits and queries go.
  root.addChild(XMLElement("hits"));
  XMLWriter writer(mascotElementFormat(0));
  writer.writeDeclaration(true);
  writer.writeElement(root);
  const std::string document = writer.takeText();
  // Text ending in "<hits></hits>" and the root's end tag is cut after "<hits>": that part is the
  // head, "</hits>" is dropped, and the rest is the tail. The header cannot hold a false match,
  // since "<" is escaped in XML text.
  const std::size_t split = document.find("</hits>");
  state->tail = document.substr(split + std::string_view("</hits>").size());
  ignoreResult(state->writer->write(document.substr(0, split)), keptWriteFailure);

  // Done after the preparation has succeeded and before anything is queued. The flag on the next
  // line makes complete() undo it, also when queuing fails.
  services.delegate().disableSuddenAndAutomaticTermination(mascotExportBeganReason);
  state->terminationDisabled = true;
  auto worker = std::make_shared<BlockOperation>([state] { runMascotXMLWorker(*state); });
  auto finishing = std::make_shared<BlockOperation>([state] { finishMascotXMLExport(*state); });
  // Runs also when the finishing step does not (it was cancelled): the completion still comes, once.
  finishing->setCompletionBlock([state] {
    // After a normal finish the export is already marked completed and this call does nothing.
    abandonMascotXMLExport(*state, Error::cancelled("The Mascot xml export was ended before it finished."));
  });
  // The dependency is set before either operation is queued; otherwise the finishing step could
  // run and close the file ahead of the worker.
  Expected<void> queued = finishing->addDependency(worker);
  // The finishing step is queued first, so that if the main queue refuses it the worker has not
  // started and the file can be abandoned right here.
  if (queued) queued = MainQueue::shared().addOperation(finishing);
  if (!queued) return abandonMascotXMLExport(*state, queued.error());
  if (Expected<void> added = services.defaultQueue().addOperation(worker); !added) {
    state->chunkErrors.push_back(added.error());
    finishing->cancel();
  }
}

}  // namespace tessivane
