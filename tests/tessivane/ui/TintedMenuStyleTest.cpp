// A menu whose items carry a colour draws those items' text in it and every other item as usual.
#include <cstdlib>

#include <gtest/gtest.h>

#include <QtGui/QAction>
#include <QtGui/QImage>
#include <QtWidgets/QMenu>

#include "tessivane/ui/TintedMenuStyle.h"

namespace tessivane {
namespace {

// How many pixels of rect are within a small distance of colour.
int pixelsNear(const QImage& image, const QRect& rect, const QColor& colour) {
  int count = 0;
  for (int y = rect.top(); y <= rect.bottom(); ++y)
    for (int x = rect.left(); x <= rect.right(); ++x) {
      const QColor pixel = image.pixelColor(x, y);
      if (std::abs(pixel.red() - colour.red()) + std::abs(pixel.green() - colour.green()) +
              std::abs(pixel.blue() - colour.blue()) < 40)
        ++count;
    }
  return count;
}

TEST(TintedMenuStyle, ItemsWithAColourAreWrittenInItOthersInTheMenusTextColour) {
  QMenu menu;
  TintedMenuStyle::applyTo(menu);
  QAction* plain = menu.addAction(QStringLiteral("None of them"));
  QAction* tinted = menu.addAction(QStringLiteral("Spectrum of a run"));
  const QColor red(200, 20, 15);
  tinted->setData(red);
  menu.adjustSize();
  const QImage image = menu.grab().toImage();
  EXPECT_GT(pixelsNear(image, menu.actionGeometry(tinted), red), 0);
  EXPECT_EQ(pixelsNear(image, menu.actionGeometry(plain), red), 0);
}

}  // namespace
}  // namespace tessivane
