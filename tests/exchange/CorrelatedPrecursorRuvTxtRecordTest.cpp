// The ruvTxt record of a correlated precursor candidate: its columns and value texts, the candidate
// read back from one line's texts, the matching of fragment m/z values to the fragments of the
// list's group, and the texts that read as no number.
#include "exchange/CorrelatedPrecursorRuvTxtRecord.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <limits>

#include "PrecursorExchangeTestSupport.h"
#include "stored/PrecursorList.h"
#include "stored/PrecursorListGroup.h"
#include "stored/PrecursorSelection.h"

namespace tessivane {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// The fragments 500.1 and 500.1005 lie 0.0005 apart, closer than the matching tolerance, so a text
// that names 500.1 twice has two fragments to land on. The other fragments are too far apart for
// that.
class CorrelatedPrecursorRuvTxtRecordTest : public testing::PrecursorExchangeTest {
protected:
  // The base set-up runs before the helpers are used. The save comes last, so that the object IDs
  // and URIs the tests take belong to stored objects.
  void SetUp() override {
    PrecursorExchangeTest::SetUp();
    group = &makePrecursorListGroup("G", {100.0, 200.0, 300.0, 499.2, 500.1, 500.1005});
    list = &makePrecursorList(*group, 12.5);
    selection = &makeSelection(612.5);
    ASSERT_TRUE(context().save().has_value());
  }

  // The candidate read from texts given as (key, text) pairs, in the application's store.
  std::shared_ptr<CorrelatedPrecursor> read(std::initializer_list<AttributeText> texts) {
    // Passes the fixture list's ID every time, so callers vary only the texts. A test that needs
    // another ID calls the conversion function directly.
    return correlatedPrecursorFromRuvTxtValues(std::vector<AttributeText>(texts), context(), list->objectID());
  }
  std::string selectionURI() const { return selection->objectID().uriRepresentation(); }

  PrecursorListGroup* group = nullptr;
  PrecursorList* list = nullptr;
  PrecursorSelection* selection = nullptr;
};

TEST_F(CorrelatedPrecursorRuvTxtRecordTest, TheRecordHasSixColumnsInKeyOrderWithShortestNumbers) {
  // The fragments are handed over as 300, 100 on purpose: the first cell must still come out in
  // ascending order, as 100,300.
  std::shared_ptr<CorrelatedPrecursor> candidate = makeCandidate(*group, *selection, 445.12, 0.00005, {300.0, 100.0});
  candidate->setFragmentsIntensity(2.0);
  candidate->setPrecursorIntensity(1234.5);
  // Joining the list is what lets the fragment cell be filled. The next test shows the same cell
  // empty for a candidate of no list.
  list->setCorrelatedPrecursors(CorrelatedPrecursorArray{candidate});

  const RuvTxtAttributeRows rows = correlatedPrecursorRuvTxtRepresentation(*candidate, &context());
  EXPECT_EQ(rows.entityName, "CorrelatedPrecursor");
  EXPECT_EQ(rows.headerRow,
            "correlatedFragments\tcurveDistance\tfragmentsIntensity\tprecursorIntensity\tprecursorMZ\tprecursorSelectionURI");
  EXPECT_EQ(rows.valueRow, "100,300\t5e-05\t2\t1234.5\t445.12\t" + selectionURI());
  EXPECT_EQ(rows.attributeCount, 6);
  std::vector<std::string_view> keys;
  for (const CorrelatedPrecursorRuvTxtKey& key : correlatedPrecursorRuvTxtKeys()) keys.push_back(key.key);
  // The header and value cells follow the order of the keys, so a new key has to go in at its
  // sorted place.
  EXPECT_TRUE(std::ranges::is_sorted(keys));
}

TEST_F(CorrelatedPrecursorRuvTxtRecordTest, ACandidateWhoseFragmentsCannotBeFoundWritesAnEmptyFirstCell) {
  // One candidate goes through three states: outside a list, in a list but without a context, and
  // with both. Only the last finds its fragments. A row that begins with a tab has an empty first
  // cell, so the columns after it keep their places.
  std::shared_ptr<CorrelatedPrecursor> outsideList = makeCandidate(*group, *selection, 500.0, 1.0, {100.0});
  EXPECT_EQ(correlatedPrecursorRuvTxtRepresentation(*outsideList, &context()).valueRow.front(), '\t')
      << "a candidate of no list";
  list->setCorrelatedPrecursors(CorrelatedPrecursorArray{outsideList});
  EXPECT_EQ(correlatedPrecursorRuvTxtRepresentation(*outsideList, nullptr).valueRow.front(), '\t')
      << "without a context to look in";
  // The tab is part of the comparison, so the cell must be exactly 100 and not merely begin with
  // it.
  EXPECT_EQ(correlatedPrecursorRuvTxtRepresentation(*outsideList, &context()).valueRow.substr(0, 4), "100\t");
}

TEST_F(CorrelatedPrecursorRuvTxtRecordTest, AWrittenRecordReadsBackAsTheSameCandidate) {
  std::shared_ptr<CorrelatedPrecursor> written = makeCandidate(*group, *selection, 445.12, 0.00005, {200.0, 499.2});
  // 1e-9 and one third check that the text carries enough digits: the comparisons below are exact,
  // so a rounded text would fail.
  written->setFragmentsIntensity(1e-9);
  written->setPrecursorIntensity(1.0 / 3.0);
  list->setCorrelatedPrecursors(CorrelatedPrecursorArray{written});
  const std::array<std::string, 6> values = correlatedPrecursorRuvTxtValues(*written, &context());
  std::vector<AttributeText> texts;
  // Keys and values are paired by index, which holds only while both arrays keep the same column
  // order.
  for (std::size_t i = 0; i < values.size(); ++i) texts.push_back({correlatedPrecursorRuvTxtKeys()[i].key, values[i]});

  // The local name hides the fixture's read(), hence the direct call.
  std::shared_ptr<CorrelatedPrecursor> read = correlatedPrecursorFromRuvTxtValues(texts, context(), list->objectID());
  ASSERT_NE(read, nullptr);
  EXPECT_NE(read->id(), written->id()) << "a new id";
  EXPECT_EQ(read->precursorMZ(), 445.12);
  EXPECT_EQ(read->curveDistance(), 0.00005);
  EXPECT_EQ(read->fragmentsIntensity(), 1e-9);
  EXPECT_EQ(read->precursorIntensity(), 1.0 / 3.0);
  EXPECT_EQ(read->precursorSelectionID(), selection->objectID());
  EXPECT_EQ(read->precursorListID(), list->objectID());
  EXPECT_EQ(read->managedObjectContext(), &context());
  // The text carries only m/z values, yet the same fragment IDs come back, because 200 and 499.2
  // are looked up again among the fragments of the list's group.
  EXPECT_EQ(read->correlatedFragmentIDs(), written->correlatedFragmentIDs());
  EXPECT_FALSE(read->requiresIntensitiesUpdate());
}

TEST_F(CorrelatedPrecursorRuvTxtRecordTest, FragmentValuesAreMatchedToTheGroupsFragmentsWithinTheTolerance) {
  struct Case {
    const char* text;
    // Holds the m/z values of the fragments that were found, not the numbers in the text: 200.0009
    // is expected to give 200.0.
    std::vector<double> matched;
  };
  // The group's fragments: 100, 200, 300, 499.2, 500.1, 500.1005.
  const Case cases[] = {
      {"500.1,,abc,499.2", {499.2, 500.1}},  // empty and unreadable pieces dropped, values sorted
      {"200.0009", {200.0}},
      {"199.9991", {200.0}},
      {"200.0011", {}},  // more than the tolerance from every fragment
      {"1e2,3E+2", {100.0, 300.0}},  // exponent texts
      {"500.1,500.1", {500.1, 500.1005}},  // the second equal value takes the next fragment within reach
      {"200,200", {200.0}},  // and none when the next one lies beyond it
      {"50,150,250,300,999", {300.0}},
      {",", {}},
      {" 100,100 ", {}},  // blanks make no number
  };
  // The cases place the tolerance between 0.0009, which matches, and 0.0011, which does not. For
  // 500.1,500.1 the first value takes 500.1 and the second takes 500.1005, 0.0005 away; for
  // 200,200 the next fragment is 300, so the second value is dropped. The text with blanks splits
  // at its comma into two pieces that each hold a blank, and neither counts as a number.
  for (const Case& testCase : cases) {
    SCOPED_TRACE(testCase.text);
    // Each case supplies the selection URI, since no candidate is made without one.
    std::shared_ptr<CorrelatedPrecursor> candidate =
        read({{"precursorSelectionURI", selectionURI()}, {"correlatedFragments", testCase.text}});
    ASSERT_NE(candidate, nullptr);
    EXPECT_EQ(testing::correlatedFragmentMZValues(*candidate, *list), testCase.matched);
    // The IDs are counted as well, so one that stands for none of the listed m/z values would be
    // noticed.
    EXPECT_EQ(candidate->correlatedFragmentIDs().size(), testCase.matched.size());
  }
}

TEST_F(CorrelatedPrecursorRuvTxtRecordTest, TextsThatAreNoWholeNumberReadAsZero) {
  struct Case {
    const char* text;
    double read;
  };
  // A number has to fill the whole text. A blank on either side or a decimal comma gives 0, not
  // the 12.5 or 12 that a reader stopping at the first odd character would return.
  const Case cases[] = {{"12.5", 12.5}, {"1e-05", 1e-05}, {"-3E2", -300.0}, {" 12.5", 0.0},
                        {"12.5 ", 0.0}, {"12,5", 0.0},     {"abc", 0.0},    {"", 0.0}};
  for (const Case& testCase : cases) {
    SCOPED_TRACE(std::string("\"") + testCase.text + "\"");
    // The precursor intensity stays at 1, so the two intensities are never both zero here and the
    // update mark plays no part.
    std::shared_ptr<CorrelatedPrecursor> candidate =
        read({{"precursorSelectionURI", selectionURI()}, {"precursorMZ", testCase.text},
              {"curveDistance", testCase.text}, {"fragmentsIntensity", testCase.text}, {"precursorIntensity", "1"}});
    ASSERT_NE(candidate, nullptr);
    EXPECT_EQ(candidate->precursorMZ(), testCase.read);
    EXPECT_EQ(candidate->curveDistance(), testCase.read);
    EXPECT_EQ(candidate->fragmentsIntensity(), testCase.read);
  }
}

TEST_F(CorrelatedPrecursorRuvTxtRecordTest, BothIntensitiesZeroMarkTheCandidateForAnUpdate) {
  struct Case {
    const char* fragmentsIntensity;
    const char* precursorIntensity;
    bool update;
  };
  // The mark depends on the numbers read, not on the texts: x reads as 0 and so counts as zero,
  // while nan does not equal 0 and leaves the candidate unmarked. A single nonzero intensity is
  // enough to prevent the mark.
  const Case cases[] = {{"0", "0", true},        {"0.0", "12.5", false}, {"3", "0", false},
                        {"", "", true},          {"x", "0", true},       {"nan", "0", false}};
  for (const Case& testCase : cases) {
    SCOPED_TRACE(std::string(testCase.fragmentsIntensity) + " / " + testCase.precursorIntensity);
    std::shared_ptr<CorrelatedPrecursor> candidate =
        read({{"precursorSelectionURI", selectionURI()}, {"fragmentsIntensity", testCase.fragmentsIntensity},
              {"precursorIntensity", testCase.precursorIntensity}});
    ASSERT_NE(candidate, nullptr);
    EXPECT_EQ(candidate->requiresIntensitiesUpdate(), testCase.update);
  }
}

TEST_F(CorrelatedPrecursorRuvTxtRecordTest, NoCandidateWithoutASelectionOfThisStoreOrWithoutTheList) {
  EXPECT_EQ(read({{"precursorMZ", "500"}}), nullptr) << "no selection URI";
  EXPECT_EQ(read({{"precursorSelectionURI", "not a URI"}}), nullptr);
  std::string otherStore = selectionURI();
  // Overwrites the four characters after the scheme, which leaves a URI of the same shape that
  // names another store.
  otherStore.replace(otherStore.find("://") + 3, 4, "0000");
  EXPECT_EQ(read({{"precursorSelectionURI", otherStore}}), nullptr) << otherStore;
  EXPECT_EQ(read({{"PrecursorSelectionURI", selectionURI()}}), nullptr) << "keys match with their case";
  PrecursorSelection& deleted = makeSelection(700.0);
  // Saved before the URI is taken, so it names an object that was really stored; the save after
  // the deletion then removes it from the store.
  ASSERT_TRUE(context().save().has_value());
  const std::string deletedURI = deleted.objectID().uriRepresentation();
  ASSERT_TRUE(context().deleteObject(&deleted).has_value());
  ASSERT_TRUE(context().save().has_value());
  EXPECT_EQ(read({{"precursorSelectionURI", deletedURI}}), nullptr) << "a selection that no longer exists";
  // The selection's ID is a valid ID in this store but belongs to another entity, so having some
  // stored object is not enough. read() cannot express this, as it always passes the list's ID.
  EXPECT_EQ(correlatedPrecursorFromRuvTxtValues(std::vector<AttributeText>{{"precursorSelectionURI", selectionURI()}},
                                                context(), selection->objectID()),
            nullptr)
      << "the ID of no list";
  // Counterpart to the refusals above: with a good selection URI and the list's ID a candidate is
  // made, even beside an unknown key.
  EXPECT_NE(read({{"precursorSelectionURI", selectionURI()}, {"unknown", "1"}}), nullptr) << "other names are ignored";
}

}  // namespace
}  // namespace tessivane
