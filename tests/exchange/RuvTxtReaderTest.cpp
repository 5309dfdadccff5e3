// Reading ruvTxt documents of the exchange test model (RuvTxtTestDocuments.h): the reader chain and the
// container stack, the errors of malformed documents with their exact texts and places, the name
// lookup of a join, and the document as a file (UTF-8, line ends, size bound).
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "ExchangeTestModel.h"
#include "RuvTxtTestDocuments.h"
#include "platform/store/FetchRequest.h"
#include "platform/store/ManagedObjectContext.h"
#include "exchange/RuvTxtEntityReader.h"
#include "exchange/RuvTxtImporter.h"
#include "exchange/RuvTxtImporterError.h"
#include "exchange/RuvTxtReaderRegistry.h"
#include "exchange/RuvTxtText.h"

namespace tessivane::testing {
namespace {

// Feeds small tab-separated texts to a RuvTxtImporter and checks what it leaves behind: the
// objects, the open containers, or the exact error. read() writes the text to a file and replaces
// importer_, so that a test can look at the root object, the stack and the cursor after the read.
// The reads of one test share one context, so objects of an earlier read are still there and
// counts add up. SetUp registers the default readers; a test that needs another rule registers its
// own before it reads. The last test calls a reader directly, with CursorImporter in the
// importer's place.
class RuvTxtReaderTest : public ExchangeStoreTest {
protected:
  // The base sets up first, because services() comes from it. A later registration for the same
  // entity replaces the one made here.
  void SetUp() override {
    ExchangeStoreTest::SetUp();
    registerTestRuvTxtReaders(services());
  }

  // Binary mode keeps the line ends exactly as the test spelled them. The stream is a temporary,
  // so the file is flushed and closed before the path is returned. A second call with the same
  // name overwrites the file.
  std::filesystem::path writeDocument(std::string_view text, std::string_view fileName = "document.txt") {
    std::filesystem::path path = folder_.path() / fileName;
    std::ofstream(path, std::ios::binary) << text;
    return path;
  }

  // Reads text into the main context; the importer stays for inspection.
  Expected<void> read(std::string_view text) {
    importer_ = std::make_unique<RuvTxtImporter>(writeDocument(text), context());
    return importer_->readDocument();
  }

  // Finds the objects of the entity in the context, whichever read or insert made them. A failed
  // fetch is reported and answers an empty list, so the test goes on.
  std::vector<ManagedObject*> all(std::string_view entityName) {
    Expected<ObjectList> found = context().executeFetchRequest({.entityName = std::string(entityName)});
    EXPECT_TRUE(found.has_value());
    return found ? *found : ObjectList{};
  }

  // A value that is not a string, an unset one included, answers "<nil>", which keeps a missing
  // text apart from an empty one.
  std::string text(ManagedObject& object, std::string_view key) {
    PropertyValue value = get(object, key);
    return std::holds_alternative<std::string>(value) ? std::get<std::string>(value) : "<nil>";
  }

  // Sorted, so that a comparison does not depend on the order of the relationship. The value must
  // hold an ObjectList, otherwise std::get throws.
  std::vector<std::string> namesOf(const PropertyValue& members) {
    std::vector<std::string> names;
    for (ManagedObject* member : std::get<ObjectList>(members)) names.push_back(text(*member, "name"));
    std::ranges::sort(names);
    return names;
  }

  // The importer of the latest read; null until a test has read something.
  std::unique_ptr<RuvTxtImporter> importer_;
};

// Traces the pops of the test readers: the second fragment is followed by a Part and pops P1, P2
// is followed by P3 and pops itself, and the third fragment is followed by the closing line of
// empty cells and pops nothing. That leaves the specimen and P3 on the stack.
TEST_F(RuvTxtReaderTest, TheStackFollowsTheTreeOfTheDocument) {
  // A part with two fragments, a part without, a part with one.
  ASSERT_TRUE(read(ruvTxtDocumentOf({ruvTxtTestHeader, "Specimen\t\t\tS\t7", "Part\tSpecimen\tparts\t\t\tP1\t1.5",
                               "Fragment\tPart\tfragments\t\t\t\t\t1", "Fragment\tPart\tfragments\t\t\t\t\t2",
                               "Part\tSpecimen\tparts\t\t\tP2", "Part\tSpecimen\tparts\t\t\tP3",
                               "Fragment\tPart\tfragments\t\t\t\t\t3", "\t\t\t"}))
                  .has_value());
  ASSERT_NE(importer_->rootObject(), nullptr);
  ManagedObject& specimen = *importer_->rootObject();
  EXPECT_EQ(text(specimen, "label"), "S");
  EXPECT_EQ(std::get<std::int32_t>(get(specimen, "alpha")), 7);
  EXPECT_EQ(namesOf(get(specimen, "parts")), (std::vector<std::string>{"P1", "P2", "P3"}));
  for (ManagedObject* part : all("Part")) {
    std::vector<std::int32_t> charges;
    // The named value keeps the list alive during the loop. Before C++23, looping over std::get of
    // a temporary would walk a list that is already destroyed.
    const PropertyValue fragments = get(*part, "fragments");
    for (ManagedObject* fragment : std::get<ObjectList>(fragments))
      charges.push_back(std::get<std::int32_t>(get(*fragment, "charge")));
    std::ranges::sort(charges);
    const std::string name = text(*part, "name");
    if (name == "P1") {
      EXPECT_EQ(charges, (std::vector<std::int32_t>{1, 2}));
      EXPECT_EQ(std::get<double>(get(*part, "mass")), 1.5);
    } else if (name == "P2") {
      EXPECT_TRUE(charges.empty());
    } else {
      EXPECT_EQ(charges, (std::vector<std::int32_t>{3}));
    }
  }
  // The specimen and the last part with fragments are still open when the objects end.
  const std::vector<ManagedObject*>& stack = importer_->containerStack().items;
  // An assertion, not an expectation, because the next lines index the stack.
  ASSERT_EQ(stack.size(), 2u);
  EXPECT_EQ(stack[0], &specimen);
  EXPECT_EQ(text(*stack[1], "name"), "P3");
  EXPECT_FALSE(importer_->importedObjectName().has_value());  // no naming row for the test model
}

// The writer's document of a specimen reads back into the same tree.
TEST_F(RuvTxtReaderTest, ReadsBackWhatTheWriterWrote) {
  // The tree has two parts whose fragments carry different charges, 2 under A and 3 under B, so a
  // fragment linked to the wrong part would show.
  ManagedObject& specimen = insert("Specimen");
  set(specimen, "label", std::string("written"));
  for (std::string name : {"A", "B"}) {
    ManagedObject& part = insert("Part");
    set(part, "name", name);
    add(specimen, "parts", part);
    ManagedObject& fragment = insert("Fragment");
    set(fragment, "charge", std::int32_t{name == "A" ? 2 : 3});
    add(part, "fragments", fragment);
  }
  // The text is taken from the originals, which stay in the context while it is read back.
  const std::string document = ruvTxtDocumentText(specimen);
  ASSERT_TRUE(context().save().has_value());
  ASSERT_TRUE(read(document).has_value());
  ManagedObject& copy = *importer_->rootObject();
  // Without this check the comparisons below could pass by comparing the original with itself.
  ASSERT_NE(&copy, &specimen);
  EXPECT_EQ(text(copy, "label"), "written");
  EXPECT_EQ(namesOf(get(copy, "parts")), (std::vector<std::string>{"A", "B"}));
  const PropertyValue parts = get(copy, "parts");
  for (ManagedObject* part : std::get<ObjectList>(parts)) {
    // Copies the list out of the temporary value, so it can be used in the lines that follow.
    const ObjectList fragments = std::get<ObjectList>(get(*part, "fragments"));
    ASSERT_EQ(fragments.size(), 1u);
    EXPECT_EQ(std::get<std::int32_t>(get(*fragments.front(), "charge")), text(*part, "name") == "A" ? 2 : 3);
  }
}

struct BadDocument {
  std::string_view name;
  std::string text;
  std::int64_t code;
  std::string message;
  std::string location;
};

// Each text goes through the same steps: the importer's error must be a readerError, and the code
// and message are checked on the error it wraps, while the place is read from the outer one.
TEST_F(RuvTxtReaderTest, RefusesMalformedDocumentsWithTheirExactErrorsAndPlaces) {
  const std::string tooFew = "The ruvTxt file seems to be malformed. There are too few columns in the text file.";
  // Columns count cells. In the value beyond the header, three tabs put S in column 4 and six more
  // put 9 in column 10; the header has 8 columns, and the empty ninth cell raises no error. P1
  // stands in column 6, which is "name", an attribute a Specimen lacks. A Fragment offered to
  // "parts" gets the same message as a relationship that does not exist. An empty line is code 158
  // right after the header but 160 after an object.
  const BadDocument cases[] = {
      {"a line of two cells", ruvTxtDocumentOf({ruvTxtTestHeader, "Specimen\tx"}), 160, tooFew, "line 2"},
      {"an empty line after an object", ruvTxtDocumentOf({ruvTxtTestHeader, "Specimen\t\t\tS", ""}), 160, tooFew, "line 3"},
      {"an unknown entity", ruvTxtDocumentOf({ruvTxtTestHeader, "Specimen\t\t\tS", "Sample\tSpecimen\tparts"}), 158,
       "Tried to read in an object called \"Sample\" which does not exist in the current store.", "line 3, column 1"},
      {"a value beyond the header", ruvTxtDocumentOf({ruvTxtTestHeader, "Specimen\t\t\tS\t\t\t\t\t\t9"}), 160,
       "The ruvTxt file seems to be malformed. Tried to read in an attribute value for the object Specimen in a column "
       "beyond the last header column.",
       "line 2, column 10"},
      {"an unknown attribute", ruvTxtDocumentOf({ruvTxtTestHeader, "Specimen\t\t\tS\t\tP1"}), 159,
       "The ruvTxt file seems to be malformed. Tried to assign an attribute value of the attribute name to the object "
       "Specimen. But the object does not possess this attribute.",
       "line 2, column 6"},
      {"a relationship the container lacks", ruvTxtDocumentOf({ruvTxtTestHeader, "Specimen\t\t\tS", "Part\tSpecimen\tpieces"}), 160,
       "The ruvTxt file seems to be malformed. Tried to add an object to the relationship \"pieces\" of object Specimen "
       "which does not exist.",
       "line 3, column 3"},
      {"a relationship to other objects", ruvTxtDocumentOf({ruvTxtTestHeader, "Specimen\t\t\tS", "Fragment\tSpecimen\tparts"}), 160,
       "The ruvTxt file seems to be malformed. Tried to add an object to the relationship \"parts\" of object Specimen "
       "which does not exist.",
       "line 3, column 3"},
      {"a header followed by a carriage return", std::string(ruvTxtTestHeader) + "\r", 158,
       "Tried to read in an object called \"\" which does not exist in the current store.", "line 2, column 1"},
  };
  for (const BadDocument& c : cases) {
    Expected<void> result = read(c.text);
    ASSERT_FALSE(result.has_value()) << c.name;
    EXPECT_EQ(RuvTxtImporterError::caseOf(result.error()), RuvTxtImporterError::Case::readerError) << c.name;
    const Error* reason = RuvTxtImporterError::underlyingError(result.error());
    // Stops here on null, since the lines below dereference the reason.
    ASSERT_NE(reason, nullptr) << c.name;
    EXPECT_TRUE(reason->is("Tessivane_Error", c.code)) << c.name << ": " << reason->code();
    EXPECT_EQ(reason->message(), c.message) << c.name;
    EXPECT_EQ(RuvTxtImporterError::location(result.error()), c.location) << c.name;
    // After a failure no reader may be left waiting for a next line.
    EXPECT_FALSE(importer_->nextReader().has_value()) << c.name;
  }
}

TEST_F(RuvTxtReaderTest, AnObjectOfAnEntityWithoutReaderIsRefusedAndDeleted) {
  // A null reader makes Fragment an entity that the store knows but that cannot be read. That is
  // code 157, unlike the 158 for an entity the store does not have.
  readerRegistry().registerReader("Fragment", nullptr);
  Expected<void> result =
      read(ruvTxtDocumentOf({ruvTxtTestHeader, "Specimen\t\t\tS", "Part\tSpecimen\tparts\t\t\tP", "Fragment\tPart\tfragments"}));
  ASSERT_FALSE(result.has_value());
  const Error* reason = RuvTxtImporterError::underlyingError(result.error());
  ASSERT_NE(reason, nullptr);
  EXPECT_TRUE(reason->is("Tessivane_Error", 157));
  EXPECT_EQ(reason->message(),
            "Tried to read in an object called \"Fragment\" which can not be read in via the ruvTxt format.");
  // The object was of a known entity, yet nothing of it may remain once its reader turns out to be
  // missing.
  EXPECT_TRUE(all("Fragment").empty());
  EXPECT_EQ(all("Part").size(), 1u);  // what was read before stays, for the caller to discard
}

TEST_F(RuvTxtReaderTest, AHeaderAloneGivesNoObject) {
  // The text has no carriage return at its end. With one, an empty second line would follow and be
  // refused with code 158, as the malformed documents show.
  ASSERT_TRUE(read(ruvTxtTestHeader).has_value());
  EXPECT_EQ(importer_->rootObject(), nullptr);
  EXPECT_FALSE(importer_->importedObjectName().has_value());
  EXPECT_TRUE(all("Specimen").empty());
}

// A line of three cells restores nothing and still takes its place; the last object line may end the
// text.
TEST_F(RuvTxtReaderTest, LinesOfThreeCellsAndADocumentWithoutClosingLine) {
  // Three cells are the least a line may have: object, container and relationship. Two are refused
  // as too few columns.
  ASSERT_TRUE(read(std::string(ruvTxtTestHeader) + "\rSpecimen\t\t\rPart\tSpecimen\tparts").has_value());
  ASSERT_NE(importer_->rootObject(), nullptr);
  EXPECT_EQ(text(*importer_->rootObject(), "label"), "<nil>");
  EXPECT_EQ(std::get<ObjectList>(get(*importer_->rootObject(), "parts")).size(), 1u);
  // The index counts from 0 with the header, so 2 is the Part line. No line follows it, and the
  // cursor stays there.
  EXPECT_EQ(importer_->lineIndex(), 2);
  // The cells are present but empty at the end, which is not the same as having no value.
  EXPECT_EQ(importer_->lineComponents(), std::optional<RuvTxtCells>(RuvTxtCells{}));
}

// A join links the objects its cell names: empty names are skipped, a name that several objects
// carry links the first, a line too short for the column reads its attributes only.
TEST_F(RuvTxtReaderTest, TheNameLookupLinksNamedObjects) {
  // Replaces the Specimen reader from SetUp. "Part Names" is no attribute of a Specimen, and the
  // default reader refuses a value under such a heading with code 159, hence
  // skipsUnknownAttributes.
  readerRegistry().registerReader(
      "Specimen", std::make_shared<const RuvTxtEntityReader>(RuvTxtEntityReader::Options{
                      .skipsUnknownAttributes = true,
                      .nameLookup = RuvTxtNameLookup{"Part Names", "Part", "name", "parts"}}));
  // Two parts share the name A and one has no name, so that the lookup has a duplicate and an
  // unnamed object to deal with.
  for (std::optional<std::string> name : {std::optional<std::string>("A"), std::optional<std::string>("A"),
                                          std::optional<std::string>(), std::optional<std::string>("B")}) {
    ManagedObject& part = insert("Part");
    if (name) set(part, "name", *name);
  }
  ASSERT_TRUE(context().save().has_value());
  // Only the columns this test needs: label has index 3 and the names to join have index 4.
  const std::string header = "Object\tContainer\tContainer-Object Relationship\tlabel\tPart Names";

  ASSERT_TRUE(read(ruvTxtDocumentOf({header, "Specimen\t\t\tS\tA;;A;B;C", "\t\t\t"})).has_value());
  // Of "A;;A;B;C" the first A links one of the two parts of that name, the empty name is skipped,
  // the second A adds nothing more, B is linked, and C, which no part carries, is passed over
  // without an error.
  EXPECT_EQ(namesOf(get(*importer_->rootObject(), "parts")), (std::vector<std::string>{"A", "B"}));

  ASSERT_TRUE(read(ruvTxtDocumentOf({header, "Specimen\t\t\tS\t", "\t\t\t"})).has_value());
  EXPECT_TRUE(std::get<ObjectList>(get(*importer_->rootObject(), "parts")).empty());  // the unnamed part stays out

  // This line has four cells, so index 4 does not exist. The line before it had that cell, but
  // empty.
  ASSERT_TRUE(read(ruvTxtDocumentOf({header, "Specimen\t\t\tshort", "\t\t\t"})).has_value());
  EXPECT_EQ(text(*importer_->rootObject(), "label"), "short");
  EXPECT_TRUE(std::get<ObjectList>(get(*importer_->rootObject(), "parts")).empty());
}

// A document reads alike whether its lines end with CR, CR LF or LF.
TEST_F(RuvTxtReaderTest, ReadsLinesEndedByCarriageReturnsLineFeedsOrBoth) {
  const std::string document =
      ruvTxtDocumentOf({ruvTxtTestHeader, "Specimen\t\t\tS", "Part\tSpecimen\tparts\t\t\tP", "\t\t\t"});
  for (std::string_view lineEnd : {"\r", "\r\n", "\n"}) {
    // Names the line end in words, because the control characters themselves would be unreadable
    // in a failure message.
    SCOPED_TRACE(lineEnd == "\r" ? "CR" : lineEnd == "\n" ? "LF" : "CR LF");
    std::string ended;
    // The document uses carriage returns; each one is swapped for the line end under test, and the
    // other characters are kept.
    for (char c : document) ended += c == '\r' ? std::string(lineEnd) : std::string(1, c);
    ASSERT_TRUE(read(ended).has_value());
    ASSERT_NE(importer_->rootObject(), nullptr);
    EXPECT_EQ(text(*importer_->rootObject(), "label"), "S");
    EXPECT_EQ(namesOf(get(*importer_->rootObject(), "parts")), (std::vector<std::string>{"P"}));
  }
  // The first line end found holds for the whole text. Here it is CR LF, so the single LF after it
  // stays in the second line.
  EXPECT_EQ(splitRuvTxtLines("a\r\n\nb"), (std::vector<std::string_view>{"a", "\nb"}));
  // Here LF comes first, so the CR is part of the second line, and the LF at the end gives a last,
  // empty line.
  EXPECT_EQ(splitRuvTxtLines("a\nb\rc\n"), (std::vector<std::string_view>{"a", "b\rc", ""}));
}

TEST_F(RuvTxtReaderTest, DecodesUtf8AndRefusesWhatIsNot) {
  // Two-byte characters must come back as the same bytes, next to plain ASCII ones.
  ASSERT_TRUE(read(ruvTxtDocumentOf({ruvTxtTestHeader, "Specimen\t\t\t\xC2\xB1 \xC3\xA9t\xC3\xA9", "\t\t\t"})).has_value());
  EXPECT_EQ(text(*importer_->rootObject(), "label"), "\xC2\xB1 \xC3\xA9t\xC3\xA9");

  // The byte EF opens a UTF-8 character of three bytes, but the letter v that follows cannot
  // continue it. The column counts bytes here, not cells: 8 for Specimen, 3 tabs, then n and a
  // make 13, so the byte is at 14.
  importer_ = std::make_unique<RuvTxtImporter>(
      writeDocument(ruvTxtDocumentOf({ruvTxtTestHeader, "Specimen\t\t\tna\xEFve"}), "Latin1.ruvTxt"), context());
  Expected<void> result = importer_->readDocument();
  ASSERT_FALSE(result.has_value());
  EXPECT_TRUE(result.error().is("Tessivane_Error", 164));  // unwrapped
  EXPECT_EQ(result.error().message(),
            "Error when reading the rutTxt-file \"Latin1.ruvTxt\"\rReason: The text is not UTF-8: the byte in line 2, "
            "column 14 begins no character.");
  EXPECT_EQ(all("Specimen").size(), 1u);  // the one read before
}

// What hostile input could make grow is bounded: a line's bytes, its cells, the objects read. The
// lines before the one refused are read, for the caller to discard.
TEST_F(RuvTxtReaderTest, RefusesALineOrADocumentBeyondItsBounds) {
  const std::string_view specimenLine = "Specimen\t\t\tSpecimen S";
  const std::string document =
      ruvTxtDocumentOf({ruvTxtTestHeader, specimenLine, "Part\tSpecimen\tparts\t\t\tP", "\t\t\t"});
  // One set of bounds and the text the refusal must contain.
  struct Case {
    const char* name;
    RuvTxtLineStream::Limits limits;
    std::size_t maximumObjects;
    std::string_view reason;  // empty: the document reads
  };
  // The header, with 75 bytes, is the longest line of this document, so its size is the tightest
  // bound that lets the document through.
  const std::size_t longest = ruvTxtTestHeader.size();
  // Seven tabs separate eight cells.
  const std::size_t headerCells = static_cast<std::size_t>(std::ranges::count(ruvTxtTestHeader, '\t')) + 1;
  const Case cases[] = {
      {"a line one byte too long", {.maximumLineBytes = longest - 1}, 10, "line 1 is longer than"},
      {"lines that just fit", {.maximumLineBytes = longest, .maximumCells = headerCells}, 10, ""},
      {"a line of too many cells", {.maximumCells = headerCells - 1}, 10, "line 1 has more than"},
      {"more objects than allowed", {}, 1, "more than 1 objects"},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    importer_ = std::make_unique<RuvTxtImporter>(writeDocument(document, "Big.txt"), context());
    // The bounds are set before readDocument, which applies them while it reads.
    importer_->setLineLimits(test.limits);
    importer_->setMaximumObjects(test.maximumObjects);
    Expected<void> result = importer_->readDocument();
    if (test.reason.empty()) {
      // The streamed text is evaluated only when the expectation fails, so error() is not touched
      // on a result that has none.
      EXPECT_TRUE(result.has_value()) << result.error().description();
      continue;
    }
    ASSERT_FALSE(result.has_value());
    EXPECT_TRUE(result.error().is("Tessivane_Error", 164));
    EXPECT_TRUE(result.error().message().starts_with("Error when reading the rutTxt-file \"Big.txt\"\rReason: "))
        << result.error().message();
    EXPECT_THAT(result.error().message(), ::testing::HasSubstr(test.reason));
  }
  // A long line further on ends the read there.
  importer_ = std::make_unique<RuvTxtImporter>(
      writeDocument(ruvTxtDocumentOf({ruvTxtTestHeader, "Specimen\t\t\tS",
                                      "Part\tSpecimen\tparts\t\t\t" + std::string(200, 'P'), "\t\t\t"}),
                    "Long.txt"),
      context());
  // The 75 bytes of the header and the short Specimen line pass; the Part line has 22 bytes before
  // its 200 letters and is refused.
  importer_->setLineLimits({.maximumLineBytes = 100});
  Expected<void> result = importer_->readDocument();
  ASSERT_FALSE(result.has_value());
  EXPECT_THAT(result.error().message(), ::testing::HasSubstr("line 3 is longer than 100 bytes"));
}

TEST_F(RuvTxtReaderTest, AMissingDocumentOrAFolderIsNotReadable) {
  // No path at all, a path without a file, and a path that is a folder must end in the same case.
  for (std::optional<std::filesystem::path> url :
       {std::optional<std::filesystem::path>(), std::optional(folder_.path() / "absent.txt"), std::optional(folder_.path())}) {
    RuvTxtImporter importer(url, context());
    Expected<void> result = importer.readDocument();
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(RuvTxtImporterError::caseOf(result.error()), RuvTxtImporterError::Case::ruvTxtFileNotReadable);
  }
}

TEST_F(RuvTxtReaderTest, FindsHeaderComponentsFromAStart) {
  // The header ends with a second "name", so that name stands at indexes 5 and 8 of nine columns.
  ASSERT_TRUE(read(std::string(ruvTxtTestHeader) + "\tname").has_value());
  EXPECT_EQ(importer_->indexOfHeaderComponent("name"), 5u);
  // The search begins at the given index, so starting at 6 passes over the first match.
  EXPECT_EQ(importer_->indexOfHeaderComponent("name", 6), 8u);
  // A start just past the last column, or far past it, finds nothing and is no error.
  EXPECT_EQ(importer_->indexOfHeaderComponent("name", 9), std::nullopt);
  EXPECT_EQ(importer_->indexOfHeaderComponent("name", 100), std::nullopt);
  EXPECT_EQ(importer_->indexOfHeaderComponent("m/z"), std::nullopt);
}

// An importer as a reader sees it, with the cursor set by the test.
class CursorImporter final : public RuvTxtImporterProtocol {
public:
  // header_ is split from lines_, which works because lines_ is declared, and so initialised,
  // before it. There must be at least one line, since front() of an empty vector is undefined, and
  // the texts must outlive this object, which keeps only views.
  CursorImporter(ManagedObjectContext* context, std::vector<std::string_view> lines)
      : context_(context), lines_(std::move(lines)), header_(splitRuvTxtCells(lines_.front())) {}
  ManagedObjectContext* managedObjectContext() const override { return context_; }
  std::span<const std::string_view> headerComponents() const override { return header_; }
  Stack<ManagedObject*>& containerStack() override { return stack_; }
  const std::optional<RuvTxtObjectReader>& nextReader() const override { return next_; }
  void setNextReader(std::optional<RuvTxtObjectReader> reader) override { next_ = reader; }
  // Answers a line for 0 up to the last index and nothing outside it. The sign is tested before
  // the cast to an unsigned type.
  std::optional<std::string_view> line(std::int64_t index) const override {
    if (index < 0 || static_cast<std::size_t>(index) >= lines_.size()) return std::nullopt;
    return lines_[static_cast<std::size_t>(index)];
  }
  std::int64_t lineIndex() const override { return index_; }
  void setLineIndex(std::int64_t index) override { index_ = index; }
  const std::optional<RuvTxtCells>& lineComponents() const override { return cells_; }
  void setLineComponents(std::optional<RuvTxtCells> cells) override { cells_ = std::move(cells); }
  // Finds no column for any name; the reader calls in this test end at their checks of the
  // environment and the cursor.
  std::optional<std::size_t> indexOfHeaderComponent(std::string_view, std::optional<std::size_t>) const override {
    return std::nullopt;
  }

private:
  // Not owned, and null when a test wants an environment without a context.
  ManagedObjectContext* context_;
  std::vector<std::string_view> lines_;
  std::vector<std::string_view> header_;
  Stack<ManagedObject*> stack_;
  std::optional<RuvTxtObjectReader> next_;
  // The first line after the header.
  std::int64_t index_ = 1;
  std::optional<RuvTxtCells> cells_;
};

TEST_F(RuvTxtReaderTest, TheEnvironmentIsCheckedBeforeTheCursor) {
  ManagedObject& specimen = insert("Specimen");
  const RuvTxtEntityReader reader;
  // Answers the code of the wrapped error, or 0 when the call succeeded or wraps no error.
  const auto codeOf = [](const Expected<void>& result) {
    const Error* reason = result ? nullptr : RuvTxtImporterError::underlyingError(result.error());
    return reason != nullptr ? reason->code() : 0;
  };
  // With a header and one object line only indexes 0 and 1 exist, so each of these lies outside
  // and expects 155.
  for (std::int64_t index : {-1, 2, 3}) {
    CursorImporter importer(&context(), {ruvTxtTestHeader, "Specimen\t\t\tS"});
    importer.setLineIndex(index);
    EXPECT_EQ(codeOf(reader.readRuvTxtObject(specimen, importer)), index == 2 || index == 3 || index < 0 ? 155 : 0);
  }
  CursorImporter withoutContext(nullptr, {ruvTxtTestHeader, "Specimen\t\t\tS"});
  // The index is wrong as well, so code 154 instead of 155 shows that the missing context is
  // noticed first.
  withoutContext.setLineIndex(-1);
  Expected<void> result = reader.readRuvTxtObject(specimen, withoutContext);
  EXPECT_EQ(codeOf(result), 154);
  EXPECT_EQ(RuvTxtImporterError::underlyingError(result.error())->message(),
            "The ruvTxt import environment is not properly set up.");
}

}  // namespace
}  // namespace tessivane::testing
