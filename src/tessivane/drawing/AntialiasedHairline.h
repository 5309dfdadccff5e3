// AntialiasedHairline - stroking a path of lines and curves with an antialiased line one device
// pixel wide, laid straight into the painter's image. The raster engine hands such a line to the
// image pixel by pixel, in batches it must start anew wherever the line turns upwards, which makes
// a jagged curve costly; here each line's pixels are worked out and blended in one pass, and
// curves are first flattened into lines that stray from them by a fifth of a pixel at most.
//
// The coverage follows the engine's: along a line's longer axis, each pixel row (or column) it
// crosses is shared by the two pixels nearest to where the line passes the row's middle, each in
// proportion to its nearness, and scaled by how much of the row the line spans. The pixels differ
// from the engine's by rounding and by where each flattens a curve.
#pragma once

class QPainter;
class QPainterPath;
class QPen;

namespace tessivane {

// Strokes path with pen and returns true where the painter and pen allow a hairline of our own
// (HairlineSurface tells which) and every point of the path maps to a device pixel an int holds;
// returns false, having drawn nothing, otherwise.
bool strokeAntialiasedHairline(QPainter& painter, const QPainterPath& path, const QPen& pen);

}  // namespace tessivane
