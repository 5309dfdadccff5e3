// The JSON forms of the records that nest the characterised fragments: fragment peaks, correlation
// time points and correlated precursor lists.
#include <gtest/gtest.h>

#include <cmath>

#include "foundations/ErrorDomains.h"
#include "platform/core/ValueCodec.h"
#include "operations/correlation/CorrelatedPrecursorList.h"
#include "operations/correlation/CorrelationStoreTest.h"

namespace tessivane {
namespace {

// Sends correlated precursor lists to JSON text and back, and checks that damaged or unwritable
// ones are refused. The fixture builds peaks, time points and candidates on top of the objects
// saved in the store, since the records name those by ID and reading has to find them again.
// listFromText goes through real text and not just the in-memory value, so number formatting and
// parsing are covered too. The refusal tests start from one good value and change a single member
// at a time.
class CorrelationRecordsTest : public testing::CorrelationStoreTest {
protected:
  ChromatographicFragmentPeak peak(double centroidTime) const {
    return ChromatographicFragmentPeak{characterised(), 1, IndexRange{0, 3}, XYPoint{centroidTime, 123.75}};
  }
  // Each call draws new random fragment IDs, so a test must keep the written record to compare
  // with; a second call would not give an equal one.
  CorrelationTimePoint timePoint() const { return CorrelationTimePoint{10.5, {peak(10.4), peak(10.6)}}; }
  std::shared_ptr<CorrelatedPrecursor> candidate(double mz) {
    auto made = std::make_shared<CorrelatedPrecursor>(mz, 0.5, window->objectID(), std::nullopt, &context());
    made->setCorrelatedFragmentIDs({Uuid::random()});
    made->setPrecursorIntensity(10);
    return made;
  }
  // The list read back from the JSON text of value.
  static Expected<CorrelatedPrecursorList> listFromText(const Value& value) {
    Expected<Value> parsed = decodeJsonText(encodeJsonText(value));
    // A parse error is passed on as it is, so callers have one result to check for both steps.
    if (!parsed) return unexpected(parsed.error());
    return CorrelatedPrecursorList::fromJsonValue(*parsed);
  }
};

TEST_F(CorrelationRecordsTest, AListTravelsWithItsTimePointPeaksAndCandidatesInOrder) {
  // The m/z values are deliberately out of order: a reader that sorted its candidates would fail
  // the comparison by position below.
  const CorrelatedPrecursorList written{timePoint(), {candidate(700.25), candidate(512.5), candidate(600.0)}, 3};
  Expected<Value> value = written.jsonValue();
  ASSERT_TRUE(value.has_value());
  EXPECT_EQ(value->dictionaryValue()->size(), 3u);
  const Value* peakValue = &(*value->find("correlationTimePoint")->find("correlatedFragmentPeaks")->arrayValue())[0];
  // Ranges and points are written as plain arrays of two numbers, here [0, 3] and [10.4, 123.75],
  // not as dictionaries with named members.
  EXPECT_EQ(*peakValue->find("peakIndexRange"), Value(Value::Array{Value(0), Value(3)}));
  EXPECT_EQ(*peakValue->find("centroidedPeak"), Value(Value::Array{Value(10.4), Value(123.75)}));

  Expected<CorrelatedPrecursorList> read = listFromText(*value);
  ASSERT_TRUE(read.has_value()) << read.error().description();
  EXPECT_EQ(read->maxNumOfPrecFragCorrelations, 3);
  EXPECT_EQ(read->correlationTimePoint.timePoint, 10.5);
  ASSERT_EQ(read->correlationTimePoint.correlatedFragmentPeaks.size(), 2u);
  // The second peak is the one checked, as its centroid time 10.6 differs from the 10.4 of the
  // first and so shows that the order was kept.
  const ChromatographicFragmentPeak& second = read->correlationTimePoint.correlatedFragmentPeaks[1];
  EXPECT_EQ(second.centroidedPeak, (XYPoint{10.6, 123.75}));
  EXPECT_EQ(second.peakIndexRange, (IndexRange{0, 3}));
  EXPECT_EQ(second.maxIndexInChromatogram, 1);
  expectSameFields(second.fragmentCharacteristics, written.correlationTimePoint.correlatedFragmentPeaks[1].fragmentCharacteristics);
  ASSERT_EQ(read->correlatedPrecursors.size(), 3u);
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(read->correlatedPrecursors[i]->id(), written.correlatedPrecursors[i]->id());
    EXPECT_EQ(read->correlatedPrecursors[i]->precursorMZ(), written.correlatedPrecursors[i]->precursorMZ());
  }

  // Empty arrays are valid content. The next test shows that leaving the member out is not.
  const CorrelatedPrecursorList empty{CorrelationTimePoint{4.0, {}}, {}, 0};
  Expected<CorrelatedPrecursorList> emptyRead = listFromText(*empty.jsonValue());
  ASSERT_TRUE(emptyRead.has_value());
  EXPECT_TRUE(emptyRead->correlatedPrecursors.empty());
  EXPECT_TRUE(emptyRead->correlationTimePoint.correlatedFragmentPeaks.empty());
}

TEST_F(CorrelationRecordsTest, AnExtraMemberIsIgnoredAndAWrongOrMissingOneGivesNoList) {
  const Value good = *CorrelatedPrecursorList{timePoint(), {candidate(512.5)}, 2}.jsonValue();
  // A value replaces or adds the member, and nullopt removes it. The change is made to a copy, so
  // good stays intact for the next call.
  auto changed = [&](std::string_view key, std::optional<Value> value) {
    Value copy = good;
    if (value) copy.dictionaryValue()->insert_or_assign(std::string(key), *value);
    else copy.dictionaryValue()->erase(std::string(key));
    return listFromText(copy);
  };
  EXPECT_TRUE(changed("comment", Value("written by hand")).has_value());
  // The text "2" is not converted to a number, and 2.5 in the next line is not cut down to 2.
  EXPECT_FALSE(changed("maxNumOfPrecFragCorrelations", Value("2")).has_value());
  EXPECT_FALSE(changed("maxNumOfPrecFragCorrelations", Value(2.5)).has_value());
  EXPECT_FALSE(changed("correlatedPrecursors", Value(Value::Dictionary{})).has_value());
  // The container has the right type here; it is the element that is not a candidate, and one bad
  // element is enough to refuse the list.
  EXPECT_FALSE(changed("correlatedPrecursors", Value(Value::Array{Value(1)})).has_value());
  for (std::string_view key : {"correlationTimePoint", "correlatedPrecursors", "maxNumOfPrecFragCorrelations"})
    EXPECT_FALSE(changed(key, std::nullopt).has_value()) << key;

  // Inside the time point and its peaks.
  const Value point = *good.find("correlationTimePoint");
  const Value peak = (*point.find("correlatedFragmentPeaks")->arrayValue())[0];
  // Rebuilds from the inside out, peak, then time point, then list, so that everything around the
  // changed member keeps its valid form.
  auto withPeakMember = [&](std::string_view key, Value value) {
    Value changedPeak = peak;
    changedPeak.dictionaryValue()->insert_or_assign(std::string(key), std::move(value));
    Value changedPoint = point;
    changedPoint.dictionaryValue()->insert_or_assign("correlatedFragmentPeaks", Value(Value::Array{changedPeak}));
    return changed("correlationTimePoint", changedPoint);
  };
  // An index range needs two entries, neither of them negative; the next line leaves one out.
  EXPECT_FALSE(withPeakMember("peakIndexRange", Value(Value::Array{Value(-1), Value(3)})).has_value());
  EXPECT_FALSE(withPeakMember("peakIndexRange", Value(Value::Array{Value(1)})).has_value());
  EXPECT_FALSE(withPeakMember("centroidedPeak", Value(Value::Array{Value("x"), Value(1.0)})).has_value());
  // A boolean is not accepted as the number 1.
  EXPECT_FALSE(withPeakMember("maxIndexInChromatogram", Value(true)).has_value());
  Value unknownGroup = *peak.find("fragmentCharacteristics");
  unknownGroup.dictionaryValue()->insert_or_assign("fragmentGroupURI",
                                                   Value("tessivane-store://00000000-0000-0000-0000-000000000000/X/p1"));
  // The fault lies three levels down, in the characteristics of a peak of the time point. Its own
  // domain and code must reach the caller, not a general decoding error.
  Expected<CorrelatedPrecursorList> nested = withPeakMember("fragmentCharacteristics", unknownGroup);
  ASSERT_FALSE(nested.has_value());
  EXPECT_TRUE(nested.error().is(tessivaneErrorDomain, FragmentCharacteristics::storeResolutionErrorCode));
}

TEST_F(CorrelationRecordsTest, ANumberThatIsNotFiniteCannotBeWritten) {
  CorrelationTimePoint point = timePoint();
  // JSON has no notation for NaN or infinity, so writing has to fail instead of producing text
  // that cannot be read back.
  point.timePoint = std::nan("");
  EXPECT_FALSE(point.jsonValue().has_value());
  // Starts again from finite values, so that the infinite intensity in the second peak is the only
  // reason for the failure, which must come up through peak, time point and list.
  point = timePoint();
  point.correlatedFragmentPeaks[1].centroidedPeak.y = INFINITY;
  const CorrelatedPrecursorList list{point, {}, 0};
  EXPECT_FALSE(list.jsonValue().has_value());
}

}  // namespace
}  // namespace tessivane
