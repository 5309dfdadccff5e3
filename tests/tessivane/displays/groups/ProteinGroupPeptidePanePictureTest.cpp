// A picture of the peptide pane of a protein group: a chromatogram column with a normalised quantity
// and a sequence being edited under the shared sequence editor with one code the residue library
// does not know. Probes at the cells' computed places find the green quantity and the red code.
// Kept as protein-group-peptide-pane.png for people to look at.
#include <algorithm>

#include <QtGui/QImage>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QTextEdit>

#include "support/gui/GuiTestSupport.h"
#include "tessivane/displays/framework/WindowServices.h"
#include "tessivane/displays/groups/GroupPaneWorld.h"
#include "tessivane/ui/SequenceEntryFieldEditor.h"

namespace tessivane::testing {
namespace {

class ProteinGroupPeptidePanePicture : public GroupPaneWorld {
protected:
  void SetUp() override {
    GroupPaneWorld::SetUp();
#ifdef TESSIVANE_SCREENSHOT_FOLDER
    if (qEnvironmentVariableIsEmpty("TESSIVANE_SCREENSHOTS")) qputenv("TESSIVANE_SCREENSHOTS", TESSIVANE_SCREENSHOT_FOLDER);
#endif
  }
  void TearDown() override {
    paneEnvironment.windowServices->setSequenceFieldEditor(nullptr);
    GroupPaneWorld::TearDown();
  }
  enum class Hue { red, green };
  // Whether some pixel of rect is clearly of the hue: its channel stands above the other two.
  static bool showsHue(const QImage& image, const QRect& rect, Hue hue) {
    const QRect inside = rect.intersected(image.rect());
    for (int y = inside.top(); y <= inside.bottom(); ++y)
      for (int x = inside.left(); x <= inside.right(); ++x) {
        const QColor pixel = image.pixelColor(x, y);
        const int lead = hue == Hue::red ? pixel.red() - std::max(pixel.green(), pixel.blue())
                                         : pixel.green() - std::max(pixel.red(), pixel.blue());
        if (lead > 60) return true;
      }
    return false;
  }
  static QRect cellRect(const PeptideTable_Display& pane, const QModelIndex& index) {
    const QRect inViewport = pane.peptideTable()->visualRect(index);
    return QRect(pane.peptideTable()->viewport()->mapTo(&pane, inViewport.topLeft()), inViewport.size());
  }
};

TEST_F(ProteinGroupPeptidePanePicture, ANormalisedColumnAndASequenceWithAnUnknownCodeBeingEdited) {
  SequenceEntryFieldEditor editor;
  editor.setUpActiveCodeArray({}, {});
  paneEnvironment.windowServices->setSequenceFieldEditor(&editor);
  auto manager = showKinases();
  ASSERT_NE(manager, nullptr);
  ProteinGroupPeptide_Display* pane = manager->peptideDisplay();
  pane->setParent(nullptr);
  pane->resize(760, 200);
  pane->show();
  QApplication::processEvents();

  const std::size_t edited = rowOf(*manager, kinase);
  manager->peptideTableController().setSelectionIndexes({edited});
  const QModelIndex sequenceCell = cell(*pane, edited, "sequence");
  pane->peptideTable()->edit(sequenceCell);
  auto* field = pane->peptideTable()->viewport()->findChild<QTextEdit*>();
  ASSERT_NE(field, nullptr);
  ASSERT_TRUE(editor.isAttached(*field));
  field->selectAll();
  QTest::keyClicks(field, QStringLiteral("KINJSER"));  // J is no residue
  QApplication::processEvents();
  ASSERT_EQ(field->toPlainText(), "KINJSER");

  const QImage picture = pane->grab().toImage().convertToFormat(QImage::Format_RGB32);
  saveScreenshot(picture, "protein-group-peptide-pane");
  EXPECT_TRUE(showsHue(picture, cellRect(*pane, cell(*pane, rowOf(*manager, elvis), plainColumn(run1))), Hue::green))
      << "the normalised quantity";
  EXPECT_FALSE(showsHue(picture, cellRect(*pane, cell(*pane, rowOf(*manager, elvis), plainColumn(run1))), Hue::red));
  EXPECT_TRUE(showsHue(picture, cellRect(*pane, sequenceCell), Hue::red)) << "the unknown code being typed";
  EXPECT_FALSE(showsHue(picture, cellRect(*pane, cell(*pane, rowOf(*manager, elvis), "sequence")), Hue::red));
  pane->close();
}

}  // namespace
}  // namespace tessivane::testing
