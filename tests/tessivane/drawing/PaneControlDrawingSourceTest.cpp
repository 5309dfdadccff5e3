// Tests of the pane control icons: the three elements, their places and images, and the images
// following the links of the enclosing pane and the "threeDIcons" default.
#include "tessivane/drawing/PaneControlDrawingSource.h"

#include <gtest/gtest.h>

#include <QtWidgets/QWidget>

#include "platform/settings/UserDefaults.h"
#include "tessivane/drawing/DrawPrimitive.h"
#include "tessivane/drawing/PaneControlIcons.h"

namespace tessivane {
namespace {

// A pane as the icons see it: a widget that says whether it has links.
class LinkedPaneStandIn : public QWidget, public PaneControlHost {
public:
  // Reads the flag afresh at each call, so a test can link or unlink the pane after the source has
  // been placed in it.
  bool paneHasLinks() const override { return linked; }
  bool linked = false;
};

// Compares image contents, not object identity. A graphic that holds something other than an image
// gives false, but the key must name an existing element, since the result is dereferenced
// unchecked.
bool showsImage(const PaneControlDrawingSource& source, std::string_view key, std::string_view image) {
  const Graphic& graphic = source.controlElement(key)->graphic();
  const QImage* shown = std::get_if<QImage>(&graphic);
  return shown != nullptr && *shown == PaneControlIcons::image(image);
}

bool hasNoGraphic(const PaneControlDrawingSource& source, std::string_view key) {
  return source.controlElement(key)->classOfGraphic() == GraphicClass::none;
}

// The defaults are shared by the whole process, so the key is removed after each test; otherwise a
// test that turns it on would change the image names the next one sees. Removal must also succeed
// where the key was never set, as in the first test.
class PaneControlDrawingSourceTest : public ::testing::Test {
protected:
  void TearDown() override { ASSERT_TRUE(UserDefaults::standard().removeObjectForKey(PaneControlDrawingSource::threeDIconsKey).has_value()); }
};

TEST_F(PaneControlDrawingSourceTest, AFreshSourceShowsTheMoverAndTheUnlinkedLinkerOnly) {
  PaneControlDrawingSource source;
  ASSERT_EQ(source.controlElements().size(), 3u);
  EXPECT_TRUE(showsImage(source, PaneControlDrawingSource::moverKey, "ViewFrame-Icon-17"));
  EXPECT_TRUE(showsImage(source, PaneControlDrawingSource::linkerKey, "Link-Icon-17"));
  EXPECT_TRUE(hasNoGraphic(source, PaneControlDrawingSource::unlinkerKey));
  const auto mover = source.controlElement(PaneControlDrawingSource::moverKey);
  EXPECT_EQ((Rect{mover->viewX(), mover->viewY(), mover->viewWidth(), mover->viewHeight()}), (Rect{18, 15, 16, 11}));
  const auto unlinker = source.controlElement(PaneControlDrawingSource::unlinkerKey);
  // The unlinker has its place even while it shows no graphic, so gaining links later needs only
  // an image.
  EXPECT_EQ((Rect{unlinker->viewX(), unlinker->viewY(), unlinker->viewWidth(), unlinker->viewHeight()}), (Rect{0, 0, 17, 14}));
  DrawContainer* view = source.view();
  EXPECT_EQ(view->geometry(), QRect(0, 0, 100, 100));
  EXPECT_EQ(view->displayManager(), &source);
  EXPECT_EQ(view->drawElements().size(), 3u);
}

TEST_F(PaneControlDrawingSourceTest, TheLinkerAndUnlinkerFollowTheLinksOfThePaneTheySitIn) {
  PaneControlDrawingSource source;
  source.adjustControlElements();  // outside a pane: nothing changes
  EXPECT_TRUE(hasNoGraphic(source, PaneControlDrawingSource::unlinkerKey));

  LinkedPaneStandIn pane;
  // The plain widget between pane and view makes the source look further up than the direct parent
  // to find the host.
  QWidget layer(&pane);
  source.view()->setParent(&layer);
  source.adjustControlElements();  // no link in any list: not linked
  EXPECT_TRUE(showsImage(source, PaneControlDrawingSource::linkerKey, "Link-Icon-17"));
  EXPECT_TRUE(hasNoGraphic(source, PaneControlDrawingSource::unlinkerKey));

  pane.linked = true;
  source.adjustControlElements();
  EXPECT_TRUE(showsImage(source, PaneControlDrawingSource::linkerKey, "Linked-Icon-17"));
  EXPECT_TRUE(showsImage(source, PaneControlDrawingSource::unlinkerKey, "Unlink-Icon-17"));

  // The pane stays linked here, so any change of image comes from the default alone.
  ASSERT_TRUE(UserDefaults::standard().setObject(PaneControlDrawingSource::threeDIconsKey, Value(true)).has_value());
  source.adjustControlElements();  // the new default shows at the next adjustment, mover excepted
  EXPECT_TRUE(showsImage(source, PaneControlDrawingSource::linkerKey, "Linked-Icon"));
  EXPECT_TRUE(showsImage(source, PaneControlDrawingSource::unlinkerKey, "Unlink-Icon"));
  EXPECT_TRUE(showsImage(source, PaneControlDrawingSource::moverKey, "ViewFrame-Icon-17"));
  // Link state and icon style are chosen separately: with the default still on, unlinking swaps
  // Linked-Icon for Link-Icon and clears the unlinker.
  pane.linked = false;
  source.adjustControlElements();
  EXPECT_TRUE(showsImage(source, PaneControlDrawingSource::linkerKey, "Link-Icon"));
  EXPECT_TRUE(hasNoGraphic(source, PaneControlDrawingSource::unlinkerKey));
  // Locals are destroyed in reverse order, so the layer goes before the source, and a Qt widget
  // deletes its children. Detaching the view keeps the layer from deleting it while the source is
  // still alive.
  source.view()->setParent(nullptr);
}

TEST_F(PaneControlDrawingSourceTest, WithThreeDIconsEveryImageLacksTheSuffix) {
  // The default must be set before the source is built, because the mover takes its image then and
  // later adjustments leave it as it is.
  ASSERT_TRUE(UserDefaults::standard().setObject(PaneControlDrawingSource::threeDIconsKey, Value(true)).has_value());
  PaneControlDrawingSource source;
  EXPECT_TRUE(showsImage(source, PaneControlDrawingSource::moverKey, "ViewFrame-Icon"));
  EXPECT_TRUE(showsImage(source, PaneControlDrawingSource::linkerKey, "Link-Icon"));
  for (std::string_view name : {"ViewFrame-Icon", "Link-Icon", "Linked-Icon", "Unlink-Icon", "Linking-Icon"}) {
    EXPECT_FALSE(PaneControlIcons::image(name).isNull()) << name;
    // The two styles must differ in their pixels, or showsImage could not tell one from the other
    // and the checks above would prove nothing.
    EXPECT_NE(PaneControlIcons::image(name), PaneControlIcons::image(PaneControlIcons::imageName(name, false))) << name;
  }
  // An unknown name gives a null image, not some fallback picture.
  EXPECT_TRUE(PaneControlIcons::image("Other-Icon").isNull());
}

}  // namespace
}  // namespace tessivane
