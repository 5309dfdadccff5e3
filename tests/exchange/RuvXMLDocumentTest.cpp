// The ruvXML document: its layout to the byte, nested containers, streaming, atomic writing, and
// the documents of the stored identification entities.
#include "exchange/RuvXMLDocumentWriter.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "ExchangeTestModel.h"
#include "platform/store/ManagedObjectContext.h"
#include "stored/DatabaseSearchResult.h"
#include "stored/ProteinGroup.h"
#include "stored/TessivaneModel.h"
#include "support/foundations/TestProcessDelegate.h"
#include "exchange/ExchangeRegistry.h"
#include "exchange/RuvXMLElementBuilder.h"
#include "exchange/RuvXMLElementWriter.h"
#include "exchange/RuvXMLOutput.h"

namespace tessivane {
namespace {

using ::testing::ElementsAre;
using ::testing::EndsWith;
using ::testing::HasSubstr;
using testing::sameExchangeValue;

// Builds small object trees in a store, writes them as ruvXML and compares the result with exact
// text, with a parsed tree or with the objects themselves. The same document is written in three
// ways, as one string, in pieces to a sink and to a file, and the string serves as the reference
// for the other two. Writers that a test registers for an entity take the place of the generic
// rule. The last test works without the fixture, on a store opened with the Tessivane model, and
// restores what it wrote into new objects.
constexpr std::string_view declaration = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n";

class RuvXMLDocument : public testing::ExchangeStoreTest {
protected:
  // Inserts a named object and links it to the specimen's parts. The entity may be a sub-entity
  // such as LabelledPart, and the result is returned so that a test can set more values or add
  // fragments.
  ManagedObject& part(std::string name, ManagedObject& specimen, std::string_view entity = "Part") {
    ManagedObject& made = insert(entity);
    set(made, "name", std::move(name));
    add(specimen, "parts", made);
    return made;
  }
};

TEST_F(RuvXMLDocument, NestedDocumentToTheByte) {
  ManagedObject& specimen = insert("Specimen");
  set(specimen, "label", std::string("a<&"));
  set(specimen, "count32", std::int32_t{-3});
  set(specimen, "payload", Data{});
  ManagedObject& first = part("p1", specimen);
  set(first, "mass", 2.0);
  ManagedObject& fragment = insert("Fragment");
  set(fragment, "charge", std::int32_t{2});
  add(first, "fragments", fragment);

  // Numbers and flags become XML attributes, while text and data become child elements. The
  // intensity and accepted values were not set here and come from the model, whereas the unset
  // alpha is not written at all. Empty data still gives an element, 2.0 is written as 2, and the
  // nested Fragment, which has no children, closes on its own line.
  EXPECT_EQ(testing::ruvXMLDocumentText(specimen),
            std::string(declaration) +
                "<ruvXML documentType=\"Tessivane XML\">\n"
                "    <Specimen count32=\"-3\" intensity=\"0.5\" accepted=\"false\">\n"
                "        <label>a&lt;&amp;</label>\n"
                "        <payload></payload>\n"
                "        <partList>\n"
                "            <Part mass=\"2\">\n"
                "                <name>p1</name>\n"
                "                <fragmentList>\n"
                "                    <Fragment charge=\"2\"></Fragment>\n"
                "                </fragmentList>\n"
                "            </Part>\n"
                "        </partList>\n"
                "    </Specimen>\n"
                "</ruvXML>");
}

// Whatever the object holds, the document ends with the object's end tag on a line of its own.
TEST_F(RuvXMLDocument, EveryDocumentEndsWithTheObjectsEndTagOnItsOwnLine) {
  // A Fragment inside a list closes right after its start tag, but as the document's own object it
  // gets its end tag on a separate line, even without attributes or children.
  ManagedObject& bare = insert("Fragment");
  EXPECT_EQ(testing::ruvXMLDocumentText(bare),
            std::string(declaration) + "<ruvXML documentType=\"Tessivane XML\">\n    <Fragment>\n    </Fragment>\n</ruvXML>");
  set(bare, "charge", std::int32_t{1});
  EXPECT_THAT(testing::ruvXMLDocumentText(bare), EndsWith("    <Fragment charge=\"1\">\n    </Fragment>\n</ruvXML>"));
  // This local hides the fixture's part() for the rest of the test.
  ManagedObject& part = insert("Part");
  set(part, "name", std::string("only text children"));
  EXPECT_THAT(testing::ruvXMLDocumentText(part), EndsWith("        <name>only text children</name>\n    </Part>\n</ruvXML>"));
}

TEST_F(RuvXMLDocument, EmptyRelationshipsWriteNoContainerAndSubEntitiesInheritTheirParentsExchange) {
  ManagedObject& specimen = insert("Specimen");
  EXPECT_THAT(testing::ruvXMLDocumentText(specimen), ::testing::Not(HasSubstr("partList")));

  ManagedObject& labelled = part("p2", specimen, "LabelledPart");
  set(labelled, "tag", std::string("heavy"));
  ManagedObject& fragment = insert("Fragment");
  add(labelled, "fragments", fragment);
  Expected<XMLElement> document = testing::parseElementTree(testing::ruvXMLDocumentText(specimen));
  ASSERT_TRUE(document.has_value()) << document.error().message();
  // The parsed root is ruvXML, so its first child is the Specimen. The list keeps the name
  // partList, while the element inside is named after the sub-entity. The pointer leads into the
  // document, which must stay alive.
  const XMLElement* element = document->children().front().firstChild("partList")->firstChild("LabelledPart");
  ASSERT_NE(element, nullptr);
  EXPECT_NE(element->firstChild("tag"), nullptr);
  EXPECT_NE(element->firstChild("fragmentList"), nullptr) << "the part's containers, inherited";
}

TEST_F(RuvXMLDocument, RegisteredElementWriterReplacesTheGenericRule) {
  // The writer starts from the generic element, so the charge attribute is kept although the tag
  // becomes Ion. The start tag stays open for the note, and endObjectElement must close it. The
  // surrounding fragmentList is still written by the generic rule of the Part.
  exchangeRegistry().registerEntity(
      "Fragment", {.elementWriter = [](ManagedObject& object, RuvXMLOutput& output) {
        XMLElement element = ruvXMLElement(object);
        element.setName("Ion");
        startObjectElement(element, output.writer());
        output.writer().writeTextElement("note", "own writer");
        output.endObjectElement();
      }});
  ManagedObject& specimen = insert("Specimen");
  ManagedObject& holder = part("p", specimen);
  ManagedObject& fragment = insert("Fragment");
  set(fragment, "charge", std::int32_t{3});
  add(holder, "fragments", fragment);
  EXPECT_THAT(testing::ruvXMLDocumentText(specimen),
              HasSubstr("<fragmentList>\n"
                        "                    <Ion charge=\"3\">\n"
                        "                        <note>own writer</note>\n"
                        "                    </Ion>\n"));
}

TEST_F(RuvXMLDocument, RegisteredDocumentWriterReplacesTheGenericOne) {
  exchangeRegistry().registerEntity(
      "Fragment", {.ruvXMLDocumentWriter = [](ManagedObject&, const std::filesystem::path& destination) -> Expected<void> {
        // Answers an error on purpose: its text proves that the registered writer ran, was given
        // the destination, and had its result passed back unchanged.
        return unexpected(Error::io("streamed elsewhere: " + destination.filename().string()));
      }});
  testing::TemporaryFolder documents;
  Expected<void> written = writeRuvXMLDocument(insert("Fragment"), documents.path() / "f.ruvXML");
  ASSERT_FALSE(written.has_value());
  EXPECT_EQ(written.error().message(), "streamed elsewhere: f.ruvXML");
  EXPECT_TRUE(writeRuvXMLDocument(insert("Part"), documents.path() / "p.ruvXML").has_value()) << "other entities stay generic";
}

// A large object never makes one text of its whole document: the text is handed on in pieces.
TEST_F(RuvXMLDocument, StreamsLargeObjectsInPieces) {
  ManagedObject& specimen = insert("Specimen");
  for (int i = 0; i < 300; ++i) part("part " + std::to_string(i), specimen);
  // The document in one text, for comparison with the joined pieces.
  const std::string whole = testing::ruvXMLDocumentText(specimen);

  constexpr std::size_t pieceBytes = 512;
  // Room for a piece to run over its size by the element being written when the bound is reached:
  // 512 and 120 bytes make 632 the ceiling.
  constexpr std::size_t onePart = 120;  // the element of one part, with its indentation
  std::vector<std::string> pieces;
  Expected<void> written = writeRuvXMLDocument(
      specimen,
      [&pieces](std::string_view piece) -> Expected<void> {
        // Copies the piece, since a view need not stay valid after the sink returns.
        pieces.emplace_back(piece);
        return {};
      },
      pieceBytes);
  ASSERT_TRUE(written.has_value());
  // If pieces stay below 632 bytes on average, there must be more of them than the whole size
  // divided by 632. A single large piece would fail here.
  EXPECT_GT(pieces.size(), whole.size() / (pieceBytes + onePart));
  std::string joined;
  for (const std::string& piece : pieces) {
    EXPECT_LT(piece.size(), pieceBytes + onePart);
    joined += piece;
  }
  EXPECT_EQ(joined, whole);
}

TEST_F(RuvXMLDocument, FirstSinkErrorIsAnsweredAndNothingFollowsIt) {
  ManagedObject& specimen = insert("Specimen");
  // Fifty parts at 256 bytes a piece make far more than two pieces, so a writer that went on after
  // the error would call the sink again.
  for (int i = 0; i < 50; ++i) part("part " + std::to_string(i), specimen);
  int calls = 0;
  Expected<void> written = writeRuvXMLDocument(
      specimen,
      [&calls](std::string_view) -> Expected<void> {
        // The first piece is taken and the second refused, so the count must stop at 2.
        if (++calls == 2) return unexpected(Error::io("disk full"));
        return {};
      },
      256);
  ASSERT_FALSE(written.has_value());
  EXPECT_EQ(written.error().message(), "disk full");
  EXPECT_EQ(calls, 2);
}

TEST_F(RuvXMLDocument, WritesFilesAtomically) {
  testing::TemporaryFolder documents;
  const std::filesystem::path file = documents.path() / "Specimen.ruvXML";
  ManagedObject& specimen = insert("Specimen");
  set(specimen, "label", std::string("first"));
  ASSERT_TRUE(writeRuvXMLDocument(specimen, file).has_value());
  const std::string first = testing::fileText(file);
  EXPECT_EQ(first, testing::ruvXMLDocumentText(specimen));

  set(specimen, "label", std::string(8000, 'x'));
  // The lambda confines the file size limit to this one write; the scope ends on return, before
  // the test reads files again. A label of 8000 characters cannot fit into 1024 bytes.
  Expected<void> written = [&] {
    testing::FileSizeLimitScope limit(1024);
    return writeRuvXMLDocument(specimen, file);
  }();

  ASSERT_FALSE(written.has_value());
  // The error names the file the caller asked for.
  EXPECT_THAT(written.error().message(), HasSubstr(file.string()));
  EXPECT_EQ(testing::fileText(file), first) << "a failed write leaves the old file";
  EXPECT_THAT(testing::folderEntries(documents.path()), ElementsAre("Specimen.ruvXML")) << "no temporary file is left behind";
}

TEST_F(RuvXMLDocument, CharactersXMLForbidsAreLeftOutAndCounted) {
  // The label literal is split after each hex escape, because b and c are hex digits and would
  // otherwise be read as part of the number.
  ManagedObject& specimen = insert("Specimen");
  set(specimen, "label", std::string("a\x01" "b\x1f" "c\td"));
  ::testing::internal::CaptureStderr();
  // Written while stderr is captured, so that the warning ends up in the log read on the next
  // line.
  const std::string document = testing::ruvXMLDocumentText(specimen);
  const std::string log = ::testing::internal::GetCapturedStderr();
  // Of the three control characters the two below the tab's company, 01 and 1F, are dropped, and
  // the tab stays, as XML 1.0 allows it. That makes the count 2.
  EXPECT_THAT(document, HasSubstr("<label>abc\td</label>"));
  EXPECT_THAT(log, HasSubstr("2 characters that XML does not allow were left out"));
  // The warning carries the object's URI, so that the affected object can be found.
  EXPECT_THAT(log, HasSubstr(specimen.objectID().uriRepresentation()));
}

// The stored identification entities through the generic layer alone (their relationships are
// registered by their own exchange).
TEST(RuvXMLDocumentOfStoredEntities, SearchResultAndProteinGroupReadBack) {
  testing::TestProcessDelegate delegate;
  delegate.openStore(tessivaneModel());
  ManagedObjectContext& context = delegate.managedObjectContext();
  auto* result = *context.insertNewObject<DatabaseSearchResult>("DatabaseSearchResult");
  // The values cover text with markup characters, an integer, a UUID, a URL, a fraction and a
  // flag, so each has to survive its own conversion to text and back.
  result->setDatabaseSearchResultName("Search <1> & more");
  result->setNumberOfProteins(12);
  result->setIdTag(Uuid::random());
  result->setResultURLString("file:///searches/F001.dat");
  auto* group = *context.insertNewObject<ProteinGroup>("ProteinGroup");
  group->setName("group");
  group->setO18LabellingDegree(0.975);
  group->setObjectStoreMember(true);

  testing::TemporaryFolder folder;
  // The list type is spelled out because the two pointers have different classes and would not
  // deduce to one type.
  for (ManagedObject* object : std::initializer_list<ManagedObject*>{result, group}) {
    const std::string entity = object->entity().name();
    SCOPED_TRACE(entity);
    const std::filesystem::path file = folder.path() / (entity + ".ruvXML");
    ASSERT_TRUE(writeRuvXMLDocument(*object, file).has_value());
    Expected<XMLElement> document = testing::parseElementTree(testing::fileText(file));
    ASSERT_TRUE(document.has_value()) << document.error().message();
    EXPECT_EQ(document->name(), "ruvXML");
    EXPECT_EQ(document->attributes(), (std::vector<XMLElement::Attribute>{{"documentType", "Tessivane XML"}}));
    ASSERT_EQ(document->children().size(), 1u);
    const XMLElement& element = document->children().front();
    EXPECT_EQ(element.name(), entity);

    // A new object of the same entity, filled from the parsed element alone.
    ManagedObject* copy = *context.insertNewObjectForEntityForName(entity);
    testing::restoreFromElement(*copy, element);
    // Goes through the attributes of the entity description, not a fixed list, so attributes left
    // unset above are compared too, and one added to the model is covered without a change here.
    for (const AttributeDescription* attribute : object->entity().attributes()) {
      EXPECT_TRUE(sameExchangeValue(*copy->valueForKey(attribute->name()), *object->valueForKey(attribute->name())))
          << attribute->name();
    }
  }
}

}  // namespace
}  // namespace tessivane
