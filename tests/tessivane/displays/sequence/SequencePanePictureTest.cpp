// A picture of a sequence pane above a spectrum pane linked to it: the b and y columns of
// "PEPT(Mox)IDEK" are selected, so their values show in the sequence's colour and the spectrum pane
// labels the b and y ions it has peaks for (and those it has none for at the bottom). Probes at
// computed places find the colours. Kept as build/<tree>/screenshots/sequence-pane-linked.png.
#include <QtGui/QImage>
#include <QtGui/QPainter>
#include <QtWidgets/QApplication>
#include <QtWidgets/QTableView>

#include "support/gui/GuiTestSupport.h"
#include "tessivane/displays/framework/Link.h"
#include "tessivane/displays/sequence/SequencePaneWorld.h"
#include "tessivane/displays/spectrum/SpectrumDisplayLayout.h"
#include "tessivane/displays/spectrum/Spectrum_Display.h"
#include "tessivane/ui/ArrayControllerModel.h"

namespace tessivane::testing {
namespace {

// Pixels of rect whose red stands clearly above green and blue.
int redPixels(const QImage& image, const QRect& rect) {
  int count = 0;
  const QRect inside = rect.intersected(image.rect());
  for (int y = inside.top(); y <= inside.bottom(); ++y)
    for (int x = inside.left(); x <= inside.right(); ++x) {
      const QColor pixel = image.pixelColor(x, y);
      if (pixel.red() - std::max(pixel.green(), pixel.blue()) > 60) ++count;
    }
  return count;
}

class SequencePanePicture : public SequencePaneWorld {
protected:
  void SetUp() override {
    SequencePaneWorld::SetUp();
#ifdef TESSIVANE_SCREENSHOT_FOLDER
    if (qEnvironmentVariableIsEmpty("TESSIVANE_SCREENSHOTS")) qputenv("TESSIVANE_SCREENSHOTS", TESSIVANE_SCREENSHOT_FOLDER);
#endif
  }
  static QRect cellRect(Sequence_Display& pane, int row, std::string_view column) {
    ArrayControllerModel* model = pane.fragmentIonModel();
    const QRect inViewport = pane.fragmentIonTable()->visualRect(model->index(row, model->columnIndex(column)));
    return QRect(pane.fragmentIonTable()->viewport()->mapTo(&pane, inViewport.topLeft()), inViewport.size());
  }
};

TEST_F(SequencePanePicture, BAndYIonsOfALinkedSequenceAreLabelledInItsColour) {
  Sequence& sequence = storedSequence("Angiotensin-like", "PEPT(Mox)IDEK");
  auto manager = sequencePane(sequence, 900, 230);
  Sequence_Display& pane = *manager->sequenceDisplay();
  // Peaks at the b and y ions of rows 2 to 5 and two that no ion explains.
  std::vector<double> apexes = {300.0, 610.0};
  for (std::size_t row = 1; row < 5; ++row) {
    apexes.push_back(*manager->fragmentIonMass("b", row));
    apexes.push_back(*manager->fragmentIonMass("y", row + 3));
  }
  SpectrumSingle& spectrum = storedSpectrum("Spectrum", gaussianProfile(150.0, 900.0, 0.02, apexes, 0.3));
  spectrum.setSpectrumName("Synthetic fragments");
  auto spectrumPane = paneFor(spectrum, "SpectrumView", 900.0);
  auto* spectrumView = dynamic_cast<Spectrum_Display*>(spectrumPane->view());
  ASSERT_NE(spectrumView, nullptr);

  QWidget window;
  window.resize(900, 630);
  pane.setParent(&window);
  pane.setGeometry(0, 0, 900, 230);
  spectrumView->setParent(&window);
  spectrumView->setGeometry(0, 230, 900, 400);
  window.show();
  spectrumView->paneLayout().layoutSpectrumPane();
  spectrumPane->drawSpectrumFromXToX(150.0, 900.0);

  ASSERT_TRUE(Link::make(manager.get(), spectrumPane.get())->registerForLink(LinkKinds::value(LinkKind::SequenceLink), true));
  pane.sequenceEntry()->setPlainText("PEPT(Mox)IDEK");
  pane.selectColumns({6, 11}, false);  // b and y
  QApplication::processEvents();

  QImage image(window.size(), QImage::Format_ARGB32);
  window.render(&image);
  saveScreenshot(image, "sequence-pane-linked");

  EXPECT_EQ(manager->colorOfSelectedColumns(), Color::sRGB(0.894, 0.0, 0.0)) << "the first colour of the palette";
  EXPECT_GT(redPixels(image, cellRect(pane, 2, "b")), 0) << "a b value in the sequence's colour";
  EXPECT_EQ(redPixels(image, cellRect(pane, 2, "a")), 0) << "an unselected column keeps the text colour";
  const QRect spectrumArea(0, 230, 900, 400);
  const int labelled = redPixels(image, spectrumArea);
  EXPECT_GT(labelled, 50) << "labels and lines of the selected ions";

  pane.selectColumns({}, false);
  QApplication::processEvents();
  QImage cleared(window.size(), QImage::Format_ARGB32);
  window.render(&cleared);
  EXPECT_LT(redPixels(cleared, spectrumArea), labelled / 4) << "no selection, no labels (the red of the link control stays)";
  pane.setParent(nullptr);
  spectrumView->setParent(nullptr);
}

}  // namespace
}  // namespace tessivane::testing
