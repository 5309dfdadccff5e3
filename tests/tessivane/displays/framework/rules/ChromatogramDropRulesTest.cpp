// Tests of what drops onto a run share: which current quantities go when a search result or
// protein group is linked, the masks that count as Option, copy and link, and what a script is told
// of a failed link.
#include "tessivane/displays/framework/rules/ChromatogramDropRules.h"

#include <gtest/gtest.h>

namespace tessivane {
namespace {

using namespace ChromatogramDropRules;

TEST(ChromatogramDropRules, CurrentQuantitiesGoForAnotherRunAlwaysAndForTheSameRunOnlyWithOption) {
  struct Case {
    CurrentLink link;
    bool targetHasChromatogram;
    bool option;
    bool deleting;
  };
  const Case cases[] = {
      {CurrentLink::thisChromatogram, true, false, false},   {CurrentLink::thisChromatogram, true, true, true},
      {CurrentLink::anotherChromatogram, true, false, true}, {CurrentLink::anotherChromatogram, true, true, true},
      {CurrentLink::none, true, false, true},                {CurrentLink::none, false, false, false},
      {CurrentLink::anotherChromatogram, false, true, false},
      // Neither linked nor a run to link to: the same "run" (none), so only Option deletes.
      {CurrentLink::thisChromatogram, false, true, true},
  };
  for (const Case& c : cases)
    EXPECT_EQ(deletingCurrentQuantities(c.link, c.targetHasChromatogram, c.option), c.deleting)
        << static_cast<int>(c.link) << " " << c.targetHasChromatogram << " " << c.option;
}

TEST(ChromatogramDropRules, OnlyCopyAloneIsTheOptionGestureWhileCopyAndLinkAreBits) {
  struct Case {
    std::uint32_t mask;
    bool option, copy, link;
  };
  const Case cases[] = {{1, true, true, false}, {2, false, false, true}, {19, false, true, true},
                        {8, false, false, false}, {3, false, true, true}, {0, false, false, false}};
  for (const Case& c : cases) {
    EXPECT_EQ(isOptionDrag(c.mask), c.option) << c.mask;
    EXPECT_EQ(holdsCopy(c.mask), c.copy) << c.mask;
    EXPECT_EQ(holdsLink(c.mask), c.link) << c.mask;
  }
}

TEST(ChromatogramDropRules, AScriptIsToldTheFailureWithTheReasonAsGiven) {
  EXPECT_EQ(scriptLinkFailureNumber, -10000);
  EXPECT_EQ(scriptLinkFailureString("The store could not be saved."),
            "Link to the chromatogram failed. Reason: The store could not be saved.");
  // A reason holding the placeholder is not filled again.
  EXPECT_EQ(scriptLinkFailureString("{}"), "Link to the chromatogram failed. Reason: {}");
  EXPECT_EQ(linkFailureReason("gone"), "Reason: gone");
  EXPECT_EQ(rawFileNameMismatchMessage("a{}b", "run"), "The database search \"a{}b\" can not be linked to the chromatogram \"run\".");
}

}  // namespace
}  // namespace tessivane
