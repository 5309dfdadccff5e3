// PngEncoding - an image as the bytes of a PNG file, as archives and saved panes keep images.
#pragma once

#include <QtGui/QImage>

#include "platform/core/Value.h"

namespace tessivane {

// The PNG bytes of image; no bytes for the null image or when it cannot be encoded.
Data pngDataOfImage(const QImage& image);

}  // namespace tessivane
