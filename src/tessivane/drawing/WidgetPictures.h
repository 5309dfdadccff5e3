// WidgetPictures - a widget with its children as the bytes of a one-page PDF of its size (in points)
// and of a PNG, as windows and panes put themselves on the clipboard.
#pragma once

#include <QtCore/QByteArray>

class QWidget;

namespace tessivane {

QByteArray pdfOfWidget(QWidget& view);
QByteArray pngOfWidget(QWidget& view);

}  // namespace tessivane
