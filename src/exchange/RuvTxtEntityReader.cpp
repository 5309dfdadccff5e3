// RuvTxtEntityReader - the generic reader of one object line of a ruvTxt document.
#include "exchange/RuvTxtEntityReader.h"

#include <algorithm>

#include <fmt/format.h>

#include "exchange/LogCategory.h"
#include "platform/core/Log.h"
#include "platform/core/PeerText.h"
#include "platform/core/ResultIntent.h"
#include "platform/store/FetchRequest.h"
#include "platform/store/ManagedObject.h"
#include "platform/store/ManagedObjectContext.h"
#include "platform/store/ManagedObjectModel.h"
#include "platform/store/PersistentStoreCoordinator.h"
#include "exchange/ContainerLink.h"
#include "exchange/RuvTxtErrors.h"
#include "exchange/RuvTxtImporterError.h"
#include "exchange/RuvTxtReaderRegistry.h"
#include "exchange/RuvTxtText.h"

namespace tessivane {
namespace {

// Columns count from 1 in the places the errors name.
std::unexpected<Error> failAtCell(Error error, std::optional<std::size_t> cellIndex = std::nullopt) {
  std::optional<std::size_t> column;
  // Cell 0 becomes column 1. Without an index the error names no column, as for faults of the
  // whole line.
  if (cellIndex) column = *cellIndex + 1;
  return unexpected(RuvTxtImporterError::readerError(std::move(error), std::nullopt, column));
}

// Empty names are kept, so "a;;b" gives "a", "" and "b", and an empty cell gives one empty name;
// the caller has to skip them. The views point into cell.
std::vector<std::string_view> splitAtSemicolons(std::string_view cell) {
  std::vector<std::string_view> names;
  std::size_t start = 0;
  for (std::size_t end; (end = cell.find(';', start)) != std::string_view::npos; start = end + 1)
    names.push_back(cell.substr(start, end - start));
  names.push_back(cell.substr(start));
  return names;
}

}  // namespace

Expected<void> RuvTxtEntityReader::readRuvTxtObject(ManagedObject& object, RuvTxtImporterProtocol& importer) const {
  // Cleared before anything can fail, so that each early return below leaves no reader and the
  // caller does not go on with a stale one.
  importer.setNextReader(std::nullopt);
  Expected<const ManagedObjectModel*> model = readingModel(importer);
  if (!model) return unexpected(model.error());
  Expected<RuvTxtCells> cells = currentCells(importer);
  if (!cells) return unexpected(cells.error());
  // No cells at all is what moveToNextLine stores at the end of the text, and it ends the read
  // without an error. An empty line has one empty cell instead and fails the next check.
  if (cells->empty()) return {};
  if (cells->size() < 3) return failAtCell(ruvtxt::tooFewColumnsError());

  const EntityDescription& entity = object.entity();
  Expected<std::vector<AttributeText>> texts = attributeTexts(
      *cells, importer.headerComponents(),
      [&](std::string_view name) {
        return entity.attribute(name) != nullptr || std::ranges::find(options_.extraColumns, name) != options_.extraColumns.end();
      },
      objectNameForMessages(object), options_.skipsUnknownAttributes);
  if (!texts) return unexpected(texts.error());
  restoreAttributes(object, *texts);
  // The hook runs between restoring and placing, so an override finds the attributes filled while
  // the container stack still shows the state before this object.
  if (Expected<void> done = didRestoreAttributes(object, *cells, importer); !done) return done;
  if (Expected<void> placed = placeInGraph(object, *cells, importer); !placed) return placed;

  const RuvTxtCells next = moveToNextLine(importer);
  if (next.empty()) return {};
  if (next.size() < 3) return failAtCell(ruvtxt::tooFewColumnsError());
  // The closing line of three tabs splits into four empty cells, so it passes the size check and
  // ends the read here.
  if (next[0].empty()) return {};
  // Tested before the name is looked up as an entity. This path sets no next reader, so the read
  // of the document ends with the child rows.
  if (std::optional<std::string_view> childName = childValueRowName(); childName && next[0] == *childName)
    return readChildValueRows(object, importer);
  // The importer already stands on the next line, which is therefore the current line for the
  // reader set here.
  return handOnToNextObject(importer, **model, next[0]);
}

Expected<void> RuvTxtEntityReader::didRestoreAttributes(ManagedObject& object, const RuvTxtCells& cells,
                                                        RuvTxtImporterProtocol& importer) const {
  if (!options_.nameLookup) return {};
  return linkByNames(object, cells, importer);
}

void RuvTxtEntityReader::adjustContainerStackForNextObject(std::string_view nextEntityName,
                                                           Stack<ManagedObject*>& stack) const {
  // Pops at most once, even when the entity is listed twice.
  if (std::ranges::find(options_.popsWhenNextObjectIs, nextEntityName) != options_.popsWhenNextObjectIs.end())
    stack.pop();  // the popped container is done with; nothing more to do with it
}

Expected<void> RuvTxtEntityReader::readChildValueRows(ManagedObject&, RuvTxtImporterProtocol&) const { return {}; }

// Also serves as the check for later steps: linkByNames and handOnToNextObject dereference the
// importer's context without testing it, so a reader must call this first.
Expected<const ManagedObjectModel*> RuvTxtEntityReader::readingModel(const RuvTxtImporterProtocol& importer) {
  ManagedObjectContext* context = importer.managedObjectContext();
  PersistentStoreCoordinator* coordinator = context != nullptr ? context->persistentStoreCoordinator() : nullptr;
  if (coordinator == nullptr) return failAtCell(ruvtxt::environmentNotSetUpError());
  return &coordinator->managedObjectModel();
}

std::string_view RuvTxtEntityReader::objectNameForMessages(const ManagedObject& object) {
  const std::string& name = object.entity().name();
  return name.empty() ? ruvtxt::unnamedObjectName : std::string_view(name);
}

Expected<RuvTxtCells> RuvTxtEntityReader::currentCells(const RuvTxtImporterProtocol& importer) {
  const std::int64_t index = importer.lineIndex();
  // The index is checked even when split cells are at hand, so an index outside the lines is an
  // error whatever lineComponents holds.
  const std::optional<std::string_view> line = index >= 0 ? importer.line(index) : std::nullopt;
  if (!line) return failAtCell(ruvtxt::pastLastLineError());
  if (const std::optional<RuvTxtCells>& split = importer.lineComponents()) return *split;
  return splitRuvTxtCells(*line);
}

Expected<std::vector<AttributeText>> RuvTxtEntityReader::attributeTexts(
    const RuvTxtCells& cells, std::span<const std::string_view> header,
    const std::function<bool(std::string_view)>& hasAttribute, std::string_view objectName, bool skipUnknown) {
  std::vector<AttributeText> texts;
  for (std::size_t index = 3; index < cells.size(); ++index) {
    // Skipped before the header check, so trailing tabs beyond the header do no harm. With 5
    // header names, an empty cell 5 is passed over, while a text there fails and is reported as
    // column 6.
    if (cells[index].empty()) continue;
    if (index >= header.size()) return failAtCell(ruvtxt::beyondLastHeaderColumnError(objectName), index);
    const std::string_view name = header[index];
    if (!hasAttribute(name)) {
      if (skipUnknown) continue;
      return failAtCell(ruvtxt::unknownAttributeError(name, objectName), index);
    }
    texts.push_back({name, cells[index]});
  }
  return texts;
}

Expected<void> RuvTxtEntityReader::linkToTopContainer(ManagedObject& object, const RuvTxtCells& cells,
                                                      RuvTxtImporterProtocol& importer) {
  const Stack<ManagedObject*>& stack = importer.containerStack();
  if (cells[1].empty() || stack.items.empty()) return {};
  // The container is the object pushed last; objects that were linked without being pushed never
  // appear here.
  ManagedObject& container = *stack.items.back();
  std::expected<void, ContainerLinkFailure> linked = linkToContainer(container, cells[2], object);
  if (linked) return {};
  // This kind brings its own error, which is passed on. Other failures are reported as a missing
  // relationship. Both name column 3, the cell with the relationship.
  if (linked.error().kind == ContainerLinkFailure::Kind::notLinked)
    return unexpected(RuvTxtImporterError::readerError(*linked.error().error, std::nullopt, 3));
  return failAtCell(ruvtxt::noSuchRelationshipError(cells[2], container.entity().name()), 2);
}

RuvTxtCells RuvTxtEntityReader::moveToNextLine(RuvTxtImporterProtocol& importer) {
  const std::int64_t nextIndex = importer.lineIndex() + 1;
  RuvTxtCells next;
  // The index moves only when there is a line to move to. From index 4 of 5 lines it stays at 4.
  if (const std::optional<std::string_view> line = nextIndex >= 0 ? importer.line(nextIndex) : std::nullopt) {
    next = splitRuvTxtCells(*line);
    importer.setLineIndex(nextIndex);
  }
  // Set in both cases. At the end this stores an empty set, by which currentCells tells that the
  // last line was already read although the index still points to it.
  importer.setLineComponents(next);
  return next;
}

Expected<void> RuvTxtEntityReader::handOnToNextObject(RuvTxtImporterProtocol& importer, const ManagedObjectModel& model,
                                                      std::string_view nextEntityName) const {
  const EntityDescription* entity = model.entity(nextEntityName);
  if (entity == nullptr) return failAtCell(ruvtxt::unknownEntityError(nextEntityName), 0);
  ManagedObjectContext& context = *importer.managedObjectContext();
  // The object is made before its reader is looked up, so a refusal further down has to delete it
  // again.
  Expected<ManagedObject*> next = context.insertNewObjectForEntityForName(nextEntityName);
  if (!next) return unexpected(RuvTxtImporterError::readerError(next.error(), std::nullopt, 1));
  // Runs before the reader is known, so a pop made here stays in effect even if the entity is then
  // refused.
  adjustContainerStackForNextObject(nextEntityName, importer.containerStack());
  const RuvTxtEntityReader* reader = RuvTxtReaderRegistry::of(&context).reader(*entity);
  if (reader == nullptr) {
    // The reader runs on the context's queue, so the refused object goes at once rather than later.
    mustSucceed(context.deleteObject(*next));  // a new object of this context: its deletion cannot fail
    return failAtCell(ruvtxt::notReadableEntityError(nextEntityName), 0);
  }
  // Set as the last step, so a next reader is present only when its object exists and its entity
  // can be read.
  importer.setNextReader(RuvTxtObjectReader{*next, reader});
  return {};
}

Expected<void> RuvTxtEntityReader::placeInGraph(ManagedObject& object, const RuvTxtCells& cells,
                                                RuvTxtImporterProtocol& importer) const {
  Stack<ManagedObject*>& stack = importer.containerStack();
  switch (options_.containment) {
    case Containment::root:
      stack.pop();  // the previous root, if any, is done with
      stack.push(&object);
      return {};
    case Containment::linked:
      // The stack is left alone, so the next line's object can be linked into the same container.
      return linkToTopContainer(object, cells, importer);
    case Containment::linkedAndPushed:
      // Linking has to come first: once pushed, the object would be the top of the stack and would
      // be linked into itself. A failed link also leaves the stack unchanged.
      if (Expected<void> linked = linkToTopContainer(object, cells, importer); !linked) return linked;
      stack.push(&object);
      return {};
  }
  return {};
}

Expected<void> RuvTxtEntityReader::linkByNames(ManagedObject& object, const RuvTxtCells& cells,
                                               RuvTxtImporterProtocol& importer) const {
  const RuvTxtNameLookup& lookup = *options_.nameLookup;
  std::optional<std::size_t> column = importer.indexOfHeaderComponent(lookup.column);
  // The lookup is optional for a line: nothing is linked when the header lacks the column, when it
  // is one of the three leading ones, or when the line ends before it.
  if (!column || *column < 3 || *column >= cells.size()) return {};
  ManagedObjectContext& context = *importer.managedObjectContext();
  FetchRequest request{.entityName = lookup.entityName, .includesSubentities = false};
  for (std::string_view name : splitAtSemicolons(cells[*column])) {
    // An empty name would match every object without a name.
    if (name.empty()) continue;
    // One request serves all names; only its predicate changes from one to the next.
    request.predicate = Predicate::keyPath(lookup.nameAttribute, PredicateOperator::equalTo, PredicateValue(name));
    Expected<ObjectList> found = context.executeFetchRequest(request);
    // A failed fetch is treated like a name without a match, and the names after it are still
    // tried.
    if (!found || found->empty()) continue;
    if (found->size() > 1)
      logWarning(exchangeLogCategory, fmt::format("{} objects of {} are named {}; the first is linked.", found->size(),
                                                  lookup.entityName, quotedPeerText(name)));
    // The direction is the reverse of linkToTopContainer: here the object being read is the
    // container, and the object found goes into its relationship.
    std::expected<void, ContainerLinkFailure> linked = linkToContainer(object, lookup.relationship, *found->front());
    // Only this kind of failure stops the read; with another kind the name stays unlinked and the
    // loop goes on. Links made for earlier names remain.
    if (!linked && linked.error().kind == ContainerLinkFailure::Kind::notLinked)
      return unexpected(RuvTxtImporterError::readerError(*linked.error().error, std::nullopt, *column + 1));
  }
  return {};
}

}  // namespace tessivane
