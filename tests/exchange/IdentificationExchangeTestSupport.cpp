// IdentificationExchangeTestSupport - stores, documents and canonical dumps of identifications.
#include "IdentificationExchangeTestSupport.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>

#include "XMLImportTestSupport.h"
#include "platform/store/AttributeDescription.h"
#include "platform/store/EntityDescription.h"
#include "platform/store/ManagedObject.h"
#include "platform/store/ManagedObjectContext.h"
#include "stored/TessivaneModel.h"
#include "exchange/AttributeTextCoding.h"
#include "exchange/EntityExchangeFamily.h"
#include "exchange/RuvTxtEntityReader.h"
#include "exchange/RuvTxtEntityReaders.h"
#include "exchange/RuvTxtImporter.h"
#include "exchange/RuvTxtReaderRegistry.h"
#include "exchange/RuvTxtText.h"
#include "exchange/XMLImporter.h"

namespace tessivane::testing {
namespace {

// Names the one relationship canonicalDump follows from an entity; an entity without an entry ends
// the recursion. The entries must lead downwards only: adding an inverse, from a member back to
// its owner, would make the recursion endless.
const std::map<std::string, std::string, std::less<>>& dumpedRelationships() {
  static const std::map<std::string, std::string, std::less<>> relationships{{"DatabaseSearchResult", "proteinID"},
                                                                             {"ProteinID", "peptideID"},
                                                                             {"ProteinGroup", "proteins"},
                                                                             {"Protein", "peptides"},
                                                                             {"DatabaseSearchJoin", "proteinIDsJoined"},
                                                                             {"ProteinIDJoined", "peptideIDsJoined"}};
  return relationships;
}

std::string attributeLine(ManagedObject& object, DumpedAttributes attributes) {
  std::vector<std::string> texts;
  for (const AttributeDescription* attribute : object.entity().attributes()) {
    if (attributes == DumpedAttributes::ruvTxt && attribute->attributeType() == AttributeType::transformable) continue;
    Expected<PropertyValue> value = object.valueForKey(attribute->name());
    if (!value) {
      // The error takes the place of the value, so an attribute that cannot be read shows up as a
      // difference between dumps instead of looking unset.
      texts.push_back(attribute->name() + "=<" + value.error().message() + ">");
      continue;
    }
    std::optional<std::string> text = attributeText(*attribute, *value);
    // ruvTxt writes an empty text and no text alike, as an empty cell, which leaves the attribute unset.
    if (!text || (attributes == DumpedAttributes::ruvTxt && text->empty())) continue;
    texts.push_back(attribute->name() + "=" + *text);
  }
  // Sorting makes the line independent of the order in which the entity lists its attributes. The
  // entity name is put in front afterwards and so stays first: b=2 and a=1 on an entity E give "E
  // a=1 b=2".
  std::ranges::sort(texts);
  std::string line = object.entity().name();
  for (const std::string& text : texts) line += " " + text;
  return line;
}

}  // namespace

std::string canonicalDump(ManagedObject& object, DumpedAttributes attributes, int indent) {
  // indent must not be negative, as the cast would turn it into a huge length.
  std::string dump = std::string(static_cast<std::size_t>(indent), ' ') + attributeLine(object, attributes) + "\n";
  auto relationship = dumpedRelationships().find(object.entity().name());
  if (relationship == dumpedRelationships().end()) return dump;
  Expected<PropertyValue> members = object.valueForKey(relationship->second);
  const ObjectList* list = members ? std::get_if<ObjectList>(&*members) : nullptr;
  // Reached when the read failed or the value is not an object list. The marker line keeps this
  // apart from an empty relationship, which adds no lines.
  if (list == nullptr) return dump + "<members not read>\n";
  std::vector<std::string> dumps;
  for (ManagedObject* member : *list) dumps.push_back(canonicalDump(*member, attributes, indent + 2));
  // Each string holds a member with its whole subtree, so sorting moves children along with their
  // parent. Equal siblings are all kept, and a difference in their number shows.
  std::ranges::sort(dumps);
  for (const std::string& member : dumps) dump += member;
  return dump;
}

std::string canonicalStoreDump(ManagedObjectContext& context, DumpedAttributes attributes) {
  std::vector<std::string> dumps;
  // Only these two entities are starting points. Objects that cannot be reached from them do not
  // appear, nor does a DatabaseSearchJoin, which canonicalDump shows when it is passed one
  // directly.
  for (std::string_view entityName : {"DatabaseSearchResult", "ProteinGroup"}) {
    Expected<ObjectList> found = context.executeFetchRequest({.entityName = std::string(entityName)});
    EXPECT_TRUE(found.has_value());
    for (ManagedObject* object : found.value_or(ObjectList{})) dumps.push_back(canonicalDump(*object, attributes));
  }
  // Removes the order of the fetch results, which would otherwise make equal stores differ.
  std::ranges::sort(dumps);
  std::string dump;
  for (const std::string& one : dumps) dump += one;
  return dump;
}

Data ionRecords(const std::vector<std::pair<double, double>>& pairs, std::size_t extraBytes) {
  // Two pairs and 3 extra bytes give 35 bytes: the second pair fills bytes 16 to 31, and the last
  // three keep the filler 0x7f. The doubles are copied in the machine's own byte order.
  Data data(pairs.size() * 16 + extraBytes, 0x7f);
  for (std::size_t i = 0; i < pairs.size(); ++i) {
    std::memcpy(data.data() + i * 16, &pairs[i].first, 8);
    std::memcpy(data.data() + i * 16 + 8, &pairs[i].second, 8);
  }
  return data;
}

SteppingRuvTxtImporter::SteppingRuvTxtImporter(ManagedObjectContext& context, std::string text)
    : context_(context), text_(std::move(text)) {
  // Splits the member text_, not the parameter, which has been moved from. lines_ and header_ are
  // views into text_, so text_ must not change while the importer lives.
  lines_ = splitRuvTxtLines(text_);
  header_ = splitRuvTxtCells(lines_.front());
}

Expected<void> SteppingRuvTxtImporter::readFirstLine() {
  // Index 1 is the first line after the header, where index_ starts as well. A document with a
  // header alone makes at() throw. The line's first cell is the entity name.
  const RuvTxtCells cells = splitRuvTxtCells(lines_.at(1));
  Expected<ManagedObject*> root = context_.insertNewObjectForEntityForName(cells.at(0));
  if (!root) return unexpected(root.error());
  root_ = *root;
  // The registry is found through the context, so its store must have been lent the services in
  // which the readers are registered.
  const RuvTxtEntityReader* reader = RuvTxtReaderRegistry::of(&context_).reader(root_->entity());
  if (reader == nullptr) return unexpected(Error::notFound("no reader"));
  return reader->readRuvTxtObject(*root_, *this);
}

Expected<bool> SteppingRuvTxtImporter::readNextLine() {
  if (!next_) return false;
  // A copy, because the reader may call setNextReader while it runs and so overwrite next_. next_
  // is not cleared here: a reader that leaves it alone is run again by the next call.
  const RuvTxtObjectReader current = *next_;
  if (Expected<void> read = current.reader->readRuvTxtObject(*current.object, *this); !read)
    return unexpected(read.error());
  return true;
}

std::vector<std::string> SteppingRuvTxtImporter::stackNames() {
  std::vector<std::string> names;
  for (ManagedObject* object : stack_.items) {
    std::string name = object->entity().name();
    for (std::string_view key : {"name", "proteinAccession", "databaseSearchResultName"}) {
      // Entities differ in which of these keys they have, so absent ones are skipped before a
      // value is asked for. An object whose name is unset shows as its entity name alone.
      if (object->entity().attribute(key) == nullptr) continue;
      Expected<PropertyValue> value = object->valueForKey(key);
      if (value && std::holds_alternative<std::string>(*value)) name += "=" + std::get<std::string>(*value);
    }
    names.push_back(name);
  }
  return names;
}

std::optional<std::size_t> SteppingRuvTxtImporter::indexOfHeaderComponent(std::string_view name,
                                                                          std::optional<std::size_t> startingAt) const {
  // The start index is included in the search. In a header a, b, a the name a is found at 0
  // without a start and at 2 from 1, so a repeated column is reached by starting past the previous
  // hit.
  for (std::size_t index = startingAt.value_or(0); index < header_.size(); ++index)
    if (header_[index] == name) return index;
  return std::nullopt;
}

// Both stores use the same model, which is what makes their dumps comparable. If the second store
// fails to load, the assertion returns before the services are lent to it.
void IdentificationExchangeTest::SetUp() {
  delegate_.openStore(tessivaneModel());
  registerEntityExchangeFamily(delegate_.services());
  registerRuvTxtEntityReaders(delegate_.services());
  second_ = std::make_unique<PersistentContainer>("Second", tessivaneModel());
  second_->setPersistentStoreDescription({.url = folder_.path() / "second.store"});
  ASSERT_TRUE(second_->loadPersistentStores().has_value());
  // As a program lends its services to every store it opens: what is read into the second store
  // finds the residue library of the test's delegate through it.
  delegate_.services().lendTo(*second_->persistentStoreCoordinator());
}

// GoogleTest calls this before the fixture's members are destroyed, so the queue is drained while
// the delegate and both stores still exist.
void IdentificationExchangeTest::TearDown() { DataLibraryChangedRecorder().drainMainQueue(); }

ManagedObjectContext& IdentificationExchangeTest::context() { return delegate_.managedObjectContext(); }

Expected<ManagedObject*> IdentificationExchangeTest::readRuvXML(const std::filesystem::path& document,
                                                                ManagedObjectContext* into) {
  ManagedObjectContext& target = into != nullptr ? *into : secondContext();
  // The document is parsed into a child context of the target, which lives only for this call.
  ManagedObjectContext fileContext(ManagedObjectContext::ConcurrencyType::privateQueue);
  fileContext.setParentContext(&target);
  XMLImporter importer(document, fileContext);
  if (Expected<void> parsed = importer.parse(); !parsed) return unexpected(parsed.error());
  if (importer.rootObject() == nullptr) return unexpected(Error::notFound("no root object"));
  // The importer's root object belongs to fileContext and must not be handed out, so the object is
  // looked up again in target by its ID. Nothing is saved here; the lookup relies on parse having
  // passed the objects up.
  return target.existingObjectWithID(importer.rootObject()->objectID());
}

Expected<ManagedObject*> IdentificationExchangeTest::readRuvTxt(const std::filesystem::path& document,
                                                                ManagedObjectContext* into) {
  // Unlike readRuvXML this imports straight into the target context, so the root object is
  // returned without a second lookup.
  RuvTxtImporter importer(document, into != nullptr ? *into : secondContext());
  if (Expected<void> read = importer.readDocument(); !read) return unexpected(read.error());
  if (importer.rootObject() == nullptr) return unexpected(Error::notFound("no root object"));
  return importer.rootObject();
}

std::filesystem::path IdentificationExchangeTest::documentOf(std::string_view text, std::string_view name) {
  // The temporary stream is destroyed at the end of this statement, which flushes and closes the
  // file before its path is returned. Binary mode keeps the line ends as given, and an existing
  // file of that name is overwritten.
  std::ofstream(path(name), std::ios::binary) << text;
  return path(name);
}

// A file that cannot be opened gives an empty text, not an error.
std::string IdentificationExchangeTest::fileText(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

std::size_t IdentificationExchangeTest::secondCount(std::string_view entityName) {
  Expected<std::size_t> count = secondContext().countForFetchRequest({.entityName = std::string(entityName)});
  // A failed count gives 9999 rather than 0, so that it cannot pass for an empty store.
  return count.value_or(9999);
}

}  // namespace tessivane::testing
