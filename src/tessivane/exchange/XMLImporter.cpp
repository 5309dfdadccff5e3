// XMLImporter - reads one ruvXML document into a store context by one streamed parse.
#include "tessivane/exchange/XMLImporter.h"
#include "platform/io/FileDescriptor.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <exception>
#include <system_error>
#include <utility>

#include <fmt/core.h>

#include "platform/core/Log.h"
#include "platform/progress/ProgressManager.h"
#include "platform/store/ManagedObjectContext.h"
#include "platform/xml/XMLAttributes.h"
#include "platform/xml/XMLParser.h"
#include "stored/DataLibraryChanged.h"
#include "tessivane/exchange/AttributeRestorer.h"
#include "tessivane/exchange/RuvXMLEntityReader.h"
#include "tessivane/exchange/XMLImporterError.h"

namespace tessivane {
namespace {

// Streams a ruvXML file through a parser into managed objects. parse() moves to the context's
// queue, where the context is saved, the path checked, the file read in chunks and the result
// saved up the chain of parent contexts. While the parser runs, the importer is its first handler:
// a known element makes an object and puts a reader on the delegate stack, and popDelegate() gives
// control back to the handler below. A set ignoreNextError_ is used up by the first failure that
// asks dropsFailure().
thread_local XMLImporter* currentXMLImporter = nullptr;

// 1,048,576 bytes, used both for the read buffer and for the chunk size told to the parser, so the
// two agree.
constexpr std::size_t xmlImporterReadBytes = std::size_t{1} << 20;

// The attributes of a start tag as the restorer takes them.
std::vector<AttributeText> xmlImporterAttributeTexts(const XMLAttributes& attributes) {
  std::vector<AttributeText> texts;
  for (XMLAttribute attribute : attributes) texts.push_back({attribute.name, attribute.value});
  return texts;
}

}  // namespace

// Makes an importer the calling thread's for the guard's scope.
class XMLImporter::ThreadSlot {
public:
  // Keeps the pointer it replaces, so an import started inside another on the same thread gives
  // the slot back to the outer one when it ends.
  explicit ThreadSlot(XMLImporter& importer) : previous_(std::exchange(currentXMLImporter, &importer)) {}
  ~ThreadSlot() { currentXMLImporter = previous_; }
  ThreadSlot(const ThreadSlot&) = delete;
  ThreadSlot& operator=(const ThreadSlot&) = delete;

private:
  XMLImporter* previous_;
};

// Each name serves both as the element to match and as the entity to insert. Matching is by the
// whole name, so "Spectrum" and "SpectrumSingle" do not get in each other's way.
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

XMLImporter* XMLImporter::current() { return currentXMLImporter; }

Expected<void> XMLImporter::parse() {
  // Two results are kept apart: ran tells whether the queue ran the block at all, result how the
  // import went. When the block did not run, result still holds its initial success and must not
  // be returned.
  Expected<void> result;
  Expected<void> ran = context_.performAndWait([&] { result = parseOnContextQueue(); });
  if (!ran) return unexpected(makeXMLImporterError(XMLImporterError::parserError, ran.error()));
  return result;
}

// Reading the flag also clears it, so one setting covers one failure. Callers ask only once a
// failure is certain, mostly as the last operand of &&; asking earlier would use the flag up on a
// step that went well.
bool XMLImporter::dropsFailure() { return std::exchange(ignoreNextError_, false); }

Expected<void> XMLImporter::parseOnContextQueue() {
  if (!documentURL_) {
    if (dropsFailure()) return {};
    return unexpected(makeXMLImporterError(XMLImporterError::xmlFileNotReadable));
  }
  // When this failure is dropped the import goes on, unlike a dropped failure to open or parse,
  // which ends it.
  if (Expected<void> saved = context_.save(); !saved && !dropsFailure())
    return unexpected(makeXMLImporterError(XMLImporterError::managedObjectContextCannotSave, saved.error()));
  const std::filesystem::path& path = *documentURL_;
  // The error_code overload reports through its argument instead of throwing, which matters
  // because this call stands before the try block.
  std::error_code statusError;
  const std::filesystem::file_status status = std::filesystem::status(path, statusError);
  if ((statusError || !std::filesystem::exists(status)) && !dropsFailure())
    return unexpected(makeXMLImporterError(XMLImporterError::xmlFileNotReadable,
                                           Error::notFound(fmt::format("\"{}\" does not exist", path.string()))));
  // Whatever the flag says: a folder, a device or a pipe is no document (and a pipe may never end).
  if (!std::filesystem::is_regular_file(status))
    return unexpected(makeXMLImporterError(XMLImporterError::xmlFileNotReadable,
                                           Error::invalidArgument(fmt::format("\"{}\" is not a file", path.string()))));
  // Set only after the checks and held until this method returns, also by way of the catch, so
  // code that runs during the read finds this importer through current().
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
  // fstat looks at the file that was really opened, so the answer holds even if the path has come
  // to name something else since the earlier check.
  if (file.get() < 0 || ::fstat(file.get(), &opened) != 0 || !S_ISREG(opened.st_mode)) {
    if (dropsFailure()) return {};
    return unexpected(makeXMLImporterError(
        XMLImporterError::xmlFileNotReadable,
        Error::io(fmt::format("\"{}\" cannot be opened: {}", path.string(), std::strerror(errno)))));
  }
  XMLParser parser(*this, {.maxDepth = limits_.maxDepth, .maxPendingBytes = limits_.maxMarkupBytes,
                           .readChunkBytes = xmlImporterReadBytes});
  // The importer is the bottom entry with no owner: popping the last reader makes it the handler
  // again, and clearing the stack does not delete it.
  delegateStack_.push({this, nullptr});
  std::vector<char> buffer(xmlImporterReadBytes);
  Expected<void> parsed;
  for (;;) {
    const ssize_t count = ::read(file.get(), buffer.data(), buffer.size());
    // A read interrupted by a signal has taken no data and is simply repeated.
    if (count < 0 && errno == EINTR) continue;
    if (count < 0) {
      parsed = unexpected(Error::io(fmt::format("reading failed: {}", std::strerror(errno))));
      break;
    }
    // A count of 0 is the end of the file: finish() is then called once, and its result decides
    // whether the whole parse succeeded.
    parsed = count == 0 ? parser.finish() : parser.parseChunk(std::string_view(buffer.data(), static_cast<std::size_t>(count)));
    if (!parsed || count == 0) break;
  }
  // Done before the result is looked at, so readers still on the stack after a parse that stopped
  // midway are released too. The parser is not fed again after this point.
  delegateStack_.items.clear();
  poppedReader_.reset();
  if (!parsed) {
    // A dropped parse failure reports success but skips endDocument(), so there is no final save,
    // no object name and no change notice.
    if (dropsFailure()) return {};
    return unexpected(makeXMLImporterError(XMLImporterError::parserError, parsed.error().withContext(path.string())));
  }
  return endDocument();
}

// Saves first and announces afterwards, so the change notice is queued only once the whole chain
// of contexts has taken the object. A document without a known element is still saved and counts
// as a success.
Expected<void> XMLImporter::endDocument() {
  if (Expected<void> saved = saveContextChain(); !saved) {
    logError("exchange", "Error: Store could not be saved after xml-import.");
    if (dropsFailure()) return {};
    return unexpected(makeXMLImporterError(XMLImporterError::managedObjectContextCannotSave, saved.error()));
  }
  if (rootObject_ == nullptr) return {};
  const RuvXMLEntityReading* reading = ruvXMLReadingOf(rootObject_->entity());
  if (reading != nullptr && reading->displayName) {
    std::string name = reading->displayName(*rootObject_);
    // An empty name leaves importedObjectName_ as it was.
    if (!name.empty()) importedObjectName_ = std::move(name);
  }
  enqueueDataLibraryChangedWhenIdle({rootObject_->objectID()});
  if (progressManager_ != nullptr) progressManager_->incrementProgressbarBy(1.0);
  return {};
}

// The context first (on its queue, where the parse runs), then each ancestor on its own queue.
Expected<void> XMLImporter::saveContextChain() {
  // Saving a child context hands its changes to its parent, so the order must run from the child
  // upwards. The first failure stops the walk and leaves the ancestors above it unsaved.
  if (Expected<void> saved = context_.save(); !saved) return saved;
  for (ManagedObjectContext* ancestor = context_.parentContext(); ancestor != nullptr;
       ancestor = ancestor->parentContext()) {
    Expected<void> saved;
    Expected<void> ran = ancestor->performAndWait([&] { saved = ancestor->save(); });
    if (!ran) return ran;
    if (!saved) return saved;
  }
  return {};
}

// Elements that are not in the table are passed over while the importer stays the handler, so a
// known element is found at whatever depth it appears. Each match replaces rootObject_, so
// endDocument() names and announces the last one.
void XMLImporter::startElement(XMLParser& parser, std::string_view name, const XMLAttributes& attributes) {
  ProgressManager* progress = progressManager_;
  for (const TopLevelEntity& entry : entityTable_) {
    if (entry.elementName != name) continue;
    Expected<ManagedObject*> object = context_.insertNewObjectForEntityForName(entry.elementName);
    if (!object) {
      parser.abortParsing(object.error().withContext(fmt::format("the element \"{}\"", name)));
      return;
    }
    rootObject_ = *object;
    if (progress != nullptr) progress->setInfoText(entry.infoText);
    // The attributes come with the start tag, so they are restored before a reader takes over the
    // content of the element.
    if (!attributes.empty()) restoreAttributes(*rootObject_, xmlImporterAttributeTexts(attributes));
    (void)handParserTo(parser, *rootObject_, false);  // without a reader the importer reads on
    return;
  }
}

void XMLImporter::appendToValueString(XMLParser& parser, std::string_view text) {
  // Text may arrive in pieces, so the limit applies to the sum. With a limit of 10 and 7 bytes
  // held, 3 more are accepted, while 4 more abort the parse and leave the 7 unchanged.
  if (valueString_.size() + text.size() > limits_.maxValueBytes) {
    parser.abortParsing(Error::limitExceeded(fmt::format("an attribute text is longer than {} bytes", limits_.maxValueBytes)));
    return;
  }
  valueString_.append(text);
}

void XMLImporter::pushDelegate(XMLParser& parser, std::unique_ptr<XMLParserHandler> reader) {
  // Taken before the move, which leaves reader null. The stack owns the reader and the parser only
  // refers to it.
  XMLParserHandler* handler = reader.get();
  delegateStack_.push({handler, std::move(reader)});
  parser.setHandler(*handler);
}

void XMLImporter::popDelegate(XMLParser& parser) {
  std::optional<DelegateEntry> top = delegateStack_.pop();
  // The popped reader is kept until the next one is popped or the read ends, because it may be the
  // very object whose callback is calling this method; destroying it here would pull it away under
  // its own running code.
  if (top) poppedReader_ = std::move(top->owned);
  if (!delegateStack_.items.empty()) parser.setHandler(*delegateStack_.items.back().handler);
}

bool XMLImporter::handParserTo(XMLParser& parser, ManagedObject& object, bool alwaysRead) {
  // Without a reader neither the stack nor the parser's handler changes, and false tells the
  // caller that it goes on receiving the events itself.
  std::unique_ptr<RuvXMLEntityReader> reader = makeRuvXMLEntityReader(*this, object, alwaysRead);
  if (reader == nullptr) return false;
  pushDelegate(parser, std::move(reader));
  return true;
}

}  // namespace tessivane
