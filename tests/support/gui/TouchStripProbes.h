// TouchStripProbes - what tests of a pane's items on the touch strip share: the pane group opened
// from its "View" popover, the group's buttons in the order they stand on the screen, and the box of
// a button's drawn ink in a picture of the screen, and a title drawn in full. Main thread.
#pragma once

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <QtCore/QRect>
#include <QtGui/QImage>
#include <QtTest/QTest>
#include <QtWidgets/QToolButton>

#include "support/gui/GuiTestSupport.h"
#include "tessivane/ui/TouchStrip.h"
#include "tessivane/ui/rules/TouchBarIdentifiers.h"

namespace tessivane::testing {

// Presses the strip's "View" popover, once the strip has made its bars anew, and answers its pop-up
// strip once it shows; nullptr when the strip has no such popover or the pop-up does not show.
inline QWidget* openPaneGroup(TouchStrip& strip) {
  if (!QTest::qWaitFor([&strip] { return !strip.needsRebuild(); }, guiWaitLimitMs)) return nullptr;
  auto* popover = qobject_cast<QToolButton*>(strip.itemWidget(TouchBarIdentifiers::displayPanePopover));
  QWidget* popup = strip.popupStrip(TouchBarIdentifiers::displayPanePopover);
  if (popover == nullptr || popup == nullptr) return nullptr;
  QTest::mousePress(popover, Qt::LeftButton);
  if (!QTest::qWaitFor([popup] { return popup->isVisible(); }, guiWaitLimitMs)) return nullptr;
  if (!QTest::qWaitForWindowExposed(popup, guiWaitLimitMs)) return nullptr;
  QTest::qWait(50);  // the pop-up's first paint
  return popup;
}

// The short names of the buttons in the shown pop-up strip, left to right on the screen.
inline std::vector<std::string> buttonsLeftToRight(const QWidget& popup) {
  std::vector<const QToolButton*> buttons;
  for (const QToolButton* button : popup.findChildren<QToolButton*>())
    if (button->isVisible() && !button->objectName().isEmpty()) buttons.push_back(button);
  std::sort(buttons.begin(), buttons.end(), [](const QToolButton* left, const QToolButton* right) {
    return left->mapToGlobal(QPoint(0, 0)).x() < right->mapToGlobal(QPoint(0, 0)).x();
  });
  std::vector<std::string> names;
  for (const QToolButton* button : buttons)
    names.emplace_back(TouchBarIdentifiers::shortName(button->objectName().toStdString()));
  return names;
}

// The smallest box within area of screen (a picture of the whole screen) holding every pixel that
// differs from background by more than threshold (summed over red, green and blue); empty for none.
inline QRect inkBox(const QImage& screen, const QRect& area, QRgb background, int threshold = 150) {
  QRect box;
  const QRect inside = area.intersected(screen.rect());
  for (int y = inside.top(); y <= inside.bottom(); ++y)
    for (int x = inside.left(); x <= inside.right(); ++x) {
      const QRgb pixel = screen.pixel(x, y);
      const int distance = std::abs(qRed(pixel) - qRed(background)) + std::abs(qGreen(pixel) - qGreen(background)) +
                           std::abs(qBlue(pixel) - qBlue(background));
      if (distance > threshold) box |= QRect(x, y, 1, 1);
    }
  return box;
}

// The box of a button's ink on the screen: its face's colour taken at its top left corner.
inline QRect inkBoxOfButton(const QImage& screen, const QToolButton& button) {
  const QRect global(button.mapToGlobal(QPoint(0, 0)), button.size());
  const QRgb face = screen.pixel(global.topLeft() + QPoint(1, 1));
  return inkBox(screen, global.adjusted(1, 1, -1, -1), face);
}

// The button's title drawn in full: ink as wide as the text's own ink, within a few pixels.
inline void expectTitleDrawn(const QImage& screen, const QToolButton& button) {
  const QRect ink = inkBoxOfButton(screen, button);
  ASSERT_FALSE(ink.isEmpty()) << button.text().toStdString();
  EXPECT_NEAR(ink.width(), button.fontMetrics().tightBoundingRect(button.text()).width(), 3) << button.text().toStdString();
}

}  // namespace tessivane::testing
