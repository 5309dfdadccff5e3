// PaneColours - the colours every pane is drawn in: the background of the active pane and of the
// others, which follow the appearance, the label colours the user chose for either, and how a
// table of a pane takes its pane's background. Main thread only.
#pragma once

#include <QtGui/QColor>

class QAbstractItemView;

namespace tessivane {

QColor activeBackgroundColor();
QColor inactiveBackgroundColor();
QColor activeLabelColor();
QColor inactiveLabelColor();
// A table of a pane under color: on the active background colour it keeps the application's
// background and alternates its rows; otherwise it takes color, rows unalternated.
void colourTable(QAbstractItemView& table, const QColor& color);
// The background alone, as colourTable gives it.
void colourTableBackground(QAbstractItemView& table, const QColor& color);

}  // namespace tessivane
