// Tests of the fragment spectrum pane's arithmetic: the precursor chromatogram's m/z range, marked
// time and place, the routing of presses and the cursor, its own commands, the walk through a
// precursor's fragment spectra and what drops do.
#include <array>
#include <limits>
#include <vector>

#include <gtest/gtest.h>

#include "tessivane/displays/framework/rules/PaneGeometry.h"
#include "tessivane/displays/spectrum/rules/FragmentPaneRules.h"

namespace tessivane::testing {
namespace {

namespace FragmentRules = FragmentPaneRules;
using FragmentAction = FragmentPaneRules::MouseAction;
using FragmentPanePlace = FragmentPaneRules::PanePlace;
using SpectrumInputDispatch::Cursor;
using SpectrumInputDispatch::Keys;

// The interval gives a lower bound and a width, and only the bound is used: 499.98 is taken over
// as the start and the end is 499.98 + 1 = 500.98, so the 0.06 leaves no trace in the result.
TEST(FragmentPaneRules, PrecursorChromatogramSpansOneMzFromThePeaksLowerBound) {
  // A peak extension of its own width never changes the range's width.
  EXPECT_EQ(FragmentRules::precursorChromatogramRange(500.0, Interval{499.98, 0.06}), (FragmentRules::MzRange{499.98, 500.98}));
  // Without an extension the range starts 0.05 below the precursor.
  const FragmentRules::MzRange fallback = FragmentRules::precursorChromatogramRange(500.0, std::nullopt);
  // With no extension the start is 500.0 - 0.05 = 499.95 and the end lies one above that start,
  // not one above the precursor. The doubles are compared within a few units in the last place,
  // since these sums need not round to the literals.
  EXPECT_DOUBLE_EQ(fallback.from, 499.95);
  EXPECT_DOUBLE_EQ(fallback.to, 500.95);
}

TEST(FragmentPaneRules, AMarkedTimeRangeIsAtLeastOneTimeStepWide) {
  struct Case {
    const char* what;
    double start, end, deltaTimeMin;
    FragmentRules::TimeRange marked;
  };
  // The last row has a step of zero, which widens nothing: an instant then stays a range of zero
  // width, and code that uses the result has to cope with from equal to to.
  const Case cases[] = {
      {"a single instant", 12.5, 12.5, 0.02, {12.5, 12.52}},
      {"narrower than a step", 12.5, 12.51, 0.02, {12.5, 12.52}},
      {"exactly a step", 12.5, 12.52, 0.02, {12.5, 12.52}},
      {"wider than a step", 12.0, 13.0, 0.02, {12.0, 13.0}},
      {"no step known", 12.5, 12.5, 0.0, {12.5, 12.5}},
  };
  for (const Case& c : cases) {
    const FragmentRules::TimeRange marked = FragmentRules::markedTimeRange(c.start, c.end, c.deltaTimeMin);
    EXPECT_DOUBLE_EQ(marked.from, c.marked.from) << c.what;
    EXPECT_DOUBLE_EQ(marked.to, c.marked.to) << c.what;
  }
}

// Locations hold the column in x and the row in y; a place holds the column first and then the
// row. In rows of one or two panes the new pane goes to the pane's column + 1, so {1, 0} gives
// column 2 of row 0. In rows of three or four it goes to column 0 of the row above, and from row
// 0, which has none above, to a new first row.
TEST(FragmentPaneRules, ThePrecursorChromatogramGoesBesideThePaneOrToTheRowAbove) {
  const double nowhere = PaneGeometry::notFoundLocation;
  struct Case {
    const char* what;
    Point location;
    std::vector<std::size_t> rowSizes;
    FragmentPanePlace place;
  };
  // The last two rows have no usable location, one with the not-found mark and one with column -1.
  // Both must give the default place, so the location has to be checked before it is used as an
  // index into the row sizes.
  const Case cases[] = {
      {"alone in its row", {0, 1}, {2, 1}, {FragmentPanePlace::Kind::columnInRow, 1, 1}},
      {"second of two", {1, 0}, {2}, {FragmentPanePlace::Kind::columnInRow, 2, 0}},
      {"third pane of the second row", {2, 1}, {1, 3}, {FragmentPanePlace::Kind::columnInRow, 0, 0}},
      {"third pane of the first row", {2, 0}, {3, 1}, {FragmentPanePlace::Kind::newFirstRow, 0, 0}},
      {"in a row of four", {0, 2}, {1, 1, 4}, {FragmentPanePlace::Kind::columnInRow, 0, 1}},
      {"in no grid", {nowhere, nowhere}, {2}, {}},
      {"hidden", {-1, 0}, {2}, {}},
  };
  for (const Case& c : cases) EXPECT_EQ(FragmentRules::precursorChromatogramPlace(c.location, c.rowSizes), c.place) << c.what;
}

// Inserting at the pane's own index pushes its row down by one: a new row above row 2 becomes row
// 2 and the old one row 3. A pane that is in no grid gets index 0, so the result can still be used
// for an insertion.
TEST(FragmentPaneRules, ANewRowAboveAPaneTakesItsRowIndex) {
  EXPECT_EQ(FragmentRules::rowOfNewRowAbove(Point{1, 2}), 2U);
  EXPECT_EQ(FragmentRules::rowOfNewRowAbove(Point{0, 0}), 0U);
  EXPECT_EQ(FragmentRules::rowOfNewRowAbove(Point{PaneGeometry::notFoundLocation, PaneGeometry::notFoundLocation}), 0U);
}

// Keys are looked at before the click count, so Option or Command with two clicks keeps its own
// action. Shift makes a difference only together with both Option and Command; with Option alone
// it is ignored.
TEST(FragmentPaneRules, PressesInTheCurveGoByOptionThenCommandThenAClickCountOfTwo) {
  const Keys none{};
  const Keys option{.option = true};
  const Keys command{.command = true};
  // Designated initialisers must follow the order in which Keys declares its members, command
  // before option before shift, or the code does not compile.
  const Keys optionCommand{.command = true, .option = true};
  const Keys all{.command = true, .option = true, .shift = true};
  const Keys optionShift{.option = true, .shift = true};
  struct Case {
    const char* what;
    int clickCount;
    Keys keys;
    FragmentAction action;
  };
  // Without keys only a count of exactly two is a double click. A count of three takes the waiting
  // path like a count of one, so a test for two or more would break the last row.
  const Case cases[] = {
      {"Shift Option Command", 1, all, FragmentAction::optionCommandShift},
      {"Option Command", 2, optionCommand, FragmentAction::optionCommand},
      {"Option with Shift alone", 1, optionShift, FragmentAction::option},
      {"Option", 2, option, FragmentAction::option},
      {"Command", 2, command, FragmentAction::command},
      {"double click", 2, none, FragmentAction::doubleClick},
      {"single click waits", 1, none, FragmentAction::singleClickAfterWait},
      {"triple click waits as a single one", 3, none, FragmentAction::singleClickAfterWait},
  };
  for (const Case& c : cases) EXPECT_EQ(FragmentRules::mouseAction(c.clickCount, c.keys), c.action) << c.what;
}

// The last argument only decides between the hand and the crosshair while Option and Command are
// both held. Command alone gives the crosshair and Shift alone the arrow even when it is true, and
// a false first argument leaves the cursor unchanged whatever the keys are.
TEST(FragmentPaneRules, TheCursorPointsOnlyForParallelFragmentation) {
  const Keys optionCommand{.command = true, .option = true};
  EXPECT_EQ(FragmentRules::cursorForKeys(true, optionCommand, true), Cursor::pointingHand);
  EXPECT_EQ(FragmentRules::cursorForKeys(true, optionCommand, false), Cursor::crosshair);
  EXPECT_EQ(FragmentRules::cursorForKeys(true, Keys{.command = true}, true), Cursor::crosshair);
  EXPECT_EQ(FragmentRules::cursorForKeys(true, Keys{.shift = true}, true), Cursor::arrow);
  EXPECT_EQ(FragmentRules::cursorForKeys(false, optionCommand, true), Cursor::unchanged);
}

// The two commands exclude each other: for either value of the flag one is enabled and the other
// is not. A selector that is neither of them gives an empty optional, which is not the same as
// false: it means that the rule has no answer, not that the command is disabled.
TEST(FragmentPaneRules, OwnCommandsFollowTheKindOfFragmentation) {
  EXPECT_EQ(FragmentRules::ownCommandEnabled(FragmentRules::displayPrecursorChromatogramSelector, false), true);
  EXPECT_EQ(FragmentRules::ownCommandEnabled(FragmentRules::displayPrecursorChromatogramSelector, true), false);
  EXPECT_EQ(FragmentRules::ownCommandEnabled(FragmentRules::displayCorrespondingSpectrumSelector, true), true);
  EXPECT_EQ(FragmentRules::ownCommandEnabled(FragmentRules::displayCorrespondingSpectrumSelector, false), false);
  EXPECT_EQ(FragmentRules::ownCommandEnabled("labelSelectedPeaks:", true), std::nullopt);
}

// A precursor's fragment spectra as the numbers 1 to 5; 0 stands for none.
TEST(FragmentPaneRules, TheWalkStepsByItsStrideAndStartsAgainAfterRunningOffTheEnd) {
  // Each element equals its own index, so the step functions below find a neighbour from the value
  // a pointer leads to. Element 0 only fills the place before the first spectrum; the walk never
  // reaches it.
  std::array<int, 6> spectra{0, 1, 2, 3, 4, 5};
  int* first = &spectra[1];
  // Both step functions answer null at their end of the row, after 5 and before 1. The walk has to
  // stop there, since a further step would read through a null pointer.
  const auto next = [&spectra](int* spectrum) -> int* { return *spectrum < 5 ? &spectra[*spectrum + 1] : nullptr; };
  const auto former = [&spectra](int* spectrum) -> int* { return *spectrum > 1 ? &spectra[*spectrum - 1] : nullptr; };
  const auto walked = [](int* reached) { return reached != nullptr ? *reached : 0; };
  struct Case {
    const char* what;
    int from;  // 0: the walk reached nothing before
    int stride;
    bool forward;
    int reached;
  };
  // A stride of four from 1 passes 2, 3 and 4 and reaches 5; two steps from 4 reach 5 and then run
  // off. After running off, the walk stands on the first spectrum before it counts its steps, so a
  // stride of two reaches 3, not 2.
  const Case cases[] = {
      {"one ahead", 2, 1, true, 3},
      {"a stride of four", 1, 4, true, 5},
      {"past the last", 4, 2, true, 0},
      {"after running off, from the first", 0, 2, true, 3},
      {"one back", 3, 1, false, 2},
      {"back past the first", 2, 2, false, 0},
      // Backward, a walk that ran off starts at the first spectrum and runs off again at once.
      {"back after running off", 0, 1, false, 0},
  };
  for (const Case& c : cases) {
    int* from = c.from > 0 ? &spectra[static_cast<std::size_t>(c.from)] : nullptr;
    // The two lambdas have different types, so a conditional expression cannot choose between them
    // and the whole call is written twice. Both directions get the same first spectrum.
    int* reached = c.forward ? FragmentRules::walkedFragmentSpectrum(from, c.stride, first, next)
                             : FragmentRules::walkedFragmentSpectrum(from, c.stride, first, former);
    EXPECT_EQ(walked(reached), c.reached) << c.what;
  }
}

// The entry and the link kind are worked out separately. An unlinkable spectrum pane gets an empty
// entry but still the kind XYAxis, so a refusal shows in the entry alone. Sequence and precursor
// panes are accepted although their source is not linkable.
TEST(FragmentPaneRules, DropsLinkRangesSequencesAndPrecursors) {
  using FragmentRules::DropType;
  // Each operation is a bit of its own, so one mask can offer several: copy, link and move
  // together are 19. Holding Option during a drag narrows the mask to copy.
  constexpr std::uint32_t copy = 1, link = 2, generic = 4, move = 16;
  struct Case {
    const char* what;
    DropType type;
    bool sourceLinkable;
    std::uint32_t mask;
    FragmentRules::DropEntry entry;
    std::optional<LinkKind> kind;
  };
  // The generic operation alone is enough for a precursor link but not for a sequence link, which
  // then has no kind although the drop was accepted on entering.
  const Case cases[] = {
      {"a spectrum pane with Option", DropType::spectrumLinkage, true, copy, {true, "Linking the displayed range"}, LinkKind::XYAxis},
      {"a fragment pane", DropType::fragmentLinkage, true, copy | link | move, {true, "Linking the displayed range"}, LinkKind::XAxis},
      {"an unlinkable source", DropType::spectrumLinkage, false, copy, {}, LinkKind::XYAxis},
      {"a sequence pane", DropType::labelFragmentIons, false, link, {true, "Label fragment ion locations"}, LinkKind::SequenceLink},
      {"a sequence pane offering the generic operation only", DropType::labelFragmentIons, false, generic,
       {true, "Label fragment ion locations"}, std::nullopt},
      {"a precursor pane", DropType::precursorLinkage, false, generic, {true, "Link precursors fragment spectrum view"},
       LinkKind::PrecursorLink},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FragmentRules::dropEntered(c.type, c.sourceLinkable), c.entry) << c.what;
    EXPECT_EQ(FragmentRules::dropLinkKind(c.type, c.mask), c.kind) << c.what;
  }
}

}  // namespace
}  // namespace tessivane::testing
