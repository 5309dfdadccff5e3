// The drag of a scripted link: its values when made, its window location turned into a target's
// view coordinates, and no dragged items.
#include <gtest/gtest.h>

#include <memory>

#include <QtCore/QMimeData>
#include <QtWidgets/QWidget>

#include "tessivane/ui/DraggingSourceSimulator.h"

namespace tessivane {
namespace {

// Uses a DraggingSourceSimulator in place of a real drag: reads the values it starts with, hands
// it a pasteboard, and places its point over a child widget. The point is given in window
// coordinates, counted from the lower left corner with y upwards. locateIn turns it into the
// target's own coordinates, leaves the result in location and records the target's window.
TEST(DraggingSourceSimulator, OffersTheGenericMaskAtTenTenAndCarriesNoItems) {
  DraggingSourceSimulator simulated;
  EXPECT_EQ(simulated.sourceOperationMask, 8u);
  EXPECT_EQ(simulated.location, QPointF(10, 10));
  EXPECT_EQ(simulated.draggingLocation(), QPointF(10, 10));
  EXPECT_EQ(simulated.numberOfValidItemsForDrop, 1);
  EXPECT_EQ(simulated.draggingFormation, 0);
  EXPECT_EQ(DraggingSourceSimulator::springLoadingHighlight, 1);
  EXPECT_TRUE(simulated.animatesToDestination);
  EXPECT_GE(simulated.draggingSequenceNumber, 0);
  EXPECT_EQ(simulated.mimeData, nullptr);
  EXPECT_EQ(simulated.sourcePane, nullptr);

  auto pasteboard = std::make_shared<QMimeData>();
  pasteboard->setData(QStringLiteral("application/x-tessivane.DisplayPaneLinkage"), QByteArray("manager"));
  simulated.setDraggingPasteboard(pasteboard);
  // The simulator refers to the very object handed over, not to a copy.
  EXPECT_EQ(simulated.mimeData, pasteboard.get());
  int items = 0;
  simulated.enumerateDraggingItems([&items](const QMimeData&) { ++items; });
  EXPECT_EQ(items, 0) << "a target must read the mime data";

  simulated.setDraggingLocation(QPointF(30, 40));
  // Moving the drag does not move its image, which stays at the starting point.
  EXPECT_EQ(simulated.draggedImageLocation(), QPointF(10, 10));
}

TEST(DraggingSourceSimulator, AWindowPointNearTheLowerLeftCornerBecomesATargetsViewPoint) {
  QWidget window;
  window.resize(300, 200);
  auto* target = new QWidget(&window);
  // The target ends at y = 30 + 150 = 180 in a window 200 high, which leaves the 20 below it.
  target->setGeometry(20, 30, 200, 150);  // its bottom edge 20 above the window's
  DraggingSourceSimulator simulated;
  simulated.locateIn(*target);
  EXPECT_EQ(simulated.location, QPointF(-10, -10)) << "(10, 10) of the window lies below and left of the target";
  EXPECT_EQ(simulated.destinationWindow, &window);
  simulated.setDraggingLocation(QPointF(120, 100));
  simulated.locateIn(*target);
  // The target's lower left corner is at (20, 20) in the window, so (120, 100) becomes (100, 80).
  EXPECT_EQ(simulated.location, QPointF(100, 80));
}

}  // namespace
}  // namespace tessivane
