// Molecular reference groups with their references in both exchange formats: the lines written,
// round trips into a second store, and the cells and elements a writer of ours would not make.
#include <fmt/format.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <any>
#include <filesystem>

#include "ExchangeTestModel.h"
#include "IdentificationExchangeTestSupport.h"
#include "numerics/chemistry/ModifiedResidue.h"
#include "numerics/chemistry/Residue.h"
#include "numerics/chemistry/ResidueLibrary.h"
#include "platform/archive/KeyedArchiver.h"
#include "platform/core/RecordingReportSink.h"
#include "platform/settings/UserDefaults.h"
#include "platform/store/AttributeDescription.h"
#include "platform/store/EntityDescription.h"
#include "platform/store/ManagedObjectContext.h"
#include "stored/Chromatogram.h"
#include "stored/MolecularReference.h"
#include "stored/MolecularReferenceGroup.h"
#include "exchange/AttributeTextCoding.h"
#include "exchange/ExchangeNumbers.h"
#include "exchange/MolecularReferenceExchange.h"
#include "exchange/RuvTxtDocumentWriter.h"
#include "exchange/RuvTxtImporterError.h"
#include "exchange/RuvXMLDocumentWriter.h"

namespace tessivane {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

// A reference's values, the code of its residue, its colour and its group's name.
std::string referenceDump(const MolecularReference& reference) {
  std::shared_ptr<Residue> residue = molecularReferenceResidue(reference);
  const MolecularReferenceGroup* group = reference.molecularReferenceGroup();
  return fmt::format("{} delta={} neutrons={} residue={} color={} group={}", reference.name().value_or("-"),
                     reference.deltaMass() ? exchangeNumberText(*reference.deltaMass()) : "-",
                     reference.numberOfNeutrons() ? std::to_string(*reference.numberOfNeutrons()) : "-",
                     residue ? residue->code().value_or("?") : "none",
                     reference.color().components() ? molecularReferenceColorText(reference.color()) : "named",
                     group != nullptr ? group->name().value_or("-") : "none");
}

// Sorting makes the result independent of the order in which the relationship hands out its
// references, so groups from two stores compare equal when their references do. The order is by
// text, so makeGroup's references come out as "13C Cys", "colour only", "plain".
std::vector<std::string> referenceDumps(const MolecularReferenceGroup& group) {
  std::vector<std::string> dumps;
  for (const MolecularReference* reference : group.molecularReferences()) dumps.push_back(referenceDump(*reference));
  std::ranges::sort(dumps);
  return dumps;
}

// Fixture that gives the importer a residue library with known contents. Tests build a group with
// makeGroup or addReference and write it, or hand a literal document to readOneReference, then
// compare what was read through referenceDump.
class MolecularReferenceGroupExchangeTest : public testing::IdentificationExchangeTest {
protected:
  // "Mox" goes in only as a modified residue, not among the plain residues, so a test can tell
  // whether a code is looked up in the one list or the other.
  void SetUp() override {
    IdentificationExchangeTest::SetUp();
    residues_.setResidues(ResidueLibrary::standardAminoAcids());
    auto oxidised = std::make_shared<ModifiedResidue>();
    oxidised->setCode("Mox");
    residues_.setModifiedResidues({oxidised});
    delegate_.setResidueLibrary(&residues_);
  }
  // The library is a member of this class and is destroyed before the base class's members, so the
  // delegate's pointer to it is cleared first.
  void TearDown() override {
    delegate_.setResidueLibrary(nullptr);
    IdentificationExchangeTest::TearDown();
  }

  // Builds and saves one reference for each combination the formats must keep apart: residue with
  // colour, colour without residue, and neither. The residue is cleared explicitly on the last two
  // because a new reference starts with one.
  MolecularReferenceGroup& makeGroup() {
    auto* group = insert<MolecularReferenceGroup>("MolecularReferenceGroup");
    group->setName("Heavy");
    auto* labelled = addReference(*group, "13C Cys", 6);
    labelled->setResidueBasedUpon(residueArchive("C"));
    labelled->setColor(Color::sRGB(1.0, 0.0, 0.0, 1.0));
    auto* colourOnly = addReference(*group, "colour only", 2);
    colourOnly->setResidueBasedUpon(std::nullopt);
    colourOnly->setColor(Color::sRGB(0.25, 0.5, 0.75, 0.5));
    // No colour is set here, so the reference keeps its initial one, which has no components and
    // dumps as "named". Its zero neutrons must come out as "0" rather than as an empty cell.
    auto* plain = addReference(*group, "plain", 0);
    plain->setResidueBasedUpon(std::nullopt);
    // EXPECT rather than ASSERT, since a fatal assertion can only be used in a function returning
    // void.
    EXPECT_TRUE(context().save().has_value());
    return *group;
  }

  // Linking from the reference's side is enough for it to appear in the group's
  // molecularReferences. No delta mass is set here, yet the tests expect one that follows from the
  // neutron count: 6 neutrons give 6 times neutronMass.
  MolecularReference* addReference(MolecularReferenceGroup& group, std::string name, std::int32_t neutrons) {
    auto* reference = insert<MolecularReference>("MolecularReference");
    reference->setName(std::move(name));
    reference->setNumberOfNeutrons(neutrons);
    reference->setMolecularReferenceGroup(&group);
    return reference;
  }

  // Searches only the plain residues, so "Mox" would not be found. An unknown code fails the test
  // without stopping it and gives an empty archive.
  ArchivedBytes residueArchive(std::string_view code) {
    for (const std::shared_ptr<Residue>& residue : residues_.residues())
      if (residue->code() == code) return ArchivedBytes{KeyedArchiver::archivedDataWithRootObject(*residue)};
    ADD_FAILURE() << "no residue " << code;
    return {};
  }

  // Reads a document of a group with one reference line, the reference's cells given after its
  // leading cells; answers the group read.
  MolecularReferenceGroup* readOneReference(std::string_view leadingCells, std::string_view cells) {
    // The two name columns belong to different objects: the first is the group's, the second the
    // reference's. The format string leaves the group's name cell empty on the reference line, so
    // the given cells start at deltaMass. With leading cells "A\tB" and cells "\tr\t1\tC", delta
    // is empty, the name is "r", the neutron count 1 and the residue C. Lines end in a carriage
    // return, and the last one holds only tabs.
    const std::string text = fmt::format(
        "Object\tContainer\tContainer-Object Relationship\tname\tdeltaMass\tname\tnumberOfNeutrons\tresidueBasedUpon"
        "\tcolor\r"
        "MolecularReferenceGroup\t\t\tG\r"
        "MolecularReference\t{}\t\t{}\r"
        "\t\t\t\r",
        leadingCells, cells);
    // A failed read is recorded here and answered as null, so callers must check the pointer
    // before using it.
    Expected<ManagedObject*> read = readRuvTxt(documentOf(text, "one.ruvTxt"));
    EXPECT_TRUE(read.has_value()) << (read ? "" : read.error().message());
    return read ? dynamic_cast<MolecularReferenceGroup*>(*read) : nullptr;
  }

  // Declaration order matters: the library's constructor takes the defaults and the report sink,
  // so both must be constructed before it.
  UserDefaults defaults_{folder_.path() / "defaults.json"};
  RecordingReportSink alerts_;
  ResidueLibrary residues_{folder_.path(), defaults_, alerts_};
};

TEST_F(MolecularReferenceGroupExchangeTest, RuvTxtWritesResidueAndColourCellsForEveryReference) {
  MolecularReferenceGroup& group = makeGroup();
  ASSERT_TRUE(writeRuvTxtDocument(group, path("group.ruvTxt")).has_value());
  const std::vector<std::vector<std::string>> lines = testing::ruvTxtCells(fileText(path("group.ruvTxt")));
  // Header, group line, three reference lines and the closing line.
  ASSERT_EQ(lines.size(), 6u);
  EXPECT_THAT(lines[0], ElementsAre("Object", "Container", "Container-Object Relationship", "name", "objectStoreMember",
                                    "deltaMass", "name", "numberOfNeutrons", "residueBasedUpon", "color"));
  ASSERT_GE(lines[1].size(), 4u);
  // Only the cells up to the group's name are compared; the rest of its line is left open.
  EXPECT_THAT(std::vector<std::string>(lines[1].begin(), lines[1].begin() + 4),
              ElementsAre("MolecularReferenceGroup", "", "", "Heavy"));
  // Drops the header and group line in front and the closing line at the end, then sorts by cell
  // 6, the reference's own name, since the order of the references is not fixed. Using at() makes
  // a line that is too short throw instead of reading past its end.
  std::vector<std::vector<std::string>> references(lines.begin() + 2, lines.end() - 1);
  std::ranges::sort(references, {}, [](const std::vector<std::string>& cells) { return cells.at(6); });
  using Cells = std::vector<std::string>;
  const std::string heavy = exchangeNumberText(6 * MolecularReference::neutronMass);
  const std::string light = exchangeNumberText(2 * MolecularReference::neutronMass);
  // Cells 3 and 4 are empty on each reference line because those columns, the first name and
  // objectStoreMember, belong to the group.
  EXPECT_THAT(references, ElementsAre(Cells{"MolecularReference", "MolecularReferenceGroup", "molecularReferences", "",
                                            "", heavy, "13C Cys", "6", "C", "1.0,0.0,0.0,1.0"},
                                      Cells{"MolecularReference", "MolecularReferenceGroup", "molecularReferences", "",
                                            "", light, "colour only", "2", "", "0.25,0.5,0.75,0.5"},
                                      Cells{"MolecularReference", "MolecularReferenceGroup", "molecularReferences", "",
                                            "", "0", "plain", "0", "", ""}))
      << "a colour without a residue is written, and a named colour leaves its cell empty";

  auto* empty = insert<MolecularReferenceGroup>("MolecularReferenceGroup");
  ASSERT_TRUE(writeRuvTxtDocument(*empty, path("empty.ruvTxt")).has_value());
  EXPECT_EQ(testing::ruvTxtCells(fileText(path("empty.ruvTxt"))).size(), 3u) << "header, group line, closing line";
}

TEST_F(MolecularReferenceGroupExchangeTest, BothFormatsBringTheGroupBackWithItsThreeReferences) {
  MolecularReferenceGroup& group = makeGroup();
  const std::vector<std::string> written = referenceDumps(group);
  // Pins the starting values first; otherwise the later comparison could pass with residues or
  // colours missing on both sides.
  ASSERT_THAT(written,
              ElementsAre(HasSubstr("residue=C color=1.0,0.0,0.0,1.0"),
                          HasSubstr("residue=none color=0.25,0.5,0.75,0.5"), HasSubstr("residue=none color=named")));
  ASSERT_TRUE(writeRuvXMLDocument(group, path("group.ruvXML")).has_value());
  ASSERT_TRUE(writeRuvTxtDocument(group, path("group.ruvTxt")).has_value());

  for (const std::filesystem::path& document : {path("group.ruvXML"), path("group.ruvTxt")}) {
    Expected<ManagedObject*> read = document.extension() == ".ruvXML" ? readRuvXML(document) : readRuvTxt(document);
    ASSERT_TRUE(read.has_value()) << document << ": " << read.error().message();
    auto* copy = dynamic_cast<MolecularReferenceGroup*>(*read);
    ASSERT_NE(copy, nullptr) << document;
    EXPECT_EQ(referenceDumps(*copy), written) << document;
    if (document.extension() == ".ruvXML") {
      EXPECT_TRUE(copy->objectStoreMember());
    }
    // The copy is removed so that the second format is not read next to the objects the first one
    // made.
    ASSERT_TRUE(copy->managedObjectContext()->deleteObject(copy).has_value());
  }
}

// A document larger than a whole document was once allowed to be (256 MB) reads back: its lines are
// bounded, not its size.
TEST_F(MolecularReferenceGroupExchangeTest, ARuvTxtDocumentOfMoreThan256MBReadsBack) {
  // Six names of 45 MB make 270 MB, just above the 256 MB mark, while five would make only 225 MB.
  constexpr std::size_t nameBytes = std::size_t{45} << 20;
  constexpr int referenceCount = 6;
  auto* group = insert<MolecularReferenceGroup>("MolecularReferenceGroup");
  group->setName("Long names");
  for (int i = 0; i < referenceCount; ++i) {
    // Each name repeats its own letter, "a" to "f", so a name that was cut, mixed with another or
    // given to the wrong reference shows up.
    MolecularReference* reference = addReference(*group, std::string(nameBytes, static_cast<char>('a' + i)), i);
    reference->setResidueBasedUpon(std::nullopt);
  }
  ASSERT_TRUE(context().save().has_value());
  ASSERT_TRUE(writeRuvTxtDocument(*group, path("large.ruvTxt")).has_value());
  // Guards the premise: with a smaller file the test would pass without showing anything about
  // size.
  EXPECT_GT(std::filesystem::file_size(path("large.ruvTxt")), std::uintmax_t{256} << 20);

  Expected<ManagedObject*> read = readRuvTxt(path("large.ruvTxt"));
  ASSERT_TRUE(read.has_value()) << read.error().message();
  auto* copy = dynamic_cast<MolecularReferenceGroup*>(*read);
  ASSERT_NE(copy, nullptr);
  std::vector<std::string> names;
  for (const MolecularReference* reference : copy->molecularReferences()) {
    const std::string name = reference->name().value_or("");
    // Reduces each name to its first letter and length, so a failure prints short texts rather
    // than 45 MB strings. The check for an empty name is needed because front() must not be called
    // on an empty string.
    names.push_back(fmt::format("{} x {}", name.empty() ? '-' : name.front(), name.size()));
    // Compared whole: counting 270 MB a character at a time is slow under the sanitizers.
    EXPECT_TRUE(name.empty() || name == std::string(name.size(), name.front()));
  }
  std::ranges::sort(names);
  std::vector<std::string> expected;
  for (int i = 0; i < referenceCount; ++i)
    expected.push_back(fmt::format("{} x {}", static_cast<char>('a' + i), nameBytes));
  EXPECT_EQ(names, expected);
}

TEST_F(MolecularReferenceGroupExchangeTest, RuvTxtColourCellsThatAreNoFourNumbersLeaveTheColourAsItIs) {
  // In turn: too few numbers, a space after a comma, letters, too many numbers, an empty field,
  // and a value that is not a number.
  for (std::string_view cell : {"1.0,0.0,0.0", "1.0, 0.0,0.0,1.0", "a,b,c,d", "1,0,0,1,1", "1,0,,1", "nan,0,0,1"}) {
    MolecularReferenceGroup* group =
        readOneReference("MolecularReferenceGroup\tmolecularReferences", fmt::format("\tr\t1\tC\t{}", cell));
    ASSERT_NE(group, nullptr) << cell;
    ASSERT_EQ(group->molecularReferences().size(), 1u) << cell;
    // The bad colour costs only itself: name, neutron count and residue from the same line are
    // kept. The delta mass stays absent although a neutron count was read, so the import does not
    // derive it.
    EXPECT_EQ(referenceDump(*group->molecularReferences().front()),
              "r delta=- neutrons=1 residue=C color=named group=G")
        << cell;
  }
  // Exponent notation such as 1e-1 is accepted as a number.
  MolecularReferenceGroup* group =
      readOneReference("MolecularReferenceGroup\tmolecularReferences", "\tr\t\t\t0.123456789,1e-1,0,1");
  ASSERT_NE(group, nullptr);
  std::optional<ColorComponents> components = group->molecularReferences().front()->color().components();
  ASSERT_TRUE(components.has_value());
  // Exact equality is intended: 0.1f widened to double is about 0.1000000015, so a value parsed in
  // double precision would fail here.
  EXPECT_EQ(components->red, static_cast<double>(0.123456789f)) << "read in single precision";
  EXPECT_EQ(components->green, static_cast<double>(0.1f));
}

TEST_F(MolecularReferenceGroupExchangeTest, RuvTxtResidueCodesOutsideTheLibrarysResiduesGiveNoResidue) {
  // A code found in no list, one known only as a modified residue, and an empty cell. The valid
  // colour cell after it must still be read.
  for (std::string_view code : {"X", "Mox", ""}) {
    MolecularReferenceGroup* group =
        readOneReference("MolecularReferenceGroup\tmolecularReferences", fmt::format("\tr\t\t{}\t1,1,1,1", code));
    ASSERT_NE(group, nullptr) << code;
    EXPECT_EQ(referenceDump(*group->molecularReferences().front()),
              "r delta=- neutrons=- residue=none color=1.0,1.0,1.0,1.0 group=G")
        << code;
  }
  // Older files end a reference line without residue before the colour column.
  MolecularReferenceGroup* older = readOneReference("MolecularReferenceGroup\tmolecularReferences", "\tr\t\t");
  ASSERT_NE(older, nullptr);
  EXPECT_EQ(referenceDump(*older->molecularReferences().front()),
            "r delta=- neutrons=- residue=none color=named group=G");
}

TEST_F(MolecularReferenceGroupExchangeTest, RuvTxtReferenceLinksOnlyThroughItsContainerCells) {
  // The single tab leaves both the container and the relationship cell empty.
  MolecularReferenceGroup* group = readOneReference("\t", "\tloose");
  ASSERT_NE(group, nullptr);
  EXPECT_TRUE(group->molecularReferences().empty());
  EXPECT_EQ(secondCount("MolecularReference"), 1u) << "read, but linked to no group";

  const std::string text =
      "Object\tContainer\tContainer-Object Relationship\tname\tname\r"
      "MolecularReferenceGroup\t\t\tG\r"
      "MolecularReference\tMolecularReferenceGroup\treferences\t\tr\r"
      "\t\t\t\r";
  // "references" is not a relationship of the group, whose own is molecularReferences. Unlike
  // empty container cells, a wrong name makes the whole import fail.
  Expected<ManagedObject*> read = readRuvTxt(documentOf(text, "wrong.ruvTxt"));
  ASSERT_FALSE(read.has_value());
  // The importer's error wraps the actual reason, so the code and message are checked on the
  // underlying error.
  const Error* reason = RuvTxtImporterError::underlyingError(read.error());
  ASSERT_NE(reason, nullptr);
  EXPECT_EQ(reason->code(), 160);
  EXPECT_THAT(reason->message(), HasSubstr("\"references\""));
  EXPECT_THAT(reason->message(), HasSubstr("MolecularReferenceGroup"));
}

TEST_F(MolecularReferenceGroupExchangeTest, RuvXMLOtherElementsInsideTheGroupMakeNothingAndBadArchivesAreDropped) {
  // The text a colour attribute is written as, given to the residue as well.
  auto* source = insert<MolecularReference>("MolecularReference");
  // No alpha is given; the dump expected further down shows it as 1.0.
  source->setColor(Color::sRGB(0.5, 0.5, 0.5));
  Expected<PropertyValue> colourValue = source->valueForKey(MolecularReference::Keys::color);
  ASSERT_TRUE(colourValue.has_value());
  const std::optional<std::string> colourArchive =
      attributeText(*source->entity().attribute(MolecularReference::Keys::color), *colourValue);
  ASSERT_TRUE(colourArchive.has_value());
  // And the text of the residue a new reference starts with, given to the colour as well.
  Expected<PropertyValue> residueValue = source->valueForKey(MolecularReference::Keys::residueBasedUpon);
  ASSERT_TRUE(residueValue.has_value());
  const std::optional<std::string> residueArchive =
      attributeText(*source->entity().attribute(MolecularReference::Keys::residueBasedUpon), *residueValue);
  ASSERT_TRUE(residueArchive.has_value());
  // A new reference's residue is expected to be the library's first one, so its code is taken from
  // the library instead of being spelled out.
  const std::string firstCode = residues_.residues().front()->code().value_or("?");
  // Both archives are placed in both elements, so each "swapped" reference has one element that
  // fits and one that does not. The stray text, the Chromatogram element and the empty reference
  // must not make the import fail.
  const std::string text = fmt::format(
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<ruvXML>"
      "<MolecularReferenceGroup objectStoreMember=\"false\"><name>G</name>"
      "<Chromatogram chromatogramName=\"c\">not an attribute</Chromatogram>"
      "<molecularReferences>stray text"
      "<MolecularReference name=\"swapped\"><color>{0}</color><residueBasedUpon>{0}</residueBasedUpon>"
      "</MolecularReference>"
      "<MolecularReference name=\"swapped too\"><color>{1}</color><residueBasedUpon>{1}</residueBasedUpon>"
      "</MolecularReference>"
      "<MolecularReference/>"
      "</molecularReferences></MolecularReferenceGroup></ruvXML>",
      *colourArchive, *residueArchive);
  Expected<ManagedObject*> read = readRuvXML(documentOf(text, "other.ruvXML"));
  ASSERT_TRUE(read.has_value()) << read.error().message();
  auto* group = dynamic_cast<MolecularReferenceGroup*>(*read);
  ASSERT_NE(group, nullptr);
  EXPECT_EQ(secondCount("Chromatogram"), 0u);
  EXPECT_TRUE(group->objectStoreMember()) << "whatever the document said";
  // The empty element ends up without a residue, although a newly inserted reference starts with
  // one. Its dump sorts first because "-" comes before letters.
  EXPECT_THAT(referenceDumps(*group),
              ElementsAre("- delta=- neutrons=- residue=none color=named group=G",
                          "swapped delta=- neutrons=- residue=none color=0.5,0.5,0.5,1.0 group=G",
                          "swapped too delta=- neutrons=- residue=" + firstCode + " color=named group=G"))
      << "a colour archive is no residue, and a residue archive no colour";
  // The dumps show only what color() answers, so the stored value itself is fetched by key and its
  // bytes are decoded. This covers the references whose colour was dropped or never given as well.
  for (MolecularReference* reference : group->molecularReferences()) {
    Expected<PropertyValue> stored = reference->valueForKey(MolecularReference::Keys::color);
    ASSERT_TRUE(stored.has_value());
    // If the value holds no std::any, get_if gives null and any_cast passes that null on, so one
    // check covers both a wrong kind of value and a wrong type inside it.
    const auto* archived = std::any_cast<ArchivedBytes>(std::get_if<std::any>(&*stored));
    ASSERT_NE(archived, nullptr);
    EXPECT_TRUE(Color::fromArchivedData(archived->bytes).has_value()) << "only colours are kept as colours";
  }
}

}  // namespace
}  // namespace tessivane
