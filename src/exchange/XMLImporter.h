// XMLImporter - reads one ruvXML document into a store context by one streamed parse.
//
// The importer handles the elements directly below the root: for each whose name is in its entity
// table it inserts a new object of that entity, restores the object's attributes from the element's
// XML attributes and hands the parser to the object's reader (RuvXMLEntityReader), when its entity
// registered one. From then on the readers take the parser down to their children and back through
// the importer's delegate stack, at whose bottom the importer stays. When the document has ended,
// the importer saves the context and each of its ancestors, names the imported object and announces
// it ("dataLibraryChanged" with "insertedObjectIDs", posted on the main thread when it is idle).
//
// Outside files are not trusted: the parser loads no DTD or external entity, bounds entity expansion,
// nesting and markup size, and refuses invalid UTF-8; an attribute text longer than the limit stops
// the parse. A parse that fails saves nothing: the objects made so far stay unsaved in the context,
// for the caller to drop.
//
// One importer reads one document once. Calling order: construct, setProgressManager, parse(),
// then read importedObjectName() and rootObject().
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "foundations/Stack.h"
#include "platform/core/Error.h"
#include "platform/xml/XMLParserHandler.h"
#include "exchange/AttributeRestorer.h"
#include "exchange/TagOffsetSearch.h"

namespace tessivane {

class AcquiredSpectrumFileBatch;
class EntityDescription;
class ManagedObject;
class ManagedObjectContext;
class ManagedObjectID;
class Operation;
class ProgressManager;
class RangedInputStream;
class RelationshipDescription;
class RuvXMLEntityReader;
struct RuvXMLChildElement;
struct RuvXMLEntityReading;

class XMLImporter final : public XMLParserHandler {
public:
  // A top-level element: its name is also the name of the entity inserted for it; infoText is shown
  // on the progress window's information line when it starts.
  struct TopLevelEntity {
    std::string elementName;
    std::string infoText;
  };

  struct Limits {
    std::size_t maxDepth = 256;
    // The largest start tag (with its attributes) or other piece of markup.
    std::size_t maxMarkupBytes = std::size_t{16} << 20;
    // The largest text of one attribute element.
    std::size_t maxValueBytes = std::size_t{256} << 20;
  };

  // The fourteen stored entities a ruvXML document can hold, in the order they are looked up.
  static const std::vector<TopLevelEntity>& standardEntityTable();

  // documentURL: the file to read (nullopt: none). context receives the objects; it must outlive
  // the importer, which uses it only inside its performAndWait blocks.
  XMLImporter(std::optional<std::filesystem::path> documentURL, ManagedObjectContext& context);
  XMLImporter(std::optional<std::filesystem::path> documentURL, ManagedObjectContext& context,
              std::vector<TopLevelEntity> entityTable, Limits limits);
  ~XMLImporter() override;
  XMLImporter(const XMLImporter&) = delete;
  XMLImporter& operator=(const XMLImporter&) = delete;

  // The progress window of the operation that runs the import: shows what is imported and
  // advances by one for each document that ends with an object. May be null.
  void setProgressManager(ProgressManager* progressManager) { progressManager_ = progressManager; }
  // The operation that runs the import, for the readers that report to it; may be null.
  void setImportOperation(Operation* operation) { importOperation_ = operation; }
  Operation* importOperation() const { return importOperation_; }

  // Reads the whole document on the context's queue and returns when the parse has finished. The
  // errors are XMLImporterErrors (XMLImporterError.h):
  //   xmlFileNotReadable   no document URL, no such file, not a regular file (whatever
  //                        ignoreNextError says), or it cannot be opened;
  //   managedObjectContextCannotSave   the context could not be saved before the parse, or it or an
  //                        ancestor could not be saved after the document had ended (nothing is
  //                        announced then);
  //   parserError          the document is not well-formed, breaks a limit, or a reader stopped it.
  // While ignoreNextError is set, the next failure is dropped (and the flag cleared): the parse
  // returns normally, or goes on where the failure was met before the parse.
  [[nodiscard]] Expected<void> parse();

  // The importer whose parse runs on the calling thread (its readers' callbacks), else nullptr.
  static XMLImporter* current();

  // ---- Whole-run files, read in byte ranges of complete spectrum elements ----------------------
  // The start tags of spectrum elements and their end tags.
  static constexpr std::string_view fragmentSpectrumStartTag = "<FragmentSpectrum";
  static constexpr std::string_view spectrumStartTag = "<Spectrum";
  static constexpr std::string_view fragmentSpectrumEndTag = "</FragmentSpectrum>";
  static constexpr std::string_view spectrumEndTag = "</Spectrum>";

  struct SpectrumRangeSizes {
    std::size_t readBytes = TagOffsetSearch::defaultReadBytes;  // of the tag searches
    std::uint64_t windowBytes = 50'000'000;                     // parsed at a time, at most about
  };
  void setSpectrumRangeSizes(SpectrumRangeSizes sizes) { spectrumRangeSizes_ = sizes; }
  const SpectrumRangeSizes& spectrumRangeSizes() const { return spectrumRangeSizes_; }

  // The tag searches of TagOffsetSearch.h over the document; nothing without one.
  std::optional<TagOffsets> firstTagOffsets(std::string_view tag, std::string_view orTag, std::uint64_t from,
                                            std::uint64_t to) const;
  std::optional<TagOffsets> lastTagOffsets(std::string_view tag, std::string_view orTag, std::uint64_t from,
                                           std::uint64_t to) const;

  // Imports the spectrum and fragment spectrum elements of the document's bytes [from, to) into the
  // context, as spectra of the chromatogram of chromatogramID (stored, or in an ancestor context),
  // on the calling thread, window by window: each window runs from its first start tag to the end
  // of its last end tag, is parsed as "<ruvXML>" + its bytes + "</ruvXML>" with the chromatogram's
  // reader as the first handler, saved and the context reset; when the range is done, what it freed
  // goes back to the system. An element cut by to is not read. The operation becomes importOperation(); once it is
  // cancelled no further window begins. Errors as parse(), and chromatogramNotFound when the ID
  // names no chromatogram; windows saved before a failure stay saved.
  [[nodiscard]] Expected<void> importSpectrumRange(std::uint64_t from, std::uint64_t to,
                                                   const ManagedObjectID& chromatogramID, Operation& operation);
  // Set while importSpectrumRange() runs: the chromatogram's reader makes spectra of the elements.
  bool readsSpectrumRange() const { return readsSpectrumRange_; }
  // Where the spectra of the ranges put their points files, made durable before each window is
  // saved (a file that could not be written fails the window); null: each file is written and
  // synced on its own. Not owned.
  void setAcquiredSpectrumFiles(AcquiredSpectrumFileBatch* files) { acquiredSpectrumFiles_ = files; }
  AcquiredSpectrumFileBatch* acquiredSpectrumFiles() const { return acquiredSpectrumFiles_; }

  // ---- For the readers, during the parse -----------------------------------------------------
  ManagedObjectContext& managedObjectContext() const { return context_; }
  ProgressManager* progressManager() const { return progressManager_; }

  // Set while the current element carries the text of an attribute; the text collects in
  // valueString().
  bool readCharacters() const { return readCharacters_; }
  void setReadCharacters(bool read) { readCharacters_ = read; }
  const std::string& valueString() const { return valueString_; }
  void clearValueString() { valueString_.clear(); }
  // Appends to valueString(); text beyond Limits::maxValueBytes stops the parse with an error.
  void appendToValueString(XMLParser& parser, std::string_view text);

  // Makes reader the parser's handler, on top of the delegate stack.
  void pushDelegate(XMLParser& parser, std::unique_ptr<XMLParserHandler> reader);
  // Removes the top of the delegate stack (a reader may pop itself: it lives until the next event)
  // and makes the new top the parser's handler.
  void popDelegate(XMLParser& parser);
  // Entries of the delegate stack, the importer included.
  std::size_t delegateCount() const { return delegateStack_.items.size(); }

  // A generic reader (RuvXMLEntityReader) of object: one that has handed the parser back, or a new one.
  std::unique_ptr<RuvXMLEntityReader> genericReader(ManagedObject& object, const RuvXMLEntityReading& reading);
  // Hands the parser to the reader of object's entity, when it has one (the generic reader when
  // alwaysRead is set and the entity registered none). Answers whether a reader took it.
  bool handParserTo(XMLParser& parser, ManagedObject& object, bool alwaysRead);
  // A new object of child's entity in container's context, linked to container (child.link): the
  // entity, and the relationship of a link to one, looked up once for the document.
  [[nodiscard]] Expected<ManagedObject*> insertLinkedChild(ManagedObject& container, const RuvXMLChildElement& child);
  // ruvXMLReadingOf of the registry lent to the store, looked up once per entity for the document.
  const RuvXMLEntityReading* readingOf(const EntityDescription& entity);
  // Restores object's attributes from the XML attributes of its element, or the one attribute
  // name from the text of its element (restoreAttributes, each entity's names looked up once).
  void restoreAttributesFromXML(ManagedObject& object, const XMLAttributes& attributes);
  void restoreAttributeFromText(ManagedObject& object, std::string_view name, std::string_view text);

  // For a reader that ends the parse early on purpose: set it, then abort the parser.
  bool ignoreNextError() const { return ignoreNextError_; }
  void setIgnoreNextError(bool ignore) { ignoreNextError_ = ignore; }
  // For a reader that has its object read to the end by others (a run's spectra, read in ranges)
  // and saved: the root object counts as imported, as at the end of the document.
  void rootObjectImported();

  // ---- Results ---------------------------------------------------------------------------------
  const std::optional<std::filesystem::path>& documentURL() const { return documentURL_; }
  // The object of the last top-level element; nullptr before one.
  ManagedObject* rootObject() const { return rootObject_; }
  // The display name of the root object, set when the document has ended (or the object was
  // imported by others, rootObjectImported) and the object shows a name that is not empty.
  const std::optional<std::string>& importedObjectName() const { return importedObjectName_; }
  // The entity of the root object, set when the document has ended; what names an object of a kind
  // without a display name.
  const std::optional<std::string>& importedEntityName() const { return importedEntityName_; }
  // True when the root object was imported and is a run without a single spectrum (an empty run is
  // stored, but the user is told).
  bool importedRunWithoutSpectra() const { return importedRunWithoutSpectra_; }

  // XMLParserHandler: the root element and the elements directly below it.
  void startElement(XMLParser& parser, std::string_view name, const XMLAttributes& attributes) override;

private:
  struct DelegateEntry {
    XMLParserHandler* handler;
    std::unique_ptr<XMLParserHandler> owned;  // null for the importer itself
  };
  class ThreadSlot;

  [[nodiscard]] Expected<void> parseOnContextQueue();
  [[nodiscard]] Expected<void> readDocument(const std::filesystem::path& path);
  // Once enough of the document is read, makes the context ready for as many objects as the rest
  // will likely insert, judged by those read so far; true from then on. Before that, while more
  // than half of it is to come, has the context prepare the memory of its objects ahead.
  bool reserveForDocument(std::uint64_t bytesRead, std::uint64_t documentBytes);
  [[nodiscard]] Expected<void> endDocument();
  // An error for a root object that is no whole object of its kind: a run without name, data
  // folder and spectra.
  [[nodiscard]] Expected<void> checkRootObjectIsWhole() const;
  [[nodiscard]] Expected<void> saveContextChain();
  // The steps before a parse, on the context's queue: true to go on, false to stop without error.
  [[nodiscard]] Expected<bool> prepareParseOnContextQueue();
  [[nodiscard]] Expected<void> parseSpectrumWindow(std::uint64_t from, std::uint64_t to, const ManagedObjectID& chromatogramID);
  // True when the failure is dropped because ignoreNextError was set (which it clears).
  bool dropsFailure();

  std::optional<std::filesystem::path> documentURL_;
  ManagedObjectContext& context_;
  std::vector<TopLevelEntity> entityTable_;
  Limits limits_;
  ProgressManager* progressManager_ = nullptr;
  Operation* importOperation_ = nullptr;
  Stack<DelegateEntry> delegateStack_;
  std::unique_ptr<XMLParserHandler> poppedReader_;
  std::vector<std::unique_ptr<RuvXMLEntityReader>> spareReaders_;  // generic, done with their objects
  bool ignoreNextError_ = false;
  std::optional<std::string> importedObjectName_;
  std::optional<std::string> importedEntityName_;
  bool importedRunWithoutSpectra_ = false;
  ManagedObject* rootObject_ = nullptr;
  bool readCharacters_ = false;
  std::string valueString_;
  std::vector<std::pair<const EntityDescription*, const RuvXMLEntityReading*>> readings_;
  struct ChildKind {
    const RuvXMLChildElement* element;
    const EntityDescription* entity;
    const RelationshipDescription* toOne;  // the relationship of a ChildToOneLink; else null
  };
  const ChildKind* childKindOf(const RuvXMLChildElement& child);
  std::vector<ChildKind> childKinds_;
  std::vector<AttributeText> attributeTexts_;  // reused for each element
  CachedAttributeRestorer attributeRestorer_;
  SpectrumRangeSizes spectrumRangeSizes_;
  bool readsSpectrumRange_ = false;
  AcquiredSpectrumFileBatch* acquiredSpectrumFiles_ = nullptr;
};

}  // namespace tessivane
