// MarkerSet: quantities from its markers' quantities, detection scores and types, its XML, DTD and
// text row, its copy and its "self_" key.
#include "stored/MarkerSet.h"

#include <gtest/gtest.h>

#include "platform/settings/UserDefaults.h"
#include "platform/text/NumberFormatter.h"
#include "stored/MolecularReferenceGroup.h"
#include "stored/markers/MarkerStoreTest.h"

namespace tessivane {
namespace {

// Fills a marker set with markers of known quantities or correlated fragments and checks the
// values the set derives from them, how it is written as XML and text, and how it is copied. SetUp
// makes one group, one set and one chromatogram for each test; member and correlate then bring the
// markers into the wanted state. Marker quantities are read from the marker's own ion volume, so
// the numbers passed to member are the numbers the set works with.
class MarkerSetTest : public testing::MarkerStoreTest {
protected:
  void SetUp() override {
    // The base fixture goes first, because the inserts below need its context.
    MarkerStoreTest::SetUp();
    ASSERT_TRUE(UserDefaults::standard().setObject(MolecularMarker::quantificationByMSKey, Value(true)).has_value());
    group = insert<MolecularMarkerGroup>("MolecularMarkerGroup");
    set = insert<MarkerSet>("MarkerSet");
    set->setMolecularMarkerGroup(group);
    run = newChromatogram("A");
  }
  // User defaults outlive a test, so both are removed each time, including the one that only some
  // tests set.
  void TearDown() override {
    (void)UserDefaults::standard().removeObjectForKey(MolecularMarker::quantificationByMSKey);
    (void)UserDefaults::standard().removeObjectForKey("proteinQuantityByNormalizedPeptideSum");
  }
  static void quantityByNormalizedSum(bool on) {
    ASSERT_TRUE(UserDefaults::standard().setObject("proteinQuantityByNormalizedPeptideSum", Value(on)).has_value());
  }
  // A marker of the set, with its quantity in run when given.
  MolecularMarker* member(std::string name, std::optional<double> quantity,
                          std::initializer_list<double> fragmentMZs = {}) {
    // The marker is linked twice: to the group, without which it could not store a quantity, and
    // to the set, which counts only its own markers.
    MolecularMarker* marker = newMarker(group, std::move(name), fragmentMZs);
    EXPECT_TRUE(set->mutableMolecularMarkers().insert(marker).has_value());
    // Without a quantity no ion volume is made, which differs from a quantity of 0, where one
    // exists with the value 0.
    if (quantity) {
      EXPECT_TRUE(marker->setIonVolumeValueWithTypeOfQuantificationInChromatogram(*quantity, 1, *run).has_value());
    }
    return marker;
  }
  // Correlates the first n fragments of marker in run.
  void correlate(MolecularMarker* marker, std::size_t n) {
    MarkerFragmentSet fragments = marker->sortedMarkerFragments();
    // A time of 0 counts as not correlated. The fragments after the first n are reset as well, so
    // correlate(marker, 0) undoes an earlier call.
    for (std::size_t i = 0; i < fragments.size(); ++i) fragments[i]->setCorrelationBasedTimeIn(i < n ? 10.0 : 0.0, run);
  }

  MolecularMarkerGroup* group = nullptr;
  MarkerSet* set = nullptr;
  Chromatogram* run = nullptr;
};

TEST_F(MarkerSetTest, AnEmptySetHasNothing) {
  EXPECT_EQ(set->quantityForChromatogram(run), 0);
  EXPECT_EQ(set->detectionScoreInChromatogram(run), 0);
  // Type 3 is also the answer for a set without markers, and its word doubles as the fallback for
  // unknown types such as 42.
  EXPECT_EQ(set->detectionTypeInChromatogram(run), 3);
  EXPECT_EQ(MarkerSet::detectionTypeWord(3), "none");
  EXPECT_EQ(MarkerSet::detectionTypeWord(42), "none");
  // The set now has a quantity in run, so the 0 and the type 3 below come from the null
  // chromatogram alone.
  member("M", 5.0);
  EXPECT_EQ(set->quantityForChromatogram(nullptr), 0);
  EXPECT_EQ(set->detectionTypeInChromatogram(nullptr), 3);
}

TEST_F(MarkerSetTest, QuantitiesAreMeansOfThePositiveMarkerQuantities) {
  for (double quantity : {5.0, 0.0, 3.0, 9.0}) member("M", quantity);
  member("without", std::nullopt);
  EXPECT_DOUBLE_EQ(set->averageOfTopThreeMarkersForChromatogram(run), (9.0 + 5.0 + 3.0) / 3);
  // The divisor is the number of positive quantities, 3, and not the 5 markers in the set: neither
  // the 0 nor the marker without a quantity counts.
  EXPECT_DOUBLE_EQ(set->sumOfAllMarkerQuantitiesNormalizedToNumberOfMarkersForChromatogram(run), (5.0 + 3.0 + 9.0) / 3);
  // The 8 pushes the 3 out of the top three, giving 22 / 3, while the other mean takes in all
  // four: 5 + 3 + 9 + 8 = 25, divided by 4.
  member("M", 8.0);
  EXPECT_DOUBLE_EQ(set->averageOfTopThreeMarkersForChromatogram(run), (9.0 + 8.0 + 5.0) / 3);
  EXPECT_DOUBLE_EQ(set->sumOfAllMarkerQuantitiesNormalizedToNumberOfMarkersForChromatogram(run), 25.0 / 4);
  // The setting is read at each call, so the same set gives about 7.33 with it off and 6.25 with
  // it on.
  quantityByNormalizedSum(false);
  EXPECT_DOUBLE_EQ(set->quantityForChromatogram(run), 22.0 / 3);
  quantityByNormalizedSum(true);
  EXPECT_DOUBLE_EQ(set->quantityForChromatogram(run), 25.0 / 4);
}

TEST_F(MarkerSetTest, NegativeQuantitiesAreLeftOut) {
  member("A", 4.0);
  member("B", -1.0);
  // The -1 enters neither the sum nor the count, so both means are 4 / 1; with it they would be 3
  // / 2.
  EXPECT_EQ(set->averageOfTopThreeMarkersForChromatogram(run), 4.0);
  EXPECT_EQ(set->sumOfAllMarkerQuantitiesNormalizedToNumberOfMarkersForChromatogram(run), 4.0);
}

TEST_F(MarkerSetTest, DetectionTypesFollowTheMarkers) {
  MolecularMarker* all = member("all", std::nullopt, {100, 200, 300});
  MolecularMarker* none = member("none", std::nullopt, {100, 200, 300});
  correlate(all, 3);
  // All three fragments of one marker are correlated and none of the other's. A single good marker
  // is not enough for a good set, which gets type 2; the score of 50 matches 3 correlated
  // fragments out of 6.
  EXPECT_EQ(set->detectionTypeInChromatogram(run), 2) << "one marker of type 0, one of type 3";
  EXPECT_EQ(MarkerSet::detectionTypeWord(set->detectionTypeInChromatogram(run)), "unlikely");
  EXPECT_DOUBLE_EQ(set->detectionScoreInChromatogram(run), 50.0);

  MolecularMarker* likely = member("likely", std::nullopt, {100, 200, 300, 400});
  // Three of four fragments make this marker type 1. The next two calls swap the other markers, so
  // the set holds types 1, 3 and 0 and is rated 0: a second marker with most fragments found lifts
  // it from 2.
  correlate(likely, 3);
  correlate(all, 0);
  correlate(none, 3);
  EXPECT_EQ(set->detectionTypeInChromatogram(run), 0) << "type 1 and type 0";
  EXPECT_EQ(MarkerSet::detectionTypeWord(0), "good");
  correlate(none, 0);
  correlate(likely, 0);
  EXPECT_EQ(set->detectionTypeInChromatogram(run), 3);
}

TEST_F(MarkerSetTest, XMLDTDAndTextDescribeTheSet) {
  // The angle brackets show where escaping happens: the element's text keeps them as they are and
  // only xmlString() replaces them.
  set->setName("Set <1>");
  MolecularMarker* marker = member("M", 12.5, {150.5});
  marker->setMzValue(612.25);
  XMLElement element = set->xmlDescription();
  EXPECT_EQ(element.name(), "MarkerSet");
  EXPECT_EQ(element.attribute("xmlns"), delegate_.xmlNameSpaceURI());
  // Name, info and marker count come first, followed by one element per marker, so a single marker
  // makes 4.
  ASSERT_EQ(element.children().size(), 4u);
  EXPECT_EQ(element.children()[0].text(), "Set <1>");
  EXPECT_EQ(element.children()[1].name(), "info");
  EXPECT_EQ(element.children()[1].text(), "") << "an absent info is an empty element";
  EXPECT_EQ(element.children()[2].text(), "1");
  const XMLElement& markerElement = element.children()[3];
  EXPECT_EQ(markerElement.name(), "MolecularMarker");
  EXPECT_FALSE(markerElement.attribute("xmlns").has_value()) << "in the set's namespace";
  EXPECT_EQ(markerElement.firstChild("mzValue")->text(), "612.25");
  EXPECT_EQ(markerElement.firstChild("fragmentIonMZ")->text(), "150.5");
  EXPECT_NE(element.xmlString().find("Set &lt;1&gt;"), std::string::npos);
  // Compared character by character, so even a changed space in the declarations fails the test.
  EXPECT_EQ(MarkerSet::dtdDescription(),
            (std::vector<std::string>{"<!ELEMENT MarkerSet (name, info,numberOfMolecularMarkers, MolecularMarker*)*>",
                                      "<!ELEMENT name (#PCDATA)*>", "<!ELEMENT info (#PCDATA)*>",
                                      "<!ELEMENT numberOfMolecularMarkers (#PCDATA)*>"}));

  quantityByNormalizedSum(true);
  Chromatogram* referenced = newChromatogram("B");
  // The reference group changes the row: run gives two fields, 12.5 and none, while this
  // chromatogram gives three, 0, 0 and none.
  referenced->setMolecularReferenceGroup(insert<MolecularReferenceGroup>("MolecularReferenceGroup"));
  NumberFormatter formatter;
  formatter.setMaximumFractionDigits(1);
  EXPECT_EQ(set->descriptionAsTextWithSortedChromatograms({run, referenced}, formatter),
            "\tSet <1>\t\t1\t12.5\tnone\t0\t0\tnone");
}

TEST_F(MarkerSetTest, ACopyKeepsTheNameAndCopiesTheMarkers) {
  set->setName("Set");
  set->setInfo("about");
  MolecularMarker* marker = member("M", std::nullopt, {100});
  Expected<MarkerSet*> copy = set->objectStoreCopy();
  ASSERT_TRUE(copy.has_value()) << copy.error().description();
  EXPECT_EQ((*copy)->name(), "Set");
  EXPECT_EQ((*copy)->info(), "about");
  // The copy belongs to no group, and neither do its markers below, so they cannot store
  // quantities until they are given one.
  EXPECT_EQ((*copy)->molecularMarkerGroup(), nullptr);
  ASSERT_EQ((*copy)->numberOfMarkers(), 1);
  MolecularMarker* copied = (*copy)->molecularMarkers().front();
  EXPECT_NE(copied, marker);
  EXPECT_EQ(copied->molecularMarkerGroup(), nullptr);
  // The copy goes down to the fragments: the new marker has its own one, and the original set
  // still holds its marker.
  EXPECT_EQ(copied->numberOfFragmentIons(), 1);
  EXPECT_EQ(set->numberOfMarkers(), 1);

  EXPECT_TRUE(MarkerSet::isSelfKey("self_3"));
  // The key contains "self_" but does not begin with it, so a search anywhere in the string would
  // wrongly accept it.
  EXPECT_FALSE(MarkerSet::isSelfKey("myself_3"));
}

}  // namespace
}  // namespace tessivane
