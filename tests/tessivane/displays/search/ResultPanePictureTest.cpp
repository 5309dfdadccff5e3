// Pictures of the search result pane: three proteins over six peptides with two quantity columns
// (the run's and its "Heavy" reference), taken in place of the peptide pane with the run's
// chromatogram pane linked. The pane control's icons are found at the rectangle computed over the
// visible protein rows, before and after the protein table is scrolled; switching back to the
// peptide pane keeps the chromatogram pane linked. Kept as result-pane.png,
// result-pane-scrolled.png and result-pane-switched-back.png.
#include <gtest/gtest.h>

#include <QtGui/QImage>
#include <QtWidgets/QApplication>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QScrollBar>
#include <QtWidgets/QSplitter>

#include "stored/ProteinID.h"
#include "stored/identifications/ProteinQuantityDictionary.h"
#include "support/gui/GuiTestSupport.h"
#include "tessivane/displays/framework/Link.h"
#include "tessivane/displays/search/DatabaseSearch_Display.h"
#include "tessivane/displays/search/DatabaseSearch_DisplayManager.h"
#include "tessivane/displays/search/PeptideQuantityWorld.h"
#include "tessivane/displays/tables/RestorableTableView.h"
#include "tessivane/drawing/DrawContainer.h"

namespace tessivane::testing {
namespace {

class ResultPanePicture : public PeptideQuantityWorld {
protected:
  void SetUp() override {
    PeptideQuantityWorld::SetUp();
#ifdef TESSIVANE_SCREENSHOT_FOLDER
    if (qEnvironmentVariableIsEmpty("TESSIVANE_SCREENSHOTS"))
      qputenv("TESSIVANE_SCREENSHOTS", TESSIVANE_SCREENSHOT_FOLDER);
#endif
    const char* sequences[] = {"LVNELTEFAK", "HLVDEPQNLIK", "YICDNQDTISSK", "AEFVEVTK"};
    std::vector<PeptideID*> peptides{peptide, lonely};
    double score = 70.0;
    for (const char* sequence : sequences) peptides.push_back(identification(sequence, score -= 8.0));
    const char* accessions[] = {"P02769", "P35527", "Q9Y6R7"};
    for (std::size_t index = 0; index < 3; ++index) {
      auto* protein = context().insertNewObject<ProteinID>("ProteinID").value_or(nullptr);
      protein->setProteinAccession(std::string(accessions[index]));
      protein->setProteinDescription(std::string("Protein ") + accessions[index]);
      protein->setScore(300.0 - 50.0 * static_cast<double>(index));
      protein->setDatabaseSearchResult(result);
      for (std::size_t member = index; member < peptides.size(); member += 3)
        ASSERT_TRUE(protein->mutablePeptideID().insert(peptides[member]).has_value());
      protein->setQuantity(
          archivedProteinQuantities({{proteinQuantityKey(*run), 1500.0 * static_cast<double>(index + 1)},
                                     {proteinQuantityKey(*run, heavy), 0.5 + static_cast<double>(index)}}));
    }
    ASSERT_TRUE(context().save().has_value());
  }
  QImage picture() const {
    QApplication::processEvents();
    return window->grab().toImage().convertToFormat(QImage::Format_RGB32);
  }
  static bool differs(const QColor& a, const QColor& b) {
    return std::abs(a.lightness() - b.lightness()) >= 24;
  }
  static DisplayPane* partnerOf(const DisplayPane_DisplayManager& shown, LinkKind kind) {
    const auto found = shown.viewLinks().find(LinkKinds::stringFromTypeOfLinkage(LinkKinds::value(kind)));
    if (found == shown.viewLinks().end() || found->second.empty()) return nullptr;
    const Link& link = *found->second.front();
    return link.sourceOfLinkManager() == &shown ? link.targetOfLink() : link.sourceOfLink();
  }
  // Its right edge 2 inside the visible rows', its top at most the offset (22) and 2 below the top
  // of the table's visible area (header included), which it never rises above.
  static void expectAtTheTopRightOfTheVisibleRows(const DatabaseSearch_Display& shown) {
    const QWidget* viewport = shown.proteinIDTable()->viewport();
    const QRect rows(viewport->mapTo(&shown, QPoint(0, 0)), viewport->size());
    const int tableTop = shown.proteinIDTable()->mapTo(&shown, QPoint(0, 0)).y();
    const QRect frame = shown.paneControlFrame();
    EXPECT_EQ(frame.right() + 1, rows.right() + 1 - 2);
    EXPECT_GE(frame.top(), tableTop);
    EXPECT_LE(frame.top(), tableTop + 2 + 22 + 2);
  }
  // Pixels inside the pane control's computed rectangle that differ from the protein rows' background
  // just left of it.
  int drawnControlPixels(const QImage& image, const DatabaseSearch_Display& shown) const {
    const QRect frame(shown.mapTo(window.get(), shown.paneControlFrame().topLeft()), shown.paneControlFrame().size());
    int drawn = 0;
    for (int y = frame.top(); y <= frame.bottom(); ++y) {
      const QColor background = image.pixelColor(frame.left() - 30, y);
      for (int x = frame.left(); x <= frame.right(); ++x)
        if (differs(image.pixelColor(x, y), background)) ++drawn;
    }
    return drawn;
  }
};

TEST_F(ResultPanePicture, ThePaneControlStaysOverTheVisibleProteinRowsAndTheSwitchKeepsTheChromatogramLinked) {
  manager->setClickedRow(rowOf(peptide));
  manager->displayPeptideChromatogram();
  DisplayPane* chromatogram = partnerOf(*manager, LinkKind::IonChromatogram);
  ASSERT_NE(chromatogram, nullptr);

  pane->displayProteinView();
  std::shared_ptr<DatabaseSearch_DisplayManager> results;
  for (const auto& shown : arrangement->allViewControllers())
    if (auto typed = std::dynamic_pointer_cast<DatabaseSearch_DisplayManager>(shown)) results = typed;
  ASSERT_NE(results, nullptr);
  DatabaseSearch_Display* resultPane = results->resultDisplay();
  ASSERT_NE(resultPane, nullptr);
  EXPECT_EQ(partnerOf(*results, LinkKind::IonChromatogram), chromatogram);
  EXPECT_EQ(resultPane->proteinTableModel()->rowCount(), 3);
  EXPECT_EQ(resultPane->tableModel()->rowCount(), 6);
  EXPECT_EQ(resultPane->indexSetOfProteinColumnsWithQuantityValues().size(), 2u);
  EXPECT_EQ(resultPane->indexSetOfColumnsWithQuantityValues().size(), 2u);
  QApplication::processEvents();

  const QImage first = picture();
  saveScreenshot(first, "result-pane");
  DrawContainer* controls = resultPane->paneControls().view();
  ASSERT_NE(controls, nullptr);
  const QRect before = resultPane->paneControlFrame();
  EXPECT_EQ(controls->geometry(), before);
  expectAtTheTopRightOfTheVisibleRows(*resultPane);
  EXPECT_GT(drawnControlPixels(first, *resultPane), 20) << "the icons are drawn there";

  // A short protein table scrolls; the control stays where the visible rows begin.
  QSplitter* split = resultPane->splitView();
  const int rowHeight = resultPane->proteinIDTable()->rowHeight(0);
  const int header = resultPane->proteinIDTable()->horizontalHeader()->height();
  split->setSizes({header + 2 * rowHeight, split->height() - header - 2 * rowHeight});
  QApplication::processEvents();
  QScrollBar* scroll = resultPane->proteinIDTable()->verticalScrollBar();
  ASSERT_GT(scroll->maximum(), 0);
  scroll->setValue(scroll->maximum());
  const QImage scrolled = picture();
  saveScreenshot(scrolled, "result-pane-scrolled");
  const QRect after = resultPane->paneControlFrame();
  EXPECT_EQ(controls->geometry(), after);
  EXPECT_EQ(after.top(), before.top()) << "scrolling moves the rows, not the control";
  expectAtTheTopRightOfTheVisibleRows(*resultPane);
  EXPECT_GT(drawnControlPixels(scrolled, *resultPane), 20);

  resultPane->displayDatabasePeptideView();
  QApplication::processEvents();
  std::shared_ptr<DatabaseSearchPeptide_DisplayManager> peptides;
  for (const auto& shown : arrangement->allViewControllers())
    if (auto typed = std::dynamic_pointer_cast<DatabaseSearchPeptide_DisplayManager>(shown)) peptides = typed;
  ASSERT_NE(peptides, nullptr);
  EXPECT_EQ(dynamic_cast<DatabaseSearch_DisplayManager*>(peptides.get()), nullptr);
  EXPECT_EQ(partnerOf(*peptides, LinkKind::IonChromatogram), chromatogram);
  saveScreenshot(picture(), "result-pane-switched-back");
}

}  // namespace
}  // namespace tessivane::testing
