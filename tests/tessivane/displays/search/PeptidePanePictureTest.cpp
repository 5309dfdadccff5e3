// A picture of the peptide pane in the light and the dark appearance: three peptides with 0, 1 and
// 3 fragment spectra and the quantity columns of two chromatograms, one with a molecular reference
// group; probes at the cells' computed places find the colours of sequence and quantity cells.
// Kept as peptide-pane-light.png and peptide-pane-dark.png for people to look at.
#include <algorithm>
#include <cstdlib>

#include <QtGui/QImage>
#include <QtWidgets/QApplication>

#include "support/gui/GuiTestSupport.h"
#include "tessivane/displays/search/PeptidePaneWorld.h"
#include "tessivane/ui/Appearance.h"

namespace tessivane::testing {
namespace {

class PeptidePanePicture : public PeptidePaneWorld {
protected:
  enum class Hue { red, green, blue };
  // Whether some pixel of rect is clearly of the hue: its channel stands above the other two by a
  // margin. Small antialiased text (a "-") has few pixels of the exact colour, but its pixels keep
  // the hue over both the light and the dark background.
  static bool showsHue(const QImage& image, const QRect& rect, Hue hue) {
    const QRect inside = rect.intersected(image.rect());
    for (int y = inside.top(); y <= inside.bottom(); ++y)
      for (int x = inside.left(); x <= inside.right(); ++x) {
        const QColor pixel = image.pixelColor(x, y);
        const int r = pixel.red();
        const int g = pixel.green();
        const int b = pixel.blue();
        const int lead = hue == Hue::red ? r - std::max(g, b) : hue == Hue::green ? g - std::max(r, b) : b - std::max(r, g);
        if (lead > 60) return true;
      }
    return false;
  }
  QRect cellRect(std::size_t row, const std::string& column) const {
    const QRect inViewport = pane->peptideIDTable()->visualRect(cell(row, column));
    return QRect(pane->peptideIDTable()->viewport()->mapTo(pane, inViewport.topLeft()), inViewport.size());
  }
};

TEST_F(PeptidePanePicture, ThreePeptidesInTwoChromatogramsInBothAppearances) {
  pane->setParent(nullptr);
  pane->resize(760, 200);
  pane->show();
  const std::string sequence(DatabaseSearchPeptide_DisplayManager::sequenceColumn);
  for (const bool light : {true, false}) {
    const char* name = light ? "peptide-pane-light" : "peptide-pane-dark";
    SCOPED_TRACE(name);
    Appearance::shared().apply(AppearanceChoice{.fixDisplayMode = true, .fixLightMode = light});
    pane->setBackgroundColor(inactiveBackgroundColor());
    QApplication::processEvents();
    const QImage picture = pane->grab().toImage().convertToFormat(QImage::Format_RGB32);
    saveScreenshot(picture, name);

    EXPECT_FALSE(showsHue(picture, cellRect(rowOf(lvn), sequence), Hue::blue)) << "no spectrum, no button";
    EXPECT_TRUE(showsHue(picture, cellRect(rowOf(hlv), sequence), Hue::blue)) << "one spectrum";
    EXPECT_TRUE(showsHue(picture, cellRect(rowOf(yic), sequence), Hue::blue)) << "three spectra";
    EXPECT_TRUE(showsHue(picture, cellRect(rowOf(yic), plainColumn(run1)), Hue::red)) << "the missing quantity";
    EXPECT_FALSE(showsHue(picture, cellRect(rowOf(yic), plainColumn(run1)), Hue::blue));
    EXPECT_TRUE(showsHue(picture, cellRect(rowOf(lvn), plainColumn(run1)), Hue::green)) << "the normalised quantity";
    EXPECT_TRUE(showsHue(picture, cellRect(rowOf(hlv), plainColumn(run1)), Hue::blue)) << "a plain quantity";
  }
  const std::vector<std::string> titles = headers();
  ASSERT_GE(titles.size(), 5u);
  EXPECT_EQ(titles[0], "Sequence");
  const auto lightColumnAt = std::find(titles.begin(), titles.end(), "Run 1 (Light)");
  ASSERT_NE(lightColumnAt, titles.end());
  EXPECT_EQ(*(lightColumnAt - 1), "Run 1");
  Appearance::shared().apply(AppearanceChoice{.fixDisplayMode = true, .fixLightMode = true});
}

}  // namespace
}  // namespace tessivane::testing
