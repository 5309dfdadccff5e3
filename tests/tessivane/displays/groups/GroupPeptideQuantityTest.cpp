// The quantity displays of the group peptide panes over a synthetic run: a click on a joined
// peptide's quantity shows its fragment spectrum, sequence and quantitative ion chromatogram in
// the first row and stores the quantity found; a protein group's peptide shows its chromatogram
// alone; changing clicks swap the mode; a peak model display clears the range a former display
// left to choose anew; reference columns store where they should; the scripting display stores
// nothing until a range is chosen.
#include <gtest/gtest.h>

#include <QtWidgets/QApplication>

#include <algorithm>
#include <vector>

#include "stored/ChromatogramSpectrum.h"
#include "tessivane/displays/chromatogram/ChromSpectrum_Display.h"
#include "tessivane/displays/groups/GroupQuantityWorld.h"
#include "tessivane/displays/search/QuantitativeChromatogramPresenter.h"
#include "tessivane/displays/sequence/Sequence_Display.h"
#include "tessivane/displays/spectrum/FragSpectrum_Display.h"
#include "tessivane/displays/spectrum/SpectrumInfo_DisplayManager.h"
#include "tessivane/drawing/DrawContainer.h"
#include "tessivane/drawing/DrawElement.h"

namespace tessivane::testing {
namespace {

class GroupPeptideQuantityTest : public GroupQuantityWorld {
protected:
  void clickJoined(bool changing = false, std::optional<std::string> column = std::nullopt) {
    joinPane->setClickedCell(rowOf(*joinPane, joined), column.value_or(plainColumn()));
    joinPane->displayQuantityOfClickedCell(changing, nullptr);
  }
  void clickMember(bool changing = false, std::optional<std::string> column = std::nullopt) {
    groupPane->setClickedCell(rowOf(*groupPane, member), column.value_or(plainColumn()));
    groupPane->displayQuantitativeChromatogram(changing);
  }
  static ChromSpectrum_Display* chromatogramPane(const DisplayPane_DisplayManager& manager) {
    return dynamic_cast<ChromSpectrum_Display*>(linkedPane(manager, LinkKind::IonChromatogram));
  }
  static bool hasFeedback(ChromSpectrum_Display& pane) {
    DrawContainer& layer = *pane.spectrumDisplayManager().infoDisplayManager().view();
    return layer.managedDrawElements().contains(std::string(QuantitativeChromatogramPresenter::integrationFeedbackKey));
  }
  // The panes of the first row, left to right.
  std::vector<DisplayPane*> firstRow() const {
    std::vector<DisplayPane*> row;
    for (const std::shared_ptr<DisplayPane_DisplayManager>& manager : grid->visibleViewControllersArray())
      if (DisplayPane* pane = manager->viewIfLoaded(); pane != nullptr && grid->viewLocation(*pane).y == 0.0) row.push_back(pane);
    std::sort(row.begin(), row.end(), [this](DisplayPane* a, DisplayPane* b) { return grid->viewLocation(*a).x < grid->viewLocation(*b).x; });
    return row;
  }
};

TEST_F(GroupPeptideQuantityTest, OneClickLeavesSequenceChromatogramAndFragmentSpectrumInTheFirstRow) {
  showJoin();
  clickJoined();
  QApplication::processEvents();
  const std::vector<DisplayPane*> row = firstRow();
  ASSERT_EQ(row.size(), 3u);
  EXPECT_NE(dynamic_cast<Sequence_Display*>(row[0]), nullptr);
  EXPECT_EQ(row[1], chromatogramPane(*joinPane));
  EXPECT_NE(dynamic_cast<FragSpectrum_Display*>(row[2]), nullptr);
  EXPECT_EQ(dynamic_cast<FragSpectrum_Display*>(row[2])->spectrumDisplayManager().spectrum(), fragment);
  const ChromatogramSpectrum* trace = chromatogramPane(*joinPane)->shownTrace();
  ASSERT_NE(trace, nullptr);
  EXPECT_EQ(trace->chromatogramDerived(), run);
  const std::shared_ptr<IonVolume> stored = joined->ionVolumeFor(run);
  ASSERT_NE(stored, nullptr);
  EXPECT_NE(stored->value(), std::optional<double>(1234.0)) << "the quantity found again is stored";
  EXPECT_GT(stored->value().value_or(0.0), 0.0);

  // A peptide without fragment spectrum shows and stores nothing.
  const std::size_t panes = grid->visibleViewControllersArray().size();
  joinPane->setClickedCell(rowOf(*joinPane, lonelyJoined), plainColumn());
  joinPane->displayQuantityOfClickedCell(false, nullptr);
  EXPECT_EQ(grid->visibleViewControllersArray().size(), panes);
  EXPECT_EQ(lonelyJoined->ionVolumeFor(run), nullptr);
}

TEST_F(GroupPeptideQuantityTest, BothPanesSwapTheModeOnAChangingClickAndAModelDisplayClearsTheRangeChoice) {
  struct Case {
    bool proteinGroup;
    std::uint64_t stored;
    bool changing;
    std::uint64_t shown;
    bool rangeChoice;  // whether a range chosen afterwards in the pane is stored
  };
  const Case cases[] = {
      {false, 1, true, 2, true}, {false, 2, true, 1, false}, {false, 2, false, 2, true},
      {true, 1, true, 2, true},  {true, 2, true, 1, false},  {true, 1, false, 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << (c.proteinGroup ? "protein group " : "search group ") << c.stored
                                    << (c.changing ? " changing" : ""));
    if (c.proteinGroup ? groupPane == nullptr : joinPane == nullptr) {
      if (c.proteinGroup) showKinases();
      else showJoin();
    }
    DisplayPane_DisplayManager& manager = c.proteinGroup ? static_cast<DisplayPane_DisplayManager&>(*groupPane) : *joinPane;
    const auto volume = [&] { return c.proteinGroup ? member->ionVolumeFor(run) : joined->ionVolumeFor(run); };
    volume()->setTypeOfQuantification(c.stored);
    if (c.proteinGroup) clickMember(c.changing);
    else clickJoined(c.changing);
    EXPECT_EQ(volume()->typeOfQuantification(), c.shown);
    ChromSpectrum_Display* pane = chromatogramPane(manager);
    ASSERT_NE(pane, nullptr);
    EXPECT_EQ(static_cast<bool>(pane->quantityTransmitter()), c.rangeChoice);
    if (c.rangeChoice) {
      EXPECT_TRUE(hasFeedback(*pane)) << "the integrated range is shaded";
      pane->quantityTransmitter()(4321.0F, 0.3, 0.45);
      EXPECT_EQ(volume()->value(), std::optional<double>(4321.0));
      EXPECT_EQ(volume()->typeOfQuantification(), c.shown);
    }
  }
}

TEST_F(GroupPeptideQuantityTest, ReferenceColumnsStoreTheirOwnQuantityOrThePlainOneWithoutReferencePeptide) {
  showJoin();
  // The protein group column of a peptide without reference peptide: the plain quantity.
  clickJoined(false, kinasesColumn());
  EXPECT_NE(joined->ionVolumeFor(run)->value(), std::optional<double>(1234.0));
  EXPECT_EQ(joined->ionVolumeFor(run, kinases->objectID()), nullptr);

  // The molecular reference group column keeps the plain quantity as it is.
  const std::optional<double> plain = joined->ionVolumeFor(run)->value();
  clickJoined(true, heavyColumn());
  ASSERT_NE(joined->ionVolumeFor(run, heavy->objectID()), nullptr);
  EXPECT_EQ(joined->ionVolumeFor(run)->value(), plain);

  showKinases();
  groupPane->setClickedCell(rowOf(*groupPane, member), heavyColumn());
  groupPane->displayQuantitativeChromatogram(true);
  ASSERT_NE(member->ionVolumeFor(run, heavy->objectID()), nullptr);
  EXPECT_EQ(member->ionVolumeFor(run)->value(), std::optional<double>(640.0));
}

TEST_F(GroupPeptideQuantityTest, ColumnsOfGoneChromatogramsOrForeignReferencesDoNothing) {
  showKinases();
  const std::string gone = uriOfObject(*run2);
  ASSERT_TRUE(context().deleteObject(run2).has_value());
  ASSERT_TRUE(context().save().has_value());
  // Columns of a deleted chromatogram, of no quantities, of none, and references of another kind.
  const std::string notAReferenceGroup = plainColumn() + "-@@-" + uriOfObject(*fragment);
  for (const std::string& column : {gone, std::string("sequence"), std::string(), notAReferenceGroup, kinasesColumn()}) {
    groupPane->setClickedCell(rowOf(*groupPane, member), column);
    groupPane->displayQuantitativeChromatogram(false);
    EXPECT_EQ(chromatogramPane(*groupPane), nullptr) << column;
  }
  EXPECT_EQ(member->ionVolumeFor(run)->value(), std::optional<double>(640.0));
}

TEST_F(GroupPeptideQuantityTest, TheScriptingDisplayShowsTheStoredQuantityAndStoresOnlyAChosenRange) {
  showKinases();
  member->ionVolumeFor(run)->setTypeOfQuantification(2);
  clickMember();  // a pane with a former display, a label left on it
  ChromSpectrum_Display* former = chromatogramPane(*groupPane);
  ASSERT_NE(former, nullptr);
  former->spectrumDisplayManager().infoDisplayManager().view()->managedDrawElements()["label"] =
      std::make_shared<DrawElement>();
  member->ionVolumeFor(run)->setValue(640.0);  // as stored before the click
  EXPECT_EQ(groupPane->displayQuantityFor(nullptr, run), nullptr);
  EXPECT_EQ(groupPane->displayQuantityFor(member, nullptr), nullptr);
  auto* pane = dynamic_cast<ChromSpectrum_Display*>(groupPane->displayQuantityFor(member, run));
  ASSERT_NE(pane, nullptr);
  EXPECT_EQ(pane, former);
  EXPECT_FALSE(pane->spectrumDisplayManager().infoDisplayManager().view()->managedDrawElements().contains("label"));
  EXPECT_EQ(member->ionVolumeFor(run)->value(), std::optional<double>(640.0)) << "nothing is stored at display";
  ASSERT_TRUE(pane->quantityTransmitter());
  pane->quantityTransmitter()(77.0F, 0.4, 0.6);
  EXPECT_EQ(member->ionVolumeFor(run)->value(), std::optional<double>(77.0));
  EXPECT_EQ(member->ionVolumeFor(run)->typeOfQuantification(), 2u);

  // A peptide without charge state counts as singly charged and is shown all the same.
  EXPECT_NE(groupPane->displayQuantityFor(lonelyMember, run), nullptr);
  EXPECT_EQ(lonelyMember->ionVolumeFor(run), nullptr);
}

}  // namespace
}  // namespace tessivane::testing
