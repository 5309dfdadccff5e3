// The descriptions of markers and marker groups: XML elements and declarations, the library's
// texts and rows, and the text rows of markers and marker fragments.
#include <gtest/gtest.h>

#include <any>

#include "platform/core/ResultIntent.h"
#include "platform/settings/UserDefaults.h"
#include "platform/text/NumberFormatter.h"
#include "stored/MarkerSet.h"
#include "stored/MolecularReferenceGroup.h"
#include "stored/markers/MarkerStoreTest.h"

namespace tessivane {
namespace {

// Keeps the order of the rows, so comparing the labels checks their sequence as well as their
// presence.
std::vector<std::string> labelsOf(const std::vector<PropertyDescriptor>& rows) {
  std::vector<std::string> labels;
  for (const PropertyDescriptor& row : rows) labels.push_back(row.propertyName());
  return labels;
}

// Lists direct children only; a marker inside a MarkerSet does not appear among the names of the
// group element.
std::vector<std::string> childNames(const XMLElement& element) {
  std::vector<std::string> names;
  for (const XMLElement& child : element.children()) names.push_back(child.name());
  return names;
}

// With a minimum of 0 no zeros are padded, so 20.5 stays "20.5" with two digits allowed. The
// maximum rounds: 612.34567 with four digits becomes "612.3457".
NumberFormatter formatterWithDigits(int digits) {
  NumberFormatter formatter;
  formatter.setMinimumFractionDigits(0);
  formatter.setMaximumFractionDigits(digits);
  return formatter;
}

// Fixture with a named, empty group and the three formatters the text rows take. Tests add markers
// and sets themselves and refresh the counts where a text depends on them.
class MarkerDescriptionsTest : public testing::MarkerStoreTest {
protected:
  void SetUp() override {
    MarkerStoreTest::SetUp();
    // The standard defaults outlive the test, so the key is set for each test here and taken out
    // again in TearDown.
    ASSERT_TRUE(UserDefaults::standard().setObject(MolecularMarker::quantificationByMSKey, Value(true)).has_value());
    group = insert<MolecularMarkerGroup>("MolecularMarkerGroup");
    group->setName("Markers");
  }
  void TearDown() override {
    ignoreResult(UserDefaults::standard().removeObjectForKey(MolecularMarker::quantificationByMSKey),
                 "a default the next test sets again");
  }
  // Makes a set in the group with the given markers. One marker may be put in several sets, and
  // the group's stored counts are not refreshed here.
  MarkerSet* markerSet(std::string name, std::initializer_list<MolecularMarker*> markers) {
    auto* set = insert<MarkerSet>("MarkerSet");
    set->setName(std::move(name));
    set->setMolecularMarkerGroup(group);
    for (MolecularMarker* marker : markers) EXPECT_TRUE(set->mutableMolecularMarkers().insert(marker).has_value());
    return set;
  }

  MolecularMarkerGroup* group = nullptr;
  // Four digits for m/z, two for times and one for quantities; the expected rows below depend on
  // these limits.
  const NumberFormatter mzFormatter = formatterWithDigits(4);
  const NumberFormatter timeFormatter = formatterWithDigits(2);
  const NumberFormatter quantityFormatter = formatterWithDigits(1);
};

TEST_F(MarkerDescriptionsTest, GroupElementHoldsItsSetsFirstThenTheMarkersInNoSet) {
  MolecularMarker* inSet = newMarker(group, "in set", {150.5, 250.25});
  MolecularMarker* alone = newMarker(group, "alone");
  alone->setMzValue(612.5);
  markerSet("Set", {inSet});
  // The element takes its numbers from the stored counts, so they have to be brought up to date
  // after the markers and the set were added.
  group->refreshMembersCount();

  const XMLElement element = group->xmlDescription();
  EXPECT_EQ(element.name(), "MolecularMarkerGroup");
  EXPECT_EQ(element.attribute("xmlns"), delegate_.xmlNameSpaceURI());
  // The marker that is in a set appears inside that set and is not repeated at group level, so one
  // MolecularMarker is left for the one in no set.
  EXPECT_EQ(childNames(element), (std::vector<std::string>{"name", "numberOfMarkers", "numberOfFragmentIons",
                                                           "MarkerSet", "MolecularMarker"}));
  // Both markers are counted, in a set or not. The 2 fragments both belong to the first marker, as
  // the other has none.
  EXPECT_EQ(element.children()[1].text(), "2");
  EXPECT_EQ(element.children()[2].text(), "2");
  const XMLElement& set = element.children()[3];
  EXPECT_EQ(set.attribute("xmlns"), std::nullopt) << "members declare no namespace of their own";
  ASSERT_NE(set.firstChild("MolecularMarker"), nullptr);
  EXPECT_EQ(set.firstChild("MolecularMarker")->firstChild("name")->text(), "in set");
  const XMLElement& loose = element.children()[4];
  EXPECT_EQ(loose.firstChild("name")->text(), "alone");
  EXPECT_EQ(loose.firstChild("numberOfFragmentIons")->text(), "0");
  EXPECT_EQ(loose.firstChild("fragmentIonMZ"), nullptr) << "a marker without fragments";

  const std::vector<std::string> declarations = MolecularMarkerGroup::dtdDescription();
  // The declarations are compared by position and character by character, so the uneven spaces
  // after the commas are part of what is expected.
  ASSERT_EQ(declarations.size(), 11u);
  EXPECT_EQ(
      declarations[0],
      "<!ELEMENT MolecularMarkerGroup (name, numberOfMarkers, numberOfFragmentIons, MarkerSet*,MolecularMarker*)*>");
  EXPECT_EQ(declarations[4], "<!ELEMENT MolecularMarker (name, info, mzValue,numberOfFragmentIons,fragmentIonMZ?)*>");
  EXPECT_EQ(declarations[10], "<!ELEMENT fragmentIonMZ (#PCDATA)*>");
}

TEST_F(MarkerDescriptionsTest, GroupTextsFromTheStoredCounts) {
  struct Case {
    std::int64_t sets;
    std::int64_t markers;
    std::int64_t fragments;
    const char* description;
  };
  // Parts with a count of zero are left out: without sets the text begins with the markers,
  // without fragments the "with" part goes, and all zeros give an empty text.
  const Case cases[] = {{0, 0, 0, ""},
                        {2, 10, 40, "2 marker sets, 10 markers with 40 fragments"},
                        {0, 10, 40, "10 markers with 40 fragments"},
                        {2, 10, 0, "2 marker sets, 10 markers"}};
  for (const Case& c : cases) {
    // The group has no members at all; the numbers are set directly, which shows that the texts
    // use the stored counts and do not count anything.
    group->setNumberOfMarkerSets(c.sets);
    group->setNumberOfMarkers(c.markers);
    group->setNumberOfMarkerFragments(c.fragments);
    EXPECT_EQ(group->objectDescription(), c.description);
    // The short form keeps its zeros, so the first case gives "(0 - 0)" where the long description
    // is empty.
    EXPECT_EQ(group->shortObjectDescription(),
              "(" + std::to_string(c.markers) + " - " + std::to_string(c.fragments) + ")");
  }
  EXPECT_EQ(group->kindOfObject(), "Molecular Marker Group");
  EXPECT_EQ(group->objectName(), "Markers");
}

TEST_F(MarkerDescriptionsTest, GroupRowsShowSetsAndChromatogramsOnlyWhenThereAreAny) {
  newMarker(group, "M", {100.0});
  group->refreshMembersCount();
  EXPECT_EQ(labelsOf(group->propertiesDescription()),
            (std::vector<std::string>{"Name: ", "No. of Molec. Markers: ", "No. of Fragments: "}));

  // A set without markers is enough to bring up the row for marker sets.
  markerSet("Set", {});
  // Inserted as B, then A, while the row is expected to list them by name as A, B.
  ASSERT_TRUE(group->mutableChromatograms().insert(newChromatogram("B")).has_value());
  ASSERT_TRUE(group->mutableChromatograms().insert(newChromatogram("A")).has_value());
  group->refreshMembersCount();
  const std::vector<PropertyDescriptor> rows = group->propertiesDescription();
  EXPECT_EQ(labelsOf(rows), (std::vector<std::string>{"Name: ", "No. of Marker Sets: ", "No. of Molec. Markers: ",
                                                      "No. of Fragments: ", "Chromatograms: "}));
  // The row for marker sets moves the marker count from index 1 to index 2.
  EXPECT_EQ(std::any_cast<std::string>(rows[2].attributeContent()), "1");
  EXPECT_EQ(std::any_cast<std::vector<std::string>>(rows[4].relationshipContent()),
            (std::vector<std::string>{"A", "B"}));
}

TEST_F(MarkerDescriptionsTest, MarkerTextRow) {
  Chromatogram* plain = newChromatogram("plain");
  Chromatogram* referenced = newChromatogram("referenced");
  auto* references = insert<MolecularReferenceGroup>("MolecularReferenceGroup");
  // This link alone gives the run an extra column in the text row.
  referenced->setMolecularReferenceGroup(references);

  MolecularMarker* marker = newMarker(group, "M1", {100.0, 200.0});
  marker->setMzValue(612.34567);
  marker->setElutionTime(20.5);
  marker->setInfo("info");
  ASSERT_TRUE(marker->setIonVolumeValueWithTypeOfQuantificationInChromatogram(1234.56, 1, *plain).has_value());
  marker->setCorrelationBasedTimeInChromatogram(21.25, plain);
  MarkerSet* zeta = markerSet("zeta", {marker});
  MarkerSet* other = markerSet("other", {});
  MarkerSet* alpha = markerSet("alpha", {marker});
  // Deliberately not in alphabetical order. The row gives the one-based places in this list: alpha
  // is third and zeta first, so "3, 1" goes with the names "alpha, zeta". The set at place 2 does
  // not hold the marker and is skipped.
  const std::vector<MarkerSet*> sortedSets = {zeta, other, alpha};

  // The fields are name, m/z, elution time, info, number of fragments, set places and set names,
  // followed by a block per chromatogram. The plain run has quantity, time and detection. The
  // referenced run has nothing stored: both quantities read 0, the time is empty and the detection
  // is "none".
  EXPECT_EQ(marker->descriptionAsTextWithSortedChromatograms({plain, referenced}, sortedSets, mzFormatter,
                                                             timeFormatter, quantityFormatter),
            "\tM1\t612.3457\t20.5\tinfo\t2\t3, 1\talpha, zeta"
            "\t1234.6\t21.25\tnone"
            "\t0\t0\t\tnone")
      << "a run with a molecular reference group adds the reference quantity before the time";

  // An unset m/z leaves its field empty, while an unset elution time is written as 0. Without
  // chromatograms the row ends after the two set fields.
  MolecularMarker* loose = newMarker(group, "M2");
  EXPECT_EQ(
      loose->descriptionAsTextWithSortedChromatograms({}, sortedSets, mzFormatter, timeFormatter, quantityFormatter),
      "\tM2\t\t0\t\t0\t\t")
      << "no sets: two empty fields";
}

TEST_F(MarkerDescriptionsTest, FragmentTextRowReadsWithoutMakingGroups) {
  MarkerFragmentGroup* fragments = newFragmentGroup();
  Chromatogram* first = newChromatogram("first");
  Chromatogram* second = newChromatogram("second");
  MarkerFragmentSet added = addFragments(fragments, {150.25});
  std::shared_ptr<MarkerFragment> fragment = added[0];
  // Without chromatograms the row is the m/z alone, written without padding to four digits.
  EXPECT_EQ(fragment->descriptionAsTextWithSortedChromatograms({}, mzFormatter, quantityFormatter), "\t150.25");

  ASSERT_TRUE(fragment->setIonVolume(500.0, 2, *first).has_value());
  fragment->setCorrelationBasedTimeIn(12.5, first);
  // A time of 0.0 counts as not detected, so the second run reads "none" although it has an entry.
  fragment->setCorrelationBasedTimeIn(0.0, second);
  EXPECT_EQ(fragment->descriptionAsTextWithSortedChromatograms({first, second}, mzFormatter, quantityFormatter),
            "\t150.25\t500\tgood\t\tnone");
  EXPECT_EQ(fragments->ionVolumeGroups().size(), 1u) << "no group made for the second run";

  // A fragment without group: empty quantities, detection from its own entries.
  auto orphan = std::make_shared<MarkerFragment>(99.5, &context(), Uuid::random(), std::nullopt);
  // A time is enough for "good" even though no quantity can be found. The second run has no entry
  // at all, which reads "none" just like a time of 0.0.
  orphan->setCorrelationBasedTimeIn(3.0, first);
  EXPECT_EQ(orphan->descriptionAsTextWithSortedChromatograms({first, second}, mzFormatter, quantityFormatter),
            "\t99.5\t\tgood\t\tnone");
}

}  // namespace
}  // namespace tessivane
