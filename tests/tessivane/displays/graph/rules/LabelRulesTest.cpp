// Tests of the movable labels' arithmetic: the three placement rules and the drag anchor that
// inverts them, the drag within the plot, the data point a label's text stands for, and the two
// stored forms of labels (the pane records and the older set of the named transformers).
#include <any>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/archive/ArchiveRegistry.h"
#include "platform/archive/KeyedArchiver.h"
#include "platform/archive/KeyedUnarchiver.h"
#include "platform/archive/ValueTransformerRegistry.h"
#include "tessivane/displays/graph/rules/LabelDataScan.h"
#include "tessivane/displays/graph/rules/LabelDragTracking.h"
#include "tessivane/displays/graph/rules/LabelPlacement.h"
#include "tessivane/displays/graph/rules/LabelRecord.h"
#include "tessivane/displays/graph/rules/LabelSetTransformer.h"

namespace tessivane {
namespace {

// Checks on values built from this must use std::isnan, because NaN is not equal to itself.
const double notANumber = std::numeric_limits<double>::quiet_NaN();

// A plot of m/z 100 to 500 over 400 points and intensities 0 to 4000 over 200 points.
LabelPlacementGeometry plotGeometry(LabelExtent frame = {44.0, 18.0}) {
  // The map takes data (300, 1000) to view (300 - 100, 1000 * 0.05) = (200, 50). The frame is 4
  // larger than the text in both directions, so a test can tell which of the two sizes a rule
  // uses.
  return {.dataToView = {.sx = 1.0, .sy = 0.05, .tx = -100.0, .ty = 0.0},
          .containerBounds = {0.0, 0.0, 400.0, 200.0},
          .textSize = {40.0, 14.0},
          .frameSize = frame};
}
// Under the map above this range fills the container exactly: 400 * 1 wide and 4000 * 0.05 = 200
// high.
const Rect plotRange{100.0, 0.0, 400.0, 4000.0};

TEST(LabelPlacement, SpectrumLabelsAreCorrectedOnlyOnTheAxisThatLeavesTheRange) {
  struct Case {
    const char* what;
    Point location;
    Point origin;
  };
  // The frame starts half the text width left of the mapped point and half the text height above
  // it: (200 - 20, 50 + 7) = (180, 57). If an edge leaves the plot, only that axis is corrected,
  // using the frame size. At x = 495 the frame would end at 375 + 44 = 419, so it moves to 400 - 1
  // - 44 = 355. At y = 3900 it would end at 220 and moves to 200 - 1 - 18 = 181.
  const Case cases[] = {
      {"inside: centred, half the text height above", {300.0, 1000.0}, {180.0, 57.0}},
      {"beyond the left end: 1 point inside the left edge", {105.0, 1000.0}, {1.0, 57.0}},
      {"beyond the right end: right edge 1 point inside", {495.0, 1000.0}, {355.0, 57.0}},
      {"above the top: top edge 1 point inside", {300.0, 3900.0}, {180.0, 181.0}},
      {"below the bottom: 1 point above the bottom edge", {300.0, -500.0}, {180.0, 1.0}},
      {"both axes out", {105.0, 3900.0}, {1.0, 181.0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(spectrumLabelFrame(c.location, plotGeometry(), plotRange), (Rect{c.origin.x, c.origin.y, 44.0, 18.0}));
  }
}

TEST(LabelPlacement, MapLabelsAreNeverCorrected) {
  // The same location gives x = 1 for a spectrum label; here it stays at 5 - 20 = -15, partly
  // outside the plot.
  EXPECT_EQ(mapLabelFrame({105.0, 1000.0}, plotGeometry()), (Rect{-15.0, 57.0, 44.0, 18.0}));
  EXPECT_EQ(mapLabelFrame({900.0, -4000.0}, plotGeometry()), (Rect{780.0, -193.0, 44.0, 18.0}));
}

TEST(LabelPlacement, DataGraphLabelsHideWhileTheirFrameLeavesTheGraph) {
  const DataGraphLabelPlacement inside = dataGraphLabelFrame({300.0, 1000.0}, plotGeometry(), plotRange);
  EXPECT_EQ(inside.frame, (Rect{180.0, 57.0, 44.0, 18.0}));
  EXPECT_TRUE(inside.insideContainer);
  const DataGraphLabelPlacement corrected = dataGraphLabelFrame({105.0, 1000.0}, plotGeometry(), plotRange);
  EXPECT_EQ(corrected.frame.x, 1.0);
  EXPECT_TRUE(corrected.insideContainer);
  // Taller than the graph: corrected to 1 point below the top, still out at the bottom.
  const DataGraphLabelPlacement tall = dataGraphLabelFrame({300.0, 1000.0}, plotGeometry({44.0, 250.0}), plotRange);
  // The correction gives -51, so the frame starts below the graph. Moving the label cannot make it
  // fit, and insideContainer tells the caller so.
  EXPECT_EQ(tall.frame.y, 200.0 - 1.0 - 250.0);
  EXPECT_FALSE(tall.insideContainer);
}

TEST(LabelPlacement, TheDragAnchorInvertsTheProposal) {
  for (const Point location : {Point{300.0, 1000.0}, Point{105.25, 3333.0}, Point{-7.5, -12.0}}) {
    // The map rule is used because it does not correct. A corrected frame no longer holds the
    // original location, so the inverse could not restore it.
    const Rect frame = mapLabelFrame(location, plotGeometry());
    // The inverse undoes the steps in reverse: (180 + 20, 57 - 7) = (200, 50), then (200 + 100, 50
    // / 0.05) = (300, 1000). It needs the text size here, just as the proposal did.
    const Point back = labelLocationOfFrame(frame, plotGeometry().textSize, plotGeometry().dataToView);
    EXPECT_DOUBLE_EQ(back.x, location.x);
    EXPECT_DOUBLE_EQ(back.y, location.y);
  }
  // A map that cannot be inverted leaves the point where it is rather than dividing by zero.
  const ScaleAndOffset flat{.sx = 1.0, .sy = 0.0};
  // The result is the frame's own origin, without the half text size added or taken away.
  EXPECT_EQ(labelLocationOfFrame({5.0, 6.0, 10.0, 10.0}, {4.0, 4.0}, flat), (Point{5.0, 6.0}));
}

TEST(LabelPlacement, OnlyFiniteLocationsAreShown) {
  EXPECT_TRUE(isShowableLabelLocation({1.0, -2.0}));
  // One coordinate that is not finite is enough to keep the label from being shown; negative
  // values are fine.
  EXPECT_FALSE(isShowableLabelLocation({notANumber, 1.0}));
  EXPECT_FALSE(isShowableLabelLocation({1.0, std::numeric_limits<double>::infinity()}));
}

TEST(LabelDragTracking, FollowsThePointerOnlyInsideTheAllowedRegion) {
  // The arguments are the label's frame, the point where the pointer took hold, and the region the
  // pointer may move in.
  LabelDragTracking drag({10.0, 10.0, 40.0, 20.0}, {20.0, 20.0}, {0.0, 0.0, 100.0, 100.0});
  EXPECT_TRUE(drag.moveTo({30.0, 25.0}));
  EXPECT_EQ(drag.frame(), (Rect{20.0, 15.0, 40.0, 20.0}));
  // The area covers the place the label has just left, not the new one: the old frame {10, 10, 40,
  // 20} grown by 4 on every side. It has to be repainted to remove the old drawing.
  EXPECT_EQ(drag.dirtyArea(), (Rect{6.0, 6.0, 48.0, 28.0}));
  EXPECT_FALSE(drag.moveTo({150.0, 50.0}));
  EXPECT_FALSE(drag.moveTo({100.0, 50.0}));  // the far edge is outside
  // Refused moves change nothing, so the frame stays at the last accepted position.
  EXPECT_EQ(drag.frame(), (Rect{20.0, 15.0, 40.0, 20.0}));
  // Back inside: the whole distance from the last point taken.
  EXPECT_TRUE(drag.moveTo({90.0, 45.0}));
  // The last point taken was (30, 25), so the move is 60 by 20, from (20, 15) to (80, 35). The
  // frame now ends at x = 120, beyond the region: the limit applies to the pointer and not to the
  // frame.
  EXPECT_EQ(drag.frame(), (Rect{80.0, 35.0, 40.0, 20.0}));
}

TEST(LabelDataScan, SpectrumLabelNumbersByPane) {
  struct Case {
    const char* text;
    SpectrumLabelPane pane;
    LabelDataPoint expected;
  };
  const double middle = 15.0;  // of the time range 10 to 20
  // The first number found is the m/z and the second the intensity; the pane decides where they
  // go. A spectrum fills the third value with the middle of the time range, a chromatogram's
  // spectrum swaps m/z and time, and other panes keep only the intensity. A text without numbers
  // gives zeros throughout, without the middle. Numbers are read at single precision, hence the f
  // suffixes.
  const Case cases[] = {
      {"m/z 612.3\nI 850", SpectrumLabelPane::spectrum, {612.3f, 850.0f, middle}},
      {"m/z 612.3\nI 850", SpectrumLabelPane::chromatogramSpectrum, {middle, 850.0f, 612.3f}},
      {"m/z 612.3\nI 850", SpectrumLabelPane::other, {0.0, 850.0f, 0.0}},
      {"no numbers here", SpectrumLabelPane::spectrum, {0.0, 0.0, 0.0}},
      {"", SpectrumLabelPane::spectrum, {0.0, 0.0, 0.0}},
      {"12 34", SpectrumLabelPane::spectrum, {1234.0, 0.0, middle}},  // spaces go before scanning
      {"-5.5;.25", SpectrumLabelPane::spectrum, {5.5, 25.0, middle}},  // signs and points are skipped
      {"(524.26; 1.2e6)", SpectrumLabelPane::spectrum, {524.26f, 1.2e6f, middle}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(spectrumLabelDataPoint(c.text, c.pane, 10.0f, 20.0f), c.expected);
  }
}

TEST(LabelDataScan, MapLabelNumbers) {
  struct Case {
    const char* text;
    LabelDataPoint expected;
  };
  // With two numbers the second is the retention time, the third field, and the intensity stays 0.
  // Only with three numbers does the middle one become the intensity.
  const Case cases[] = {
      {"500.25\n31.2", {500.25f, 0.0, 31.2f}},
      {"(500.25; 7000; 31.2)", {500.25f, 7000.0f, 31.2f}},
      {"500.25", {500.25f, 0.0, 0.0}},
      {"nothing", {0.0, 0.0, 0.0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(mapLabelDataPoint(c.text), c.expected);
  }
}

// A font size is set so that comparing texts after a round trip also covers their attributes and
// not just the characters.
TextAttributes labelLook() {
  TextAttributes look;
  look.fontSize = 11.0;
  return look;
}

LabelRecord label(Point location, const std::string& text, bool mobile = false) {
  return {location, AttributedText(text, labelLook()), mobile};
}

TEST(LabelRecords, RoundTripThroughAPaneArchive) {
  // The records cover the awkward inputs: a line break, a very long text with the mobile flag set,
  // and a location that cannot be shown but must survive storage.
  const LabelRecords labels{label({612.3, 850.0}, "m/z 612.3\nI 850"), label({1.0, 2.0}, std::string(100'000, 'x'), true),
                            label({notANumber, std::numeric_limits<double>::infinity()}, "kept, not shown")};
  KeyedArchiver archiver;
  archiver.encodeValue("labels", archiveValueOfLabels(labels));
  Expected<KeyedUnarchiver> unarchiver = KeyedUnarchiver::create(archiver.encodedData());
  ASSERT_TRUE(unarchiver);
  Expected<ArchiveValue> value = unarchiver->decodeValue("labels", AllowedTypes{});
  ASSERT_TRUE(value);
  Expected<LabelRecords> back = labelsOfArchiveValue(*value);
  ASSERT_TRUE(back) << back.error().message();
  ASSERT_EQ(back->size(), 3U);
  EXPECT_EQ((*back)[0], labels[0]);  // doubles, not narrowed
  EXPECT_EQ((*back)[1], labels[1]);
  // The third record cannot be compared as a whole, because its NaN would make even a perfect copy
  // unequal. Its parts are checked one by one.
  EXPECT_TRUE(std::isnan((*back)[2].location.x));
  EXPECT_EQ((*back)[2].text, labels[2].text);
}

TEST(LabelRecords, RecordsOutsideTheSchemaAreRefused) {
  const ArchiveValue text(archivedLabelText(AttributedText("a")));
  // Builds a list of one record from the three fields. Each case that uses it spoils a single
  // field and leaves the others valid, so a refusal can only come from that field.
  auto record = [&](ArchiveValue location, ArchiveValue textValue, ArchiveValue mobile) {
    return ArchiveValue(ArchiveValue::Array{ArchiveValue(
        ArchiveValue::Dictionary{{"location", std::move(location)}, {"text", std::move(textValue)}, {"mobile", std::move(mobile)}})});
  };
  const ArchiveValue pair(ArchiveValue::Array{1.0, 2.0});
  struct Case {
    const char* what;
    ArchiveValue value;
  };
  const Case cases[] = {
      {"not a list", ArchiveValue(3.0)},
      {"a member that is no record", ArchiveValue(ArchiveValue::Array{ArchiveValue("label")})},
      {"a location of one number", record(ArchiveValue(ArchiveValue::Array{1.0}), text, true)},
      {"a location of strings", record(ArchiveValue(ArchiveValue::Array{"a", "b"}), text, true)},
      {"a text that is a string", record(pair, ArchiveValue("a"), true)},
      {"a text of damaged bytes", record(pair, ArchiveValue(Data{0xff, 0x00}), true)},
      {"mobile as a number", record(pair, text, ArchiveValue(1.0))},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The reader must report an error here and not return an empty list, which would look like a
    // pane without labels.
    EXPECT_FALSE(labelsOfArchiveValue(c.value));
  }
}

TEST(LabelRecords, AHugeArchiveIsBounded) {
  const LabelRecords many(maxStoredLabels + 1, label({1.0, 2.0}, "same"));
  Expected<LabelRecords> back = labelsOfArchiveValue(archiveValueOfLabels(many));
  ASSERT_TRUE(back);
  // One label too many is cut off without an error. The labels are all equal, so the count also
  // shows that pane records are not merged, unlike those of the older set.
  EXPECT_EQ(back->size(), maxStoredLabels);
}

class LabelSetTransformerTest : public ::testing::Test {
protected:
  // The tests look the transformers up by name in the shared registry, so they must be registered
  // first. This runs before each test, so registration is repeated within one process.
  void SetUp() override { LabelSetTransformer::registerShared(); }
};

TEST_F(LabelSetTransformerTest, LocationsComeBackAtSinglePrecision) {
  const ValueTransformer* transformer =
      ValueTransformerRegistry::shared().transformer(LabelSetTransformer::mapLabelTransformerName);
  ASSERT_NE(transformer, nullptr);
  // Both names lead to the same transformer object, so map and spectrum labels share one stored
  // form.
  EXPECT_EQ(transformer, ValueTransformerRegistry::shared().transformer(LabelSetTransformer::spectrumLabelTransformerName));
  Expected<Data> stored = transformer->transformedValue(std::any(LabelRecords{label({12.3, 4.5}, "peak", true)}));
  ASSERT_TRUE(stored);
  Expected<std::any> back = transformer->reverseTransformedValue(*stored);
  ASSERT_TRUE(back);
  const auto& labels = std::any_cast<const LabelRecords&>(*back);
  ASSERT_EQ(labels.size(), 1U);
  // The older form stores floats. 12.3 has no exact float and comes back slightly changed, as the
  // next check confirms, while 4.5 is exact and survives.
  EXPECT_EQ(labels[0].location, (Point{static_cast<float>(12.3), static_cast<float>(4.5)}));
  EXPECT_NE(labels[0].location.x, 12.3);
  EXPECT_EQ(labels[0].text, AttributedText("peak", labelLook()));
  EXPECT_FALSE(labels[0].mobile);  // the older form does not keep it
}

TEST_F(LabelSetTransformerTest, EqualLabelsCollapse) {
  const LabelRecords twice{label({1.0, 2.0}, "a"), label({1.0, 2.0}, "a"), label({1.0, 2.0}, "b")};
  // Labels are stored as a set, so the two equal ones become one. The third differs only in its
  // text and is kept.
  EXPECT_EQ(LabelSetTransformer::labelsOfArchive(LabelSetTransformer::archivedLabels(twice)).size(), 2U);
  EXPECT_TRUE(LabelSetTransformer::labelsOfArchive(LabelSetTransformer::archivedLabels({})).empty());
}

TEST_F(LabelSetTransformerTest, WhatCannotBeReadGivesNoLabels) {
  const ValueTransformer* transformer =
      ValueTransformerRegistry::shared().transformer(LabelSetTransformer::spectrumLabelTransformerName);
  ASSERT_NE(transformer, nullptr);
  // A value of the wrong type is an error, whereas an empty one, below, is stored as an archive
  // without labels.
  EXPECT_FALSE(transformer->transformedValue(std::any(3)));
  Expected<Data> absent = transformer->transformedValue(std::any());
  ASSERT_TRUE(absent);
  EXPECT_TRUE(LabelSetTransformer::labelsOfArchive(*absent).empty());
  // The text is valid and only the location is damaged: the boxed record names two floats but
  // holds three bytes, too few for even one.
  const Data wrongRecord = KeyedArchiver::archivedData(ArchiveValue(ArchiveSet{{ArchiveValue(ArchiveValue::Dictionary{
      {"TextOfLabel", ArchiveValue(archivedLabelText(AttributedText("a")))},
      {"LocationOfLabel", ArchiveValue(BoxedRecord{"{FloatPoint=ff}", Data{1, 2, 3}})}})}}));
  // The inputs fail at different depths: no bytes, bytes that are no archive, an archive whose
  // root is no set, and a set with a damaged record. Each gives a successful but empty result, so
  // the cast below finds a LabelRecords and does not throw.
  for (const Data& bytes : {Data{}, Data{0xff, 0xfe, 0x01}, KeyedArchiver::archivedData(ArchiveValue("a string")), wrongRecord}) {
    Expected<std::any> back = transformer->reverseTransformedValue(bytes);
    ASSERT_TRUE(back);
    EXPECT_TRUE(std::any_cast<const LabelRecords&>(*back).empty());
  }
}

}  // namespace
}  // namespace tessivane
