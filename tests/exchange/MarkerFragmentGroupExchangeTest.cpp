// Marker fragment groups standing alone in both exchange formats: the documents written, round trips
// into a second store, and the fragment lines of bad documents.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>

#include "ExchangeTestModel.h"
#include "MarkerExchangeTestSupport.h"
#include "platform/core/Base64.h"
#include "stored/MarkerFragmentGroup.h"
#include "exchange/RuvTxtDocumentWriter.h"
#include "exchange/RuvTxtImporterError.h"
#include "exchange/RuvXMLDocumentWriter.h"
#include "exchange/XMLExportable.h"

namespace tessivane {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::SizeIs;

using MarkerFragmentGroupExchangeTest = testing::MarkerExchangeTest;

// The first three columns say what a line is and what holds it. The fourth and fifth, name and
// objectStoreMember, are the group's, and the sixth, mzValue, is the fragment's. A fragment line
// therefore leaves two cells empty before its value, which is why its relationship is followed by
// three tabs.
constexpr std::string_view fragmentGroupTestHeader =
    "Object\tContainer\tContainer-Object Relationship\tname\tobjectStoreMember\tmzValue";

// Each line is put after a carriage return, so the header needs none of its own. The end adds the
// closing line of four empty cells that the writer's documents also have.
std::string fragmentGroupTestDocument(std::initializer_list<std::string_view> lines) {
  std::string text(fragmentGroupTestHeader);
  for (std::string_view line : lines) (text += '\r') += line;
  return text + "\r\t\t\t\r";
}

// Sorting makes the comparison independent of the order in which the fragments are held. Equal
// values stay in the list, so a lost duplicate still shows.
std::vector<double> sortedFragmentMzValues(const MarkerFragmentGroup& group) {
  std::vector<double> values = group.markerFragmentsMZValues();
  std::ranges::sort(values);
  return values;
}

TEST_F(MarkerFragmentGroupExchangeTest, RuvTxtDocumentsOfGroupsWithAndWithoutFragments) {
  // The larger value comes first on purpose: the text expected below keeps 445.12 before 200.5, so
  // a writer that sorted upwards would fail.
  MarkerFragmentGroup& group = makeFragmentGroup("Frags", {445.12, 200.5});
  ASSERT_TRUE(writeRuvTxtDocument(group, path("frags.ruvTxt")).has_value());
  // The group's line stops after its last own value instead of being filled up to the header's
  // width, while a fragment's line has empty cells under the group's two columns to bring 445.12
  // under mzValue.
  EXPECT_EQ(testing::fileText(path("frags.ruvTxt")),
            "Object\tContainer\tContainer-Object Relationship\tname\tobjectStoreMember\tmzValue\r"
            "MarkerFragmentGroup\t\tmarkerFragmentGroup\tFrags\tfalse\r"
            "MarkerFragment\tMarkerFragmentGroup\tmarkerFragments\t\t\t445.12\r"
            "MarkerFragment\tMarkerFragmentGroup\tmarkerFragments\t\t\t200.5\r"
            "\t\t\t\r");

  // Columns come from the entities actually written, so without a fragment the header has no
  // mzValue column.
  MarkerFragmentGroup& empty = makeFragmentGroup("Empty", {});
  ASSERT_TRUE(writeRuvTxtDocument(empty, path("empty.ruvTxt")).has_value());
  EXPECT_EQ(testing::fileText(path("empty.ruvTxt")),
            "Object\tContainer\tContainer-Object Relationship\tname\tobjectStoreMember\r"
            "MarkerFragmentGroup\t\tmarkerFragmentGroup\tEmpty\tfalse\r"
            "\t\t\t\r");

  const XMLExportable* exportable = xmlExportable(group);
  ASSERT_NE(exportable, nullptr);
  EXPECT_EQ(exportable->objectName(group), "Frags");
  EXPECT_EQ(exportable->kindOfObject(group), "Fragment Ion Group");
}

TEST_F(MarkerFragmentGroupExchangeTest, RoundTripsListTheGroupAndPointItsFragmentsAtIt) {
  // The values cover a duplicate, which must come back as two fragments, and a very small and a
  // large number, whose digits must survive being written as text.
  MarkerFragmentGroup& group = makeFragmentGroup("Frags", {445.12, 200.5, 200.5, 1e-9, 1234567.25});
  group.fragmentList().front()->setCorrelationBasedTimesInChromatograms(
      {{"x-tessivane://elsewhere/Chromatogram/p1", {12.5, 13.25}}});
  // The correlation times were set on a fragment reached through the group's list, so the list is
  // handed back to the group before either document is written.
  group.setMarkerFragments(group.fragmentList());
  ASSERT_TRUE(writeRuvTxtDocument(group, path("frags.ruvTxt")).has_value());
  ASSERT_TRUE(writeRuvXMLDocument(group, path("frags.ruvXML")).has_value());

  for (const char* document : {"frags.ruvTxt", "frags.ruvXML"}) {
    SCOPED_TRACE(document);
    const bool isXML = std::string_view(document).ends_with("XML");
    // Both documents are read into the same second store. The readers answer only objects not
    // answered before, so the second pass still finds exactly one group.
    Expected<ObjectList> groups =
        isXML ? readRuvXML(path(document), "MarkerFragmentGroup") : readRuvTxt(path(document), "MarkerFragmentGroup");
    MarkerFragmentGroup* read = onlyReadObject<MarkerFragmentGroup>(groups);
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(testing::canonicalFragmentGroupDump(*read), testing::canonicalFragmentGroupDump(group));
    // The dumps leave out membership, ids and correlation times, so these are checked one by one
    // from here on.
    EXPECT_TRUE(read->objectStoreMember()) << "a group that stands alone is listed";
    for (const std::shared_ptr<MarkerFragment>& fragment : read->fragmentList()) {
      EXPECT_EQ(fragment->markerFragmentGroupID(), read->objectID());
      EXPECT_EQ(fragment->markerFragmentGroup(), read);
      // The id of the fragment read is looked up in the group that was written: a hit means the id
      // travelled with the document, a miss means that reading made a new one.
      EXPECT_EQ(group.markerFragmentWith(fragment->id()) != nullptr, isXML) << "only the archive keeps the ids";
    }
    EXPECT_EQ(read->numberOfFragmentCorrelationTimes(), isXML ? 1 : 0);
    if (isXML) {
      EXPECT_EQ(importedName(), "Frags");
    }
  }
}

TEST_F(MarkerFragmentGroupExchangeTest, BadFragmentLinesAreRefusedWithTheObjectTheyName) {
  struct Case {
    const char* name;
    std::string document;
    std::int64_t code;
    const char* messagePart;
  };
  // The codes tell three kinds of refusal apart. 160 is for a line with too few cells or with a
  // value past the sixth column, as the "2" in the seventh cell of the fourth case. 159 is for a
  // value in another entity's column, as "N" under the group's name. 158 is for a fragment line
  // with no fragment group directly before it.
  const Case cases[] = {
      {"a fragment line of two cells right after the group",
       fragmentGroupTestDocument({"MarkerFragmentGroup\t\t\tG", "MarkerFragment\tX"}), 160, "too few columns"},
      {"a line of one cell right after the group", fragmentGroupTestDocument({"MarkerFragmentGroup\t\t\tG", "Other"}),
       160, "too few columns"},
      {"a value under a group column in a fragment line",
       fragmentGroupTestDocument(
           {"MarkerFragmentGroup\t\t\tG", "MarkerFragment\tMarkerFragmentGroup\tmarkerFragments\tN"}),
       159, "attribute name to the object MarkerFragment"},
      {"a fragment value beyond the header",
       fragmentGroupTestDocument(
           {"MarkerFragmentGroup\t\t\tG", "MarkerFragment\tMarkerFragmentGroup\tmarkerFragments\t\t\t1\t2"}),
       160, "object MarkerFragment in a column beyond the last header column"},
      {"a group value beyond the header", fragmentGroupTestDocument({"MarkerFragmentGroup\t\t\tG\t\t\tx"}), 160,
       "object MarkerFragmentGroup in a column beyond the last header column"},
      {"a fragment line as the first line", fragmentGroupTestDocument({"MarkerFragment\t\t\t\t\t1"}), 158,
       "\"MarkerFragment\" which does not exist"},
      {"a fragment line after another object",
       fragmentGroupTestDocument({"IonGroup\t\t\t", "MarkerFragment\tMarkerFragmentGroup\tmarkerFragments\t\t\t1"}),
       158, "\"MarkerFragment\" which does not exist"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Expected<ObjectList> read = readRuvTxt(writeDocument(c.document), "MarkerFragmentGroup");
    ASSERT_FALSE(read.has_value());
    // The reader's error wraps the one that names the bad line, so the code and message are
    // checked on the inner error.
    const Error* reason = RuvTxtImporterError::underlyingError(read.error());
    ASSERT_NE(reason, nullptr) << read.error().message();
    EXPECT_TRUE(reason->is("Tessivane_Error", c.code)) << reason->code() << " " << reason->message();
    EXPECT_THAT(reason->message(), HasSubstr(c.messagePart));
  }
}

TEST_F(MarkerFragmentGroupExchangeTest, LenientFragmentCellsAndAContainerCellWithoutContainer) {
  // Short fragment lines pass here because a complete fragment line precedes them. The same
  // "MarkerFragment\tX" directly after the group's line is refused in the test above.
  Expected<ObjectList> groups =
      readRuvTxt(writeDocument(fragmentGroupTestDocument({
                     "MarkerFragmentGroup\tMolecularMarker\tmarkerFragmentGroup\tG\t\t",  // nothing to link to
                     "MarkerFragment\tMarkerFragmentGroup\tmarkerFragments\t\t\t12.5",
                     "MarkerFragment",                                                  // short: m/z 0
                     "MarkerFragment\tX",                                               // short: m/z 0
                     "MarkerFragment\tMarkerFragmentGroup\tmarkerFragments\t\t\t",      // empty: m/z 0
                     "MarkerFragment\tMarkerFragmentGroup\tmarkerFragments\t\t\t12,5",  // no number: m/z 0
                     "MarkerFragment\tMarkerFragmentGroup\tmarkerFragments\t\t\t12.5",  // the same m/z again
                     "MarkerFragment\tMarkerFragmentGroup\tmarkerFragments\t\t\t1e2",
                 })),
                 "MarkerFragmentGroup");
  MarkerFragmentGroup* read = onlyReadObject<MarkerFragmentGroup>(groups);
  ASSERT_NE(read, nullptr);
  EXPECT_EQ(read->name(), "G");
  EXPECT_EQ(read->molecularMarker(), nullptr);
  EXPECT_TRUE(read->objectStoreMember());
  // The seven fragment lines give seven fragments: four zeros from the two short lines, the empty
  // cell and "12,5", then 12.5 twice, and 100 from "1e2".
  EXPECT_THAT(sortedFragmentMzValues(*read), ElementsAre(0.0, 0.0, 0.0, 0.0, 12.5, 12.5, 100.0));
  const MarkerFragmentSet& fragments = read->fragmentList();
  // Positions 0 and 5 are the first and sixth fragment lines, the two with 12.5.
  EXPECT_NE(fragments[0]->id(), fragments[5]->id()) << "equal m/z values make two fragments";
}

TEST_F(MarkerFragmentGroupExchangeTest, TextThatEndsAfterTheGroupsLine) {
  // The text has neither a last carriage return nor the closing line, so the group must be
  // completed by the end of the text itself.
  Expected<ObjectList> groups = readRuvTxt(
      writeDocument(std::string(fragmentGroupTestHeader) + "\rMarkerFragmentGroup\t\tmarkerFragmentGroup\tLast"),
      "MarkerFragmentGroup");
  MarkerFragmentGroup* read = onlyReadObject<MarkerFragmentGroup>(groups);
  ASSERT_NE(read, nullptr);
  EXPECT_EQ(read->name(), "Last");
  EXPECT_FALSE(read->markerFragments().has_value()) << "no fragment line, no fragment set";
}

TEST_F(MarkerFragmentGroupExchangeTest, ADamagedFragmentArchiveGivesAGroupWithoutFragments) {
  // The first text is valid Base64 whose five bytes are no archive, the second cannot be decoded
  // at all. Neither may make the whole import fail.
  for (const std::string& fragments : {encodeBase64(Data{1, 2, 3, 4, 5}), std::string("!!not base64!!")}) {
    SCOPED_TRACE(fragments);
    const std::string document =
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
        "<ruvXML documentType=\"Tessivane XML\">\n"
        "    <MarkerFragmentGroup objectStoreMember=\"false\">\n"
        "        <name>Damaged</name>\n"
        "        <markerFragments>" +
        fragments +
        "</markerFragments>\n"
        "    </MarkerFragmentGroup>\n</ruvXML>";
    MarkerFragmentGroup* read = onlyReadObject<MarkerFragmentGroup>(
        readRuvXML(writeDocument(document, "damaged.ruvXML"), "MarkerFragmentGroup"));
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->name(), "Damaged");
    // The document says objectStoreMember="false", yet a group read on its own is made a member.
    EXPECT_TRUE(read->objectStoreMember());
    EXPECT_TRUE(read->fragmentList().empty());
  }
}

}  // namespace
}  // namespace tessivane
