// XMLImporter - reads one ruvXML document into a store context by one streamed parse.
#include "exchange/XMLImporter.h"
#include "exchange/LogCategory.h"
#include "platform/io/FileDescriptor.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <exception>
#include <system_error>
#include <typeinfo>
#include <utility>

#include <fmt/core.h>

#include "foundations/ProcessServices.h"
#include "platform/core/FreedMemory.h"
#include "platform/core/Log.h"
#include "platform/core/ResultIntent.h"
#include "platform/progress/ProgressManager.h"
#include "platform/store/ManagedObjectContext.h"
#include "platform/store/ManagedObjectID.h"
#include "platform/store/EntityDescription.h"
#include "platform/store/ManagedObject.h"
#include "platform/store/ManagedObjectModel.h"
#include "platform/store/PersistentStoreCoordinator.h"
#include "platform/xml/XMLAttributes.h"
#include "platform/xml/XMLParser.h"
#include "platform/ops/Operation.h"
#include "stored/Chromatogram.h"
#include "stored/DataLibraryChanged.h"
#include "exchange/AcquiredSpectrumFileBatch.h"
#include "exchange/AttributeRestorer.h"
#include "exchange/ChromatogramRuvXMLReader.h"
#include "exchange/ExchangeRegistry.h"
#include "exchange/RangedInputStream.h"
#include "exchange/RuvXMLEntityReader.h"
#include "exchange/SpectrumElementSpan.h"
#include "exchange/XMLImporterError.h"

namespace tessivane {
namespace {

// Parses ruvXML in one of two ways: parse() streams a whole document and creates its top-level
// object, while importSpectrumRange() reads a byte range window by window and adds the spectra to
// a run already stored. Both prepare the context first and then do their store work on its queue.
// A stack of handlers decides who receives the parser's events: the importer lies at the bottom,
// and readers are pushed and popped above it as elements open and close. While a parse runs, this
// thread-local pointer lets code on the same thread find the importer.
thread_local XMLImporter* currentXMLImporter = nullptr;

// 1 MiB, used both for the buffer of file reads and for the parser's chunks.
constexpr std::size_t xmlImporterReadBytes = std::size_t{1} << 20;

}  // namespace

// Makes an importer the calling thread's for the guard's scope.
class XMLImporter::ThreadSlot {
public:
  // The former importer is remembered rather than assumed null, so a parse started inside another
  // on the same thread gives the outer one its place back.
  explicit ThreadSlot(XMLImporter& importer) : previous_(std::exchange(currentXMLImporter, &importer)) {}
  ~ThreadSlot() { currentXMLImporter = previous_; }
  // A copy would put the former importer back a second time, possibly in the middle of another
  // parse.
  ThreadSlot(const ThreadSlot&) = delete;
  ThreadSlot& operator=(const ThreadSlot&) = delete;

private:
  XMLImporter* previous_;
};

// Each elementName serves twice: it is matched against the XML element and is also the entity name
// used for the insert. Names are compared whole, so "Spectrum" before or after "SpectrumSingle"
// makes no difference. The table is built on first use and shared by all importers that take the
// default.
const std::vector<XMLImporter::TopLevelEntity>& XMLImporter::standardEntityTable() {
  static const std::vector<TopLevelEntity> table{
      {"IonGroup", "Importing an Ion Group"},
      {"NormIonGroup", "Importing a Norm-Ion Group"},
      {"SpectrumSingle", "Importing a Spectrum"},
      {"Spectrum", "Importing a Spectrum"},
      {"ChromatogramSpectrum", "Importing a Chromatogram-Spectrum"},
      {"FragmentSpectrum", "Importing a Fragment-Spectrum"},
      {"ProteinGroup", "Importing a Protein Group"},
      {"MolecularMarkerGroup", "Importing a Molecular Marker Group"},
      {"MarkerFragmentGroup", "Importing a Marker Fragment Group"},
      {"MolecularReferenceGroup", "Importing a Molecular Reference Group"},
      {"DatabaseSearchResult", "Importing a Database Search Result"},
      {"DatabaseSearchJoin", "Importing a Database Search Group"},
      {"Chromatogram", "Importing a Chromatogram"},
      {"PrecursorListGroup", "Importing a Precursor List Group"},
  };
  return table;
}

XMLImporter::XMLImporter(std::optional<std::filesystem::path> documentURL, ManagedObjectContext& context)
    : XMLImporter(std::move(documentURL), context, standardEntityTable(), Limits{}) {}

XMLImporter::XMLImporter(std::optional<std::filesystem::path> documentURL, ManagedObjectContext& context,
                         std::vector<TopLevelEntity> entityTable, Limits limits)
    : documentURL_(std::move(documentURL)), context_(context), entityTable_(std::move(entityTable)), limits_(limits) {}

XMLImporter::~XMLImporter() = default;

// Null on a thread where no parse is running.
XMLImporter* XMLImporter::current() { return currentXMLImporter; }

// Blocks the caller until the parse on the context's queue is done. ran tells whether the block
// could run, result what the parse itself gave.
Expected<void> XMLImporter::parse() {
  Expected<void> result;
  Expected<void> ran = context_.performAndWait([&] { result = parseOnContextQueue(); });
  if (!ran) return unexpected(makeXMLImporterError(XMLImporterError::parserError, ran.error()));
  return result;
}

// The flag is good for one failure: asking clears it. Callers therefore test for a failure first
// and ask second, so that a success does not use it up.
bool XMLImporter::dropsFailure() { return std::exchange(ignoreNextError_, false); }

// Has three outcomes: true to go on, false to stop without an error because the failure was
// dropped, or an error. Runs on the context's queue, before the file is opened.
Expected<bool> XMLImporter::prepareParseOnContextQueue() {
  if (!documentURL_) {
    if (dropsFailure()) return false;
    return unexpected(makeXMLImporterError(XMLImporterError::xmlFileNotReadable));
  }
  // Changes already pending are saved first, so that a later rollback or reset of the context
  // discards only what this import made. If the failure is dropped, preparation goes on.
  if (Expected<void> saved = context_.save(); !saved && !dropsFailure())
    return unexpected(makeXMLImporterError(XMLImporterError::managedObjectContextCannotSave, saved.error()));
  const std::filesystem::path& path = *documentURL_;
  // The overload with an error code does not throw; the caller's try block begins only after this
  // method.
  std::error_code statusError;
  const std::filesystem::file_status status = std::filesystem::status(path, statusError);
  // Dropping this failure does not let a missing file through, since its status is not that of a
  // regular file and the next check refuses it.
  if ((statusError || !std::filesystem::exists(status)) && !dropsFailure())
    return unexpected(makeXMLImporterError(XMLImporterError::xmlFileNotReadable,
                                           Error::notFound(fmt::format("\"{}\" does not exist", path.string()))));
  // Whatever the flag says: a folder, a device or a pipe is no document (and a pipe may never end).
  if (!std::filesystem::is_regular_file(status))
    return unexpected(makeXMLImporterError(XMLImporterError::xmlFileNotReadable,
                                           Error::invalidArgument(fmt::format("\"{}\" is not a file", path.string()))));
  return true;
}

Expected<void> XMLImporter::parseOnContextQueue() {
  Expected<bool> prepared = prepareParseOnContextQueue();
  if (!prepared) return unexpected(prepared.error());
  if (!*prepared) return {};
  const std::filesystem::path& path = *documentURL_;
  // The slot is released on each way out, also when an exception unwinds through readDocument().
  ThreadSlot slot(*this);
  try {
    return readDocument(path);
  } catch (const std::exception& exception) {
    // A failure deep in a reader (out of memory, most likely) ends this document, not the program.
    return unexpected(makeXMLImporterError(XMLImporterError::parserError,
                                           Error::internal(fmt::format("{}: {}", path.string(), exception.what()))));
  }
}

Expected<void> XMLImporter::readDocument(const std::filesystem::path& path) {
  // O_NONBLOCK: a file replaced by a pipe since the check above must not hang the open.
  FileDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  struct stat opened {};
  // The type is checked again on the open descriptor, because the path may have come to name
  // something else since the preparation.
  if (file.get() < 0 || ::fstat(file.get(), &opened) != 0 || !S_ISREG(opened.st_mode)) {
    if (dropsFailure()) return {};
    return unexpected(makeXMLImporterError(
        XMLImporterError::xmlFileNotReadable,
        Error::io(fmt::format("\"{}\" cannot be opened: {}", path.string(), std::strerror(errno)))));
  }
  XMLParser parser(*this, {.maxDepth = limits_.maxDepth, .maxPendingBytes = limits_.maxMarkupBytes,
                           .readChunkBytes = xmlImporterReadBytes});
  // The importer is the bottom entry and owns nothing, so popping the last reader hands the parser
  // back to the importer itself.
  delegateStack_.push({this, nullptr});
  std::vector<char> buffer(xmlImporterReadBytes);
  Expected<void> parsed;
  std::uint64_t bytesRead = 0;
  bool reserved = false;
  for (;;) {
    const ssize_t count = ::read(file.get(), buffer.data(), buffer.size());
    // A read interrupted by a signal has delivered nothing and is simply repeated.
    if (count < 0 && errno == EINTR) continue;
    if (count < 0) {
      parsed = unexpected(Error::io(fmt::format("reading failed: {}", std::strerror(errno))));
      break;
    }
    // A count of 0 is the end of the file: finish() then lets the parser judge whether the
    // document is complete, and the loop ends whatever it answers.
    parsed = count == 0 ? parser.finish() : parser.parseChunk(std::string_view(buffer.data(), static_cast<std::size_t>(count)));
    if (!parsed || count == 0) break;
    bytesRead += static_cast<std::uint64_t>(count);
    // Asked after each read until it answers true, so the reservation is made at most once per
    // document.
    if (!reserved) reserved = reserveForDocument(bytesRead, static_cast<std::uint64_t>(opened.st_size));
  }
  // Readers left on the stack by an aborted parse are destroyed here, when none of them can still
  // be on the call stack.
  delegateStack_.items.clear();
  poppedReader_.reset();
  if (!parsed) {
    if (dropsFailure()) return {};
    return unexpected(makeXMLImporterError(XMLImporterError::parserError, parsed.error().withContext(path.string())));
  }
  return endDocument();
}

// The objects of a document are much alike from its start to its end: as many as its first
// sixteenth held, for every sixteenth more. Until then, the memory of the objects to come is
// prepared ahead all the same.
bool XMLImporter::reserveForDocument(std::uint64_t bytesRead, std::uint64_t documentBytes) {
  constexpr std::uint64_t judgedPart = 16;
  // Also covers small files: one read whole by the first call needs no reservation. bytesRead is
  // above 0 here, so the division below is valid.
  if (bytesRead * 2 >= documentBytes) return true;  // the most of it is read: nothing to prepare for
  // With a document of 160 MiB read in full 1 MiB pieces, the first nine calls end here and the
  // tenth, at 10 MiB, goes on to the estimate.
  if (bytesRead * judgedPart < documentBytes) {     // too early to tell how many
    context_.prepareMemoryForInsertedObjects();
    return false;
  }
  const std::uint64_t inserted = context_.insertedObjects().size();
  // Objects so far times bytes left, divided by bytes read: 5,000 objects after 10 of 160 MiB give
  // 5,000 * 150 / 10 = 75,000 more.
  context_.reserveForInsertedObjects(static_cast<std::size_t>(inserted * (documentBytes - bytesRead) / bytesRead));
  return true;
}

// The check comes before the save, so a refused run is not passed on to the parent contexts. The
// library is told of the change and the names are recorded only after the whole chain is saved.
Expected<void> XMLImporter::endDocument() {
  if (Expected<void> whole = checkRootObjectIsWhole(); !whole) return whole;
  if (Expected<void> saved = saveContextChain(); !saved) {
    logError(exchangeLogCategory, "Error: Store could not be saved after xml-import.");
    if (dropsFailure()) return {};
    return unexpected(makeXMLImporterError(XMLImporterError::managedObjectContextCannotSave, saved.error()));
  }
  // A document in which no element matched the table ends as a success, with nothing announced.
  if (rootObject_ == nullptr) return {};
  enqueueDataLibraryChangedWhenIdle(ProcessServices::dataLibraryOf(&context_), {rootObject_->objectID()});
  rootObjectImported();
  return {};
}

void XMLImporter::rootObjectImported() {
  if (rootObject_ == nullptr) return;
  importedEntityName_ = rootObject_->entity().name();
  // Both relationships have to be empty; a run with fragment spectra alone does not count as one
  // without spectra.
  if (const auto* run = dynamic_cast<const Chromatogram*>(rootObject_);
      run != nullptr && run->spectrum().empty() && run->fragmentSpectrum().empty())
    importedRunWithoutSpectra_ = true;
  const RuvXMLEntityReading* reading = readingOf(rootObject_->entity());
  if (reading != nullptr && reading->displayName) {
    std::string name = reading->displayName(*rootObject_);
    // An empty display name is left unset, so that callers can fall back on importedEntityName_.
    if (!name.empty()) importedObjectName_ = std::move(name);
  }
  if (progressManager_ != nullptr) progressManager_->incrementProgressbarBy(1.0);
}

// A bare run row, without name, data folder or spectra, has nothing any display or reader could
// show: it is refused rather than stored as a run.
Expected<void> XMLImporter::checkRootObjectIsWhole() const {
  // The cast gives null both for an object of another kind and for no object at all; either passes
  // the check.
  const auto* run = dynamic_cast<const Chromatogram*>(rootObject_);
  if (run == nullptr) return {};
  auto holds = [](const std::optional<std::string>& text) { return text && !text->empty(); };
  // Any one of the four is enough: a run with a name but no spectra is accepted here and marked
  // later by rootObjectImported().
  if (holds(run->dataFolderRelativePath()) || holds(run->chromatogramName()) || !run->spectrum().empty() ||
      !run->fragmentSpectrum().empty())
    return {};
  return unexpected(makeXMLImporterError(
      XMLImporterError::parserError,
      Error::malformedInput(fmt::format("{}: the chromatogram has neither a name, a data folder nor spectra",
                                        documentURL_ ? documentURL_->string() : std::string("the document")))));
}

// The context first (on its queue, where the parse runs), then each ancestor on its own queue.
Expected<void> XMLImporter::saveContextChain() {
  if (Expected<void> saved = context_.save(); !saved) return saved;
  // Goes from child to parent, because each save hands the changes one level up; an ancestor saved
  // too early would miss them. The first failure ends the walk and leaves the contexts above
  // unsaved.
  for (ManagedObjectContext* ancestor = context_.parentContext(); ancestor != nullptr;
       ancestor = ancestor->parentContext()) {
    Expected<void> saved;
    Expected<void> ran = ancestor->performAndWait([&] { saved = ancestor->save(); });
    if (!ran) return ran;
    if (!saved) return saved;
  }
  return {};
}

// Receives only elements met while no reader is on top of the stack. One that is not in the table,
// such as an enclosing root element, is passed over and its children are looked up in turn.
void XMLImporter::startElement(XMLParser& parser, std::string_view name, const XMLAttributes& attributes) {
  ProgressManager* progress = progressManager_;
  for (const TopLevelEntity& entry : entityTable_) {
    if (entry.elementName != name) continue;
    Expected<ManagedObject*> object = context_.insertNewObjectForEntityForName(entry.elementName);
    if (!object) {
      // The abort makes the parser's call in readDocument() fail, and the error given here comes
      // out as the cause of a parserError.
      parser.abortParsing(object.error().withContext(fmt::format("the element \"{}\"", name)));
      return;
    }
    rootObject_ = *object;
    if (progress != nullptr) progress->setInfoText(entry.infoText);
    // Attributes are set before a reader takes over, so the reader starts with an object that
    // already has them.
    restoreAttributesFromXML(*rootObject_, attributes);
    ignoreResult(handParserTo(parser, *rootObject_, false), "without a reader the importer reads on");
    return;
  }
}

void XMLImporter::appendToValueString(XMLParser& parser, std::string_view text) {
  // The limit holds for the text gathered so far plus the new piece: with a limit of 10 bytes, 8
  // held and 2 more pass, 3 more abort. Checking first keeps the string from growing past the
  // limit.
  if (valueString_.size() + text.size() > limits_.maxValueBytes) {
    parser.abortParsing(Error::limitExceeded(fmt::format("an attribute text is longer than {} bytes", limits_.maxValueBytes)));
    return;
  }
  valueString_.append(text);
}

void XMLImporter::pushDelegate(XMLParser& parser, std::unique_ptr<XMLParserHandler> reader) {
  // The address is taken before the move, which leaves reader empty.
  XMLParserHandler* handler = reader.get();
  delegateStack_.push({handler, std::move(reader)});
  parser.setHandler(*handler);
}

// Often called by the very reader being popped, from within its own handler method. It is
// therefore not destroyed here but parked in poppedReader_ until the next pop or the end of the
// parse.
void XMLImporter::popDelegate(XMLParser& parser) {
  std::optional<DelegateEntry> top = delegateStack_.pop();
  if (top) {
    // The reader popped before has returned by now: a generic one is kept for the next object.
    if (poppedReader_ != nullptr) {
      const XMLParserHandler& popped = *poppedReader_;
      // The exact type is compared because a derived reader must not be reused as a generic one;
      // such a reader is destroyed by the assignment below.
      if (typeid(popped) == typeid(RuvXMLEntityReader))
        spareReaders_.emplace_back(static_cast<RuvXMLEntityReader*>(poppedReader_.release()));
    }
    poppedReader_ = std::move(top->owned);
  }
  // Control goes back to the entry below, which is the importer once the last reader is gone.
  if (!delegateStack_.items.empty()) parser.setHandler(*delegateStack_.items.back().handler);
}

void XMLImporter::restoreAttributesFromXML(ManagedObject& object, const XMLAttributes& attributes) {
  if (attributes.empty()) return;
  // The list is a member, cleared and filled again, so that its memory serves for one element
  // after another.
  attributeTexts_.clear();
  for (XMLAttribute attribute : attributes) attributeTexts_.push_back({attribute.name, attribute.value});
  attributeRestorer_.restore(object, attributeTexts_);
}

void XMLImporter::restoreAttributeFromText(ManagedObject& object, std::string_view name, std::string_view text) {
  const AttributeText entry{name, text};
  // The span covers one local entry and is valid only during this call.
  attributeRestorer_.restore(object, std::span(&entry, 1));
}

Expected<ManagedObject*> XMLImporter::insertLinkedChild(ManagedObject& container, const RuvXMLChildElement& child) {
  ManagedObjectContext& context = *container.managedObjectContext();
  // The remembered kinds belong to the model of context_; a container living in another context
  // takes the slower way by entity name.
  const ChildKind* kind = &context == &context_ ? childKindOf(child) : nullptr;
  Expected<ManagedObject*> made =
      kind != nullptr ? context.insertNewObjectForEntity(*kind->entity) : context.insertNewObjectForEntityForName(child.entityName);
  if (!made) return made;
  Expected<void> linked;
  // When the link is a plain to-one relationship, it is set directly from the child's side with
  // the relationship already looked up. Otherwise the link function of the description does it;
  // without one the child stays unlinked and is still a success.
  if (kind != nullptr && kind->toOne != nullptr)
    linked = (*made)->setValueForRelationship(*kind->toOne, PropertyValue(&container));
  else if (child.link)
    linked = child.link(container, **made);
  if (!linked) return unexpected(linked.error());
  return made;
}

// Null when the entity is not in the context's model (the insert by name then says so).
const XMLImporter::ChildKind* XMLImporter::childKindOf(const RuvXMLChildElement& child) {
  // Descriptions are told apart by address, so each RuvXMLChildElement has to stay in place while
  // the importer is in use.
  for (const ChildKind& kind : childKinds_)
    if (kind.element == &child) return &kind;
  const PersistentStoreCoordinator* coordinator = context_.persistentStoreCoordinator();
  const EntityDescription* entity = coordinator != nullptr ? coordinator->managedObjectModel().entity(child.entityName) : nullptr;
  if (entity == nullptr) return nullptr;
  // target() answers null unless the link holds exactly a ChildToOneLink; then toOne stays null
  // and insertLinkedChild() calls the link function instead.
  const ChildToOneLink* toOneLink = child.link.target<ChildToOneLink>();
  return &childKinds_.emplace_back(
      ChildKind{&child, entity, toOneLink != nullptr ? entity->relationship(toOneLink->key) : nullptr});
}

const RuvXMLEntityReading* XMLImporter::readingOf(const EntityDescription& entity) {
  for (const auto& [known, reading] : readings_)
    if (known == &entity) return reading;
  const RuvXMLEntityReading* reading = ruvXMLReadingOf(ExchangeRegistry::of(&context_), entity);
  // A null reading is remembered too, so the registry is asked once per entity even when it has
  // nothing for it.
  readings_.emplace_back(&entity, reading);
  return reading;
}

// Takes a reader that popDelegate() set aside, if there is one, and points it at the new object;
// this saves an allocation for each element of a large document.
std::unique_ptr<RuvXMLEntityReader> XMLImporter::genericReader(ManagedObject& object, const RuvXMLEntityReading& reading) {
  if (spareReaders_.empty()) return std::make_unique<RuvXMLEntityReader>(*this, object, reading);
  std::unique_ptr<RuvXMLEntityReader> reader = std::move(spareReaders_.back());
  spareReaders_.pop_back();
  reader->restart(object, reading);
  return reader;
}

bool XMLImporter::handParserTo(XMLParser& parser, ManagedObject& object, bool alwaysRead) {
  std::unique_ptr<RuvXMLEntityReader> reader = makeRuvXMLEntityReader(*this, object, alwaysRead);
  // Without a reader the stack and the parser's handler stay as they were, and the caller decides
  // what that means.
  if (reader == nullptr) return false;
  pushDelegate(parser, std::move(reader));
  return true;
}

std::optional<TagOffsets> XMLImporter::firstTagOffsets(std::string_view tag, std::string_view orTag, std::uint64_t from,
                                                       std::uint64_t to) const {
  // No document gives the same answer as a tag that is not found.
  if (!documentURL_) return std::nullopt;
  return TagOffsetSearch(*documentURL_, spectrumRangeSizes_.readBytes).first(tag, orTag, from, to);
}

std::optional<TagOffsets> XMLImporter::lastTagOffsets(std::string_view tag, std::string_view orTag, std::uint64_t from,
                                                      std::uint64_t to) const {
  if (!documentURL_) return std::nullopt;
  return TagOffsetSearch(*documentURL_, spectrumRangeSizes_.readBytes).last(tag, orTag, from, to);
}

// Reads the range in windows cut at element borders; each is parsed, saved and then cleared from
// the context, so memory depends on the window and not on the range. The store work goes through
// performAndWait() window by window, while the search for borders runs on the calling thread.
// Windows saved before a failure or a cancel stay saved.
Expected<void> XMLImporter::importSpectrumRange(std::uint64_t from, std::uint64_t to, const ManagedObjectID& chromatogramID,
                                                Operation& operation) {
  importOperation_ = &operation;
  Expected<bool> prepared = false;
  if (Expected<void> ran = context_.performAndWait([&] { prepared = prepareParseOnContextQueue(); }); !ran)
    return unexpected(makeXMLImporterError(XMLImporterError::parserError, ran.error()));
  if (!prepared) return unexpected(prepared.error());
  if (!*prepared) return {};
  // Set only after the preparation succeeded; each way out of the loop passes the line that clears
  // it.
  readsSpectrumRange_ = true;
  std::uint64_t windowEnd = from;
  std::uint64_t elementStart = from;
  SpectrumElementSpan span(*this, from);
  Expected<void> result;
  while (windowEnd < to) {
    // Grows from the last end, never past to, and by at least one byte so that the loop ends even
    // with a window size of 0. With 100 bytes and a range of 0 to 250, a window without a whole
    // element is widened to 200, then to 250.
    windowEnd = std::min(windowEnd + std::max<std::uint64_t>(spectrumRangeSizes_.windowBytes, 1), to);
    const std::optional<TagOffsets> found = span.within(windowEnd);
    if (!found) continue;  // no whole element yet: the next window is larger
    elementStart = found->begin;
    // The window shrinks to the end of the last whole element; an element cut by the border is
    // read with the next window.
    windowEnd = found->end;
    Expected<void> parsed;
    Expected<void> ran = context_.performAndWait([&] {
      // Set for each window, inside the block, because the slot belongs to the thread that runs
      // the block.
      ThreadSlot slot(*this);
      try {
        parsed = parseSpectrumWindow(elementStart, windowEnd, chromatogramID);
      } catch (const std::exception& exception) {
        parsed = unexpected(makeXMLImporterError(XMLImporterError::parserError, Error::internal(exception.what())));
      }
      // The window's objects leave memory; a window that failed leaves nothing behind.
      context_.reset();
    });
    if (!ran) parsed = unexpected(makeXMLImporterError(XMLImporterError::parserError, ran.error()));
    // A dropped failure gives up this window alone, and the loop goes on behind it.
    if (!parsed && !dropsFailure()) {
      result = parsed;
      break;
    }
    // A cancel is no error: result stays a success, and the caller learns of it from the
    // operation.
    if (operation.isCancelled()) break;
    elementStart = windowEnd;
    span.restartAt(windowEnd);
  }
  readsSpectrumRange_ = false;
  // Once for the range, not after each window: the next window of the range reuses what this
  // thread's last one freed, and a trim each time would give the pages back only to fault them in
  // again, stopping every other thread for the address space's flushes.
  returnFreedMemoryToSystem();
  return result;
}

Expected<void> XMLImporter::parseSpectrumWindow(std::uint64_t from, std::uint64_t to, const ManagedObjectID& chromatogramID) {
  const std::filesystem::path& path = *documentURL_;
  std::unique_ptr<RangedInputStream> stream = RangedInputStream::make(path, RangedInputStream::ByteRange{from, to});
  if (stream == nullptr)
    return unexpected(makeXMLImporterError(XMLImporterError::xmlFileNotReadable,
                                           Error::io(fmt::format("\"{}\" cannot be read", path.string()))));
  // A window is a row of sibling elements without a common root, which is not well-formed XML; the
  // added tags supply the root.
  stream->setPrefix("<ruvXML>");
  stream->setSuffix("</ruvXML>");
  stream->setProgressManager(progressManager_);
  // Looked up again for each window, since the reset after the previous one removed the run from
  // the context.
  Expected<ManagedObject*> found = context_.existingObjectWithID(chromatogramID);
  auto* chromatogram = found ? dynamic_cast<Chromatogram*>(*found) : nullptr;
  if (chromatogram == nullptr)
    return unexpected(makeXMLImporterError(XMLImporterError::chromatogramNotFound,
                                           found ? std::optional<Error>() : std::optional<Error>(found.error())));
  XMLParser parser(*this, {.maxDepth = limits_.maxDepth, .maxPendingBytes = limits_.maxMarkupBytes,
                           .readChunkBytes = xmlImporterReadBytes});
  delegateStack_.push({this, nullptr});
  // The run's reader is on top from the start, so the spectra are read as parts of this run and do
  // not reach startElement(), which would insert them as objects of their own.
  pushDelegate(parser, makeRuvXMLEntityReader(*this, *chromatogram, true));
  Expected<void> parsed = stream->feed(parser, xmlImporterReadBytes);
  delegateStack_.items.clear();
  poppedReader_.reset();
  if (!parsed)
    return unexpected(makeXMLImporterError(
        XMLImporterError::parserError,
        parsed.error().withContext(fmt::format("{}, bytes {} to {}", path.string(), from, to))));
  // The points files are finished before the save, so a window whose files could not all be
  // written is not saved.
  if (acquiredSpectrumFiles_ != nullptr) {
    const std::vector<DataFileBatch::FailedFile> failed = acquiredSpectrumFiles_->finish();
    if (!failed.empty())
      return unexpected(failed.front().error.withContext(fmt::format(
          "{} points files of \"{}\" could not be written, among them \"{}\"", failed.size(), path.string(), failed.front().name)));
  }
  ChromatogramRuvXMLReader::releaseRunBeforeWindowSave(*chromatogram);
  // Saves this context alone, unlike endDocument(), which saves the ancestors as well.
  if (Expected<void> saved = context_.save(); !saved)
    return unexpected(makeXMLImporterError(XMLImporterError::managedObjectContextCannotSave, saved.error()));
  return {};
}

}  // namespace tessivane
