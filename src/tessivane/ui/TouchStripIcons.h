// TouchStripIcons - the template images of the touch strip's buttons, drawn in code in one ink
// (the palette's button text), so that they follow the appearance as template images do.
//
// Every image covers its inkPoint with a stroke at least two pixels wide, so that a picture of a
// button shows ink there. Main thread (QPixmap).
#pragma once

#include <QtCore/QPointF>
#include <QtGui/QColor>
#include <QtGui/QIcon>

#include "tessivane/ui/rules/TouchBar.h"

namespace tessivane::TouchStripIcons {

inline constexpr int side = 18;

// The image in ink at side x side device-independent pixels; the empty icon for none.
QIcon icon(TouchBarImage image, const QColor& ink, qreal devicePixelRatio = 1.0);
// A point of the image (its own coordinates, 0...side) that the ink always covers.
QPointF inkPoint(TouchBarImage image);

}  // namespace tessivane::TouchStripIcons
