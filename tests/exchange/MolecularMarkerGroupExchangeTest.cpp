// Molecular marker groups with their marker sets, markers and the markers' fragment groups in both
// exchange formats: the documents written, round trips into a second store, and the stack of
// containers on reading documents that a writer of ours would not make.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>

#include "ExchangeTestModel.h"
#include "MarkerExchangeTestSupport.h"
#include "stored/MarkerFragmentGroup.h"
#include "stored/MarkerSet.h"
#include "stored/MolecularMarker.h"
#include "stored/MolecularMarkerGroup.h"
#include "stored/PrecursorListGroup.h"
#include "stored/markers/MarkerCorrelationTimes.h"
#include "exchange/MolecularMarkerGroupExchange.h"
#include "exchange/RuvTxtDocumentWriter.h"
#include "exchange/RuvTxtImporterError.h"
#include "exchange/RuvXMLDocumentWriter.h"
#include "exchange/XMLExportable.h"
#include "textimport/MolecularMarkerImportOperation.h"

namespace tessivane {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;
using ::testing::SizeIs;
using ::testing::UnorderedElementsAre;

using MolecularMarkerGroupExchangeTest = testing::MarkerExchangeTest;

// The first three cells of each line of a document, the header's left out.
std::vector<std::vector<std::string>> markerDocumentLeadingCells(std::string_view document) {
  std::vector<std::vector<std::string>> lines = testing::ruvTxtCells(document);
  std::vector<std::vector<std::string>> leading;
  for (std::size_t i = 1; i < lines.size(); ++i) {
    // Resizing cuts long lines and fills short ones with empty cells, so each entry can be
    // compared as exactly three cells. The closing line becomes three empty strings.
    lines[i].resize(3);
    leading.push_back(lines[i]);
  }
  return leading;
}

std::vector<std::string> markerNames(const std::vector<MolecularMarker*>& markers) {
  std::vector<std::string> names;
  // A marker without a name gives "-", so the list stays as long as the markers and a nameless one
  // shows up in a failed comparison.
  for (const MolecularMarker* marker : markers) names.push_back(marker->name().value_or("-"));
  return names;
}

// Answers the first set of that name, or nullptr if there is none.
MarkerSet* markerSetNamed(const MolecularMarkerGroup& group, std::string_view name) {
  for (MarkerSet* set : group.markerSets())
    if (set->name() == name) return set;
  return nullptr;
}

TEST_F(MolecularMarkerGroupExchangeTest, RuvTxtLinesOfSetsMarkersAndFragmentGroups) {
  MolecularMarkerGroup& group = makeMarkerGroup("G");
  MarkerSet& set = makeMarkerSet(group, "S", "set info");
  MolecularMarker& inSet = makeMarker(group, "a", std::initializer_list<double>{100.5});
  // The marker already belongs to the group through makeMarker. Joining the set adds a second
  // relationship and does not take it out of the group.
  ASSERT_TRUE(set.mutableMolecularMarkers().insert(&inSet).has_value());
  makeMarker(group, "b", std::nullopt);
  ASSERT_TRUE(writeRuvTxtDocument(group, path("group.ruvTxt")).has_value());
  const std::string document = testing::fileText(path("group.ruvTxt"));

  using Cells = std::vector<std::string>;
  // The lines go depth first: a set is followed by its markers, and a marker by its fragment group
  // and fragments. Marker "a" is written under its set and not again under the group, so the lines
  // directly under the group are left to markers in no set, here "b".
  EXPECT_THAT(
      markerDocumentLeadingCells(document),
      ElementsAre(Cells{"MolecularMarkerGroup", "", ""}, Cells{"MarkerSet", "MolecularMarkerGroup", "markerSets"},
                  Cells{"MolecularMarker", "MarkerSet", "molecularMarkers"},
                  Cells{"MarkerFragmentGroup", "MolecularMarker", "markerFragmentGroup"},
                  Cells{"MarkerFragment", "MarkerFragmentGroup", "markerFragments"},
                  Cells{"MolecularMarker", "MolecularMarkerGroup", "molecularMarkers"}, Cells{"", "", ""}));
  const std::vector<std::string> header = testing::ruvTxtCells(document).front();
  // After the three leading columns come five for the group, two for the set, seven for the
  // marker, two for the fragment group and one for the fragment, 20 in all. Names such as "name"
  // and "info" repeat, so only a column's position tells whose value it holds.
  EXPECT_THAT(header, ElementsAre("Object", "Container", "Container-Object Relationship", "name",
                                  "numberOfMarkerFragments", "numberOfMarkerSets", "numberOfMarkers",
                                  "objectStoreMember", "info", "name", "charge", "elutionTime", "elutionTimeMeasured",
                                  "info", "mzValue", "name", "sequence", "name", "objectStoreMember", "mzValue"))
      << "the columns of each entity in the order first written";
  // Index 5 is the fragment's line, after the header, group, set, marker and fragment group. The
  // fragment's only column is the last of the header, so this line is as wide as the header and
  // its value stands at the end.
  const std::vector<std::string> writtenFragmentCells = testing::ruvTxtCells(document)[5];
  ASSERT_THAT(writtenFragmentCells, SizeIs(header.size()));
  EXPECT_EQ(writtenFragmentCells.back(), "100.5");

  const XMLExportable* exportable = xmlExportable(group);
  ASSERT_NE(exportable, nullptr);
  EXPECT_EQ(exportable->objectName(group), "G");
  EXPECT_EQ(exportable->kindOfObject(group), "Molecular Marker Group");
}

TEST_F(MolecularMarkerGroupExchangeTest, AFragmentGroupsContainerCellNamesItsMarkerBeforeItsPrecursorListGroup) {
  MarkerFragmentGroup& fragments = makeFragmentGroup("F", {100.5});
  auto* list = *context().insertNewObject<PrecursorListGroup>("PrecursorListGroup");
  // Only the precursor list group holds the fragment group at first, so the first document must
  // name it as container.
  fragments.setPrecursorListGroup(list);
  ASSERT_TRUE(writeRuvTxtDocument(fragments, path("list.ruvTxt")).has_value());
  EXPECT_EQ(markerDocumentLeadingCells(testing::fileText(path("list.ruvTxt"))).front(),
            (std::vector<std::string>{"MarkerFragmentGroup", "PrecursorListGroup", "markerFragmentGroup"}));

  MolecularMarkerGroup& group = makeMarkerGroup("G");
  // The marker is made without a fragment group and then given the one the list already holds, so
  // both are possible containers. The relationship cell reads the same for both, which leaves the
  // container cell to show which was chosen.
  makeMarker(group, "m", std::nullopt).setMarkerFragmentGroup(&fragments);
  ASSERT_TRUE(writeRuvTxtDocument(fragments, path("both.ruvTxt")).has_value());
  EXPECT_EQ(markerDocumentLeadingCells(testing::fileText(path("both.ruvTxt"))).front(),
            (std::vector<std::string>{"MarkerFragmentGroup", "MolecularMarker", "markerFragmentGroup"}));
}

TEST_F(MolecularMarkerGroupExchangeTest, AnEmptyGroupIsItsLineOrItsGenericElementAlone) {
  MolecularMarkerGroup& group = makeMarkerGroup("Empty");
  ASSERT_TRUE(writeRuvTxtDocument(group, path("empty.ruvTxt")).has_value());
  EXPECT_THAT(markerDocumentLeadingCells(testing::fileText(path("empty.ruvTxt"))),
              ElementsAre(ElementsAre("MolecularMarkerGroup", "", ""), ElementsAre("", "", "")));
  ASSERT_TRUE(writeRuvXMLDocument(group, path("empty.ruvXML")).has_value());
  const std::string xml = testing::fileText(path("empty.ruvXML"));
  // An empty relationship is left out rather than written as an empty element. The search minds
  // upper and lower case, so an attribute such as numberOfMarkerSets would not count as a match.
  EXPECT_THAT(xml, Not(HasSubstr("markerSets")));
  EXPECT_THAT(xml, Not(HasSubstr("molecularMarkers")));
}

TEST_F(MolecularMarkerGroupExchangeTest, RoundTripsInBothFormatsGiveTheSameGroup) {
  MolecularMarkerGroup& group = makeMarkerGroup("G");
  MarkerSet& first = makeMarkerSet(group, "A", "first set");
  // Set "B" has no info and set "C" gets no markers, so a missing value and an empty set both have
  // to survive the trip.
  MarkerSet& second = makeMarkerSet(group, "B", std::nullopt);
  makeMarkerSet(group, "C", "empty set");
  MolecularMarker& shared = makeMarker(group, "shared", std::initializer_list<double>{200.25, 300.5, 300.5});
  MolecularMarker& onlyFirst = makeMarker(group, "only A", std::nullopt);
  // A marker in two sets is written under each of them, and a document cannot say that the two
  // lines mean one marker. Reading therefore makes two.
  for (MarkerSet* set : {&first, &second}) ASSERT_TRUE(set->mutableMolecularMarkers().insert(&shared).has_value());
  const MarkerCorrelationTimes times{{"x-tessivane://elsewhere/Chromatogram/p3", 21.5}};
  onlyFirst.setCorrelationBasedTimeInChromatograms(times);
  ASSERT_TRUE(first.mutableMolecularMarkers().insert(&onlyFirst).has_value());
  makeMarker(group, "setless with fragments", std::initializer_list<double>{150.125});
  makeMarker(group, "setless without", std::nullopt);
  // An empty fragment list makes a fragment group with nothing in it, which must stay distinct
  // from the marker above that has no fragment group at all.
  makeMarker(group, "setless with an empty fragment group", std::initializer_list<double>{});
  // The stored counts are brought up to date before writing. The group has five markers at this
  // point, one fewer than reading will make.
  group.refreshMembersCount();
  ASSERT_TRUE(writeRuvTxtDocument(group, path("group.ruvTxt")).has_value());
  ASSERT_TRUE(writeRuvXMLDocument(group, path("group.ruvXML")).has_value());
  // The dump is taken once and serves both formats. It lists the shared marker under each of its
  // sets, so it agrees with the group read although that one holds two separate markers.
  const std::string written = testing::canonicalMarkerGroupDump(group);

  for (const char* document : {"group.ruvTxt", "group.ruvXML"}) {
    SCOPED_TRACE(document);
    const bool isXML = std::string_view(document).ends_with("XML");
    Expected<ObjectList> groups =
        isXML ? readRuvXML(path(document), "MolecularMarkerGroup") : readRuvTxt(path(document), "MolecularMarkerGroup");
    MolecularMarkerGroup* read = onlyReadObject<MolecularMarkerGroup>(groups);
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(testing::canonicalMarkerGroupDump(*read), written);
    EXPECT_TRUE(read->objectStoreMember());
    // Six markers are "shared" once for "A" and once for "B", "only A", and the three in no set.
    EXPECT_THAT(read->molecularMarkers(), SizeIs(6)) << "the marker in two sets comes back as two markers";
    EXPECT_EQ(read->numberOfMarkers(), 6) << "counted anew, not the count written";
    // The shared marker's three fragments count twice, once for each copy, and the fragment
    // 150.125 once: 3 + 3 + 1 = 7. The empty fragment group adds nothing.
    EXPECT_EQ(read->numberOfMarkerFragments(), 7);
    EXPECT_EQ(read->numberOfMarkerSets(), 3);
    for (MarkerSet* set : {markerSetNamed(*read, "A"), markerSetNamed(*read, "B")}) {
      ASSERT_NE(set, nullptr);
      EXPECT_EQ(set->molecularMarkerGroup(), read);
      // Every marker read through a set belongs to that one set, which shows that the two copies
      // of "shared" are not linked across "A" and "B".
      for (MolecularMarker* marker : set->molecularMarkers()) EXPECT_THAT(marker->markerSets(), SizeIs(1));
    }
    for (MolecularMarker* marker : read->molecularMarkers()) {
      if (marker->name() == "only A") {
        // The chromatogram named in the times is in neither store, so they must be carried as
        // plain values and not looked up.
        EXPECT_EQ(marker->correlationBasedTimeInChromatograms(), isXML ? std::optional(times) : std::nullopt)
            << "the correlation times travel only as ruvXML's archive";
      }
      MarkerFragmentGroup* fragments = marker->markerFragmentGroup();
      if (fragments == nullptr) continue;
      // This is the opposite of a fragment group read on its own, which does become a member.
      EXPECT_FALSE(fragments->objectStoreMember()) << "a marker's fragment group is not listed";
      for (const std::shared_ptr<MarkerFragment>& fragment : fragments->fragmentList())
        EXPECT_EQ(fragment->markerFragmentGroup(), fragments);
    }
    if (isXML) {
      EXPECT_EQ(importedName(), "G");
    }
  }
}

TEST_F(MolecularMarkerGroupExchangeTest, AGroupMadeByTheMarkerTextImportRoundTrips) {
  TextFileDescription description;
  // The heading line must not become a marker, so four lines give three markers. Line "C" repeats
  // 150.5 to bring two equal fragments through the import.
  description.fileURL = writeDocument(
      "Name;m/z;Info;F1;F2\nA;500.1;first;200.1;300.2\nB;600.2;second;0;0\nC;700.3;third;150.5;150.5\n", "Markers.txt");
  description.columnSeparationString = ";";
  // Columns are counted from 1: for line "A" the name is in column 1, the m/z 500.1 in 2, the info
  // "first" in 3 and the fragments 200.1 and 300.2 in 4 and 5.
  description.columnNumberOfMarkerMZValue = 2;
  description.columnNumberOfMarkerName = 1;
  description.columnNumberOfMarkerInfo = 3;
  description.columnNumberOfFragmentMZValues = "4, 5";
  description.setImportable(true);
  MolecularMarkerGroup& group = makeMarkerGroup("Markers");
  MolecularMarkerImportOperation import(services());
  ASSERT_TRUE(import.importMarkerIonsIntoMarkerGroup(description, &group));
  ASSERT_THAT(group.molecularMarkers(), SizeIs(3));
  ASSERT_TRUE(writeRuvTxtDocument(group, path("imported.ruvTxt")).has_value());
  ASSERT_TRUE(writeRuvXMLDocument(group, path("imported.ruvXML")).has_value());
  const std::string written = testing::canonicalMarkerGroupDump(group);
  // Checked before the round trips, because the dumps would also agree if the text import had
  // already merged the two equal fragments.
  EXPECT_THAT(written, HasSubstr("held by marker \"C\": 150.5 150.5"));

  for (const char* document : {"imported.ruvTxt", "imported.ruvXML"}) {
    SCOPED_TRACE(document);
    const std::filesystem::path file = path(document);
    // Both files are read into the same second store, and each read must answer just the one group
    // that it made.
    MolecularMarkerGroup* read = onlyReadObject<MolecularMarkerGroup>(std::string_view(document).ends_with("XML")
                                                                          ? readRuvXML(file, "MolecularMarkerGroup")
                                                                          : readRuvTxt(file, "MolecularMarkerGroup"));
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(testing::canonicalMarkerGroupDump(*read), written);
  }
}

TEST_F(MolecularMarkerGroupExchangeTest, RuvXMLElementsMakeTheirObjectsOnlyInsideTheirContainers) {
  // The document is written by hand to hold what the reader has to cope with: an element it does
  // not know, a wrong marker count, markers both in a set and directly in the group, and a
  // fragment group without fragments.
  const std::string document = R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<ruvXML documentType="Tessivane XML">
    <MolecularMarkerGroup objectStoreMember="false" numberOfMarkers="9">
        <name>Hand</name>
        <unknownChild>passed over</unknownChild>
        <markerSets>
            <MarkerSet>
                <name>S</name>
                <molecularMarkers>
                    <MolecularMarker mzValue="500.25" charge="2">
                        <name>m</name>
                        <MarkerFragmentGroup>
                            <name>F</name>
                        </MarkerFragmentGroup>
                    </MolecularMarker>
                </molecularMarkers>
            </MarkerSet>
        </markerSets>
        <molecularMarkers>
            <MolecularMarker mzValue="600.5"><name>n</name></MolecularMarker>
        </molecularMarkers>
    </MolecularMarkerGroup>
</ruvXML>)";
  MolecularMarkerGroup* read =
      onlyReadObject<MolecularMarkerGroup>(readRuvXML(writeDocument(document, "hand.ruvXML"), "MolecularMarkerGroup"));
  ASSERT_NE(read, nullptr);
  EXPECT_EQ(read->name(), "Hand");
  EXPECT_TRUE(read->objectStoreMember());
  // The document claims nine markers; the count is made anew from the two that were read.
  EXPECT_EQ(read->numberOfMarkers(), 2);
  ASSERT_THAT(read->markerSets(), SizeIs(1));
  const std::vector<MolecularMarker*> inSet = read->markerSets().front()->molecularMarkers();
  ASSERT_THAT(markerNames(inSet), ElementsAre("m"));
  // The document places "m" only inside the set, so the link to the group has to be made while
  // reading.
  EXPECT_EQ(inSet.front()->molecularMarkerGroup(), read);
  EXPECT_EQ(inSet.front()->charge(), 2);
  MarkerFragmentGroup* fragments = inSet.front()->markerFragmentGroup();
  ASSERT_NE(fragments, nullptr);
  EXPECT_EQ(fragments->name(), "F");
  EXPECT_FALSE(fragments->objectStoreMember());
  // No markerFragments element leaves the fragment set missing, which is not the same as an empty
  // one.
  EXPECT_FALSE(fragments->markerFragments().has_value());
  EXPECT_THAT(markerNames(markersWithoutMarkerSet(read->molecularMarkers())), ElementsAre("n"));

  // A marker is no document of its own.
  ASSERT_TRUE(newObjects("MolecularMarker").has_value());
  Expected<ObjectList> alone =
      readRuvXML(writeDocument("<ruvXML documentType=\"Tessivane XML\"><MolecularMarker mzValue=\"1\"/></ruvXML>",
                               "marker.ruvXML"),
                 "MolecularMarker");
  // A marker outside its containers is passed over without an error: the read succeeds and makes
  // nothing.
  ASSERT_TRUE(alone.has_value()) << alone.error().message();
  EXPECT_THAT(*alone, SizeIs(0));
}

// Twelve columns, counted from 0: 3 and 4 are the group's, 5 and 6 the set's info and name, 7 and
// 8 the marker's mzValue and name, 9 and 10 the fragment group's, and 11 the fragment's mzValue.
// The tab constants below depend on this order and must change with it.
constexpr std::string_view markerGroupTestHeader =
    "Object\tContainer\tContainer-Object Relationship\tname\tobjectStoreMember\tinfo\tname\tmzValue\tname\tname\t"
    "objectStoreMember\tmzValue";
// Cells before the columns of each entity of markerGroupTestHeader.
constexpr std::string_view markerTestSetCells = "\t\t";
// The relationship's own tab opens cell 3, so four more reach cell 7, the marker's mzValue. The
// line maker adds one more tab to get to the name in cell 8.
constexpr std::string_view markerTestMarkerCells = "\t\t\t\t";
// Five tabs from cell 3 reach cell 8, and the tab written before "F" moves on to cell 9, the
// fragment group's name.
constexpr std::string_view markerTestFragmentGroupCells = "\t\t\t\t\t";
// Eight tabs from cell 3 reach cell 11 directly, so the fragment's line maker adds no tab before
// the value.
constexpr std::string_view markerTestFragmentCells = "\t\t\t\t\t\t\t\t";

// Takes strings and not views, since most lines are put together by the makers below and must be
// kept while the text is built.
std::string markerGroupTestDocument(std::initializer_list<std::string> lines) {
  std::string text(markerGroupTestHeader);
  for (const std::string& line : lines) (text += '\r') += line;
  return text + "\r\t\t\t\r";
}

// The info cell stays empty, and only the name is filled in.
std::string markerTestSetLine(std::string_view name) {
  return "MarkerSet\tMolecularMarkerGroup\tmarkerSets\t" + std::string(markerTestSetCells) + "\t" + std::string(name);
}
// The container is a parameter because the same marker line can hang under a set, under the group
// or, with an empty cell, under nothing named. The m/z stays empty.
std::string markerTestMarkerLine(std::string_view container, std::string_view name) {
  return "MolecularMarker\t" + std::string(container) + "\tmolecularMarkers\t" + std::string(markerTestMarkerCells) +
         "\t" + std::string(name);
}
std::string markerTestFragmentGroupLine() {
  return "MarkerFragmentGroup\tMolecularMarker\tmarkerFragmentGroup\t" + std::string(markerTestFragmentGroupCells) +
         "\tF";
}
std::string markerTestFragmentLine(std::string_view mz) {
  return "MarkerFragment\tMarkerFragmentGroup\tmarkerFragments\t" + std::string(markerTestFragmentCells) +
         std::string(mz);
}

TEST_F(MolecularMarkerGroupExchangeTest, EachLineFindsItsContainerOnTheStack) {
  // A line's container cell decides how much is taken off the stack: all that lies above the
  // nearest object of that entity goes, and the new object is linked to what is left on top. "S2"
  // names the group, so "S1" and all below it are closed, while "c" names a set and so joins "S2",
  // which is still open.
  MolecularMarkerGroup* read = onlyReadObject<MolecularMarkerGroup>(
      readRuvTxt(writeDocument(markerGroupTestDocument({
                     "MolecularMarkerGroup\t\t\tG\t\t\t\t501",  // a value under a marker column is passed over
                     markerTestSetLine("S1"),
                     markerTestMarkerLine("MarkerSet", "a"),
                     markerTestFragmentGroupLine(),
                     markerTestFragmentLine("101"),
                     markerTestSetLine("S2"),  // takes the fragment group, a and S1 off the stack
                     markerTestMarkerLine("MarkerSet", "b"),
                     markerTestFragmentGroupLine(),
                     markerTestFragmentLine("102"),
                     markerTestMarkerLine("MarkerSet", "c"),  // takes the fragment group and b off the stack
                     markerTestSetLine("Empty"),
                     markerTestMarkerLine("MolecularMarkerGroup", "d"),  // in no set, though a set was read last
                     markerTestFragmentGroupLine(),
                     markerTestFragmentLine("104"),
                     markerTestMarkerLine("MolecularMarkerGroup", "e"),
                     markerTestMarkerLine("", "f"),  // no container: the group of the marker before it
                     markerTestFragmentGroupLine(),
                 })),
                 "MolecularMarkerGroup"));
  ASSERT_NE(read, nullptr);
  EXPECT_EQ(read->name(), "G");
  ASSERT_THAT(read->markerSets(), SizeIs(3));
  EXPECT_THAT(markerNames(markerSetNamed(*read, "S1")->molecularMarkers()), ElementsAre("a"));
  EXPECT_THAT(markerNames(markerSetNamed(*read, "S2")->molecularMarkers()), UnorderedElementsAre("b", "c"));
  // "Empty" was the last set read when "d" came, but "d" names the group as its container, so the
  // set gets nothing.
  EXPECT_THAT(markerSetNamed(*read, "Empty")->molecularMarkers(), SizeIs(0));
  // Markers read under a set belong to the group as well, so all six are here, whichever container
  // their lines named.
  EXPECT_THAT(markerNames(read->molecularMarkers()), UnorderedElementsAre("a", "b", "c", "d", "e", "f"));
  EXPECT_THAT(markerNames(markersWithoutMarkerSet(read->molecularMarkers())), UnorderedElementsAre("d", "e", "f"));
  for (MolecularMarker* marker : read->molecularMarkers()) {
    SCOPED_TRACE(marker->name().value_or("-"));
    // "c" and "e" are the markers whose lines are followed directly by another set or marker, so
    // no fragment group may have slipped over to them from a neighbour.
    const bool hasFragments = marker->name() != "c" && marker->name() != "e";
    ASSERT_EQ(marker->markerFragmentGroup() != nullptr, hasFragments);
    if (hasFragments) {
      EXPECT_EQ(marker->markerFragmentGroup()->name(), "F");
    }
  }
}

TEST_F(MolecularMarkerGroupExchangeTest, BadMarkerLinesAreRefused) {
  struct Case {
    const char* name;
    std::string document;
    const char* messagePart;
  };
  // The first case names a relationship that the group does have, but for sets and not for
  // markers, and it is refused like an unknown one. In the cases beyond the header, the added tabs
  // put "x" in cell 15 for the marker and cell 14 for the set, while the last column is 11.
  const Case cases[] = {
      {"a relationship the group does not have",
       markerGroupTestDocument({"MolecularMarkerGroup\t\t\tG", "MolecularMarker\tMolecularMarkerGroup\tmarkerSets"}),
       "relationship \"markerSets\" of object MolecularMarkerGroup which does not exist"},
      {"a relationship the group has not at all",
       markerGroupTestDocument({"MolecularMarkerGroup\t\t\tG", "MolecularMarker\tMolecularMarkerGroup\tnoSuch"}),
       "relationship \"noSuch\" of object MolecularMarkerGroup which does not exist"},
      {"a marker value beyond the header",
       markerGroupTestDocument(
           {"MolecularMarkerGroup\t\t\tG", markerTestMarkerLine("MolecularMarkerGroup", "m") + "\t\t\t\t\t\t\tx"}),
       "object MolecularMarker in a column beyond the last header column"},
      {"a set value beyond the header",
       markerGroupTestDocument({"MolecularMarkerGroup\t\t\tG", markerTestSetLine("S") + "\t\t\t\t\t\t\t\tx"}),
       "object MarkerSet in a column beyond the last header column"},
      {"a short line after the group", markerGroupTestDocument({"MolecularMarkerGroup\t\t\tG", "MarkerSet\tx"}),
       "too few columns"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Expected<ObjectList> read = readRuvTxt(writeDocument(c.document), "MolecularMarkerGroup");
    ASSERT_FALSE(read.has_value());
    const Error* reason = RuvTxtImporterError::underlyingError(read.error());
    ASSERT_NE(reason, nullptr) << read.error().message();
    // All of these share code 160, so only the message part tells which rule refused the line.
    EXPECT_TRUE(reason->is("Tessivane_Error", 160)) << reason->code() << " " << reason->message();
    EXPECT_THAT(reason->message(), HasSubstr(c.messagePart));
  }
}

}  // namespace
}  // namespace tessivane
