// SpectrumText - a spectrum as two-column text, the text the spectrum export writes: one line per
// data point, x and y separated by "\t", each line ended by "\n", no header. The values are
// formatted from the stored doubles, so that an m/z keeps the digits it was measured with.
#pragma once

#include <span>
#include <string>
#include <vector>

#include "numerics/XYPoint.h"
#include "platform/text/NumberFormatter.h"

namespace tessivane {

class ProcessDelegateProtocol;
class SpectrumSingle;

// Which points of a centroided spectrum are written: its centroids, or the profile its model draws.
enum class SpectrumTextPoints { stored, modelledProfile };

struct SpectrumTextFormatters {
  NumberFormatter x;
  NumberFormatter y;
};

// The delegate's x formatter with at least 6 fraction digits and its y formatter, both without
// grouping separator.
SpectrumTextFormatters spectrumTextFormatters(const ProcessDelegateProtocol& delegate);

std::string spectrumText(std::span<const XYPoint> points, const SpectrumTextFormatters& formatters);

// The points of spectrum between its startX and endX (none without them). For the modelled profile
// the range reaches on by the width of the model peak at endX, and the points are those drawn.
std::vector<XYPoint> spectrumTextPoints(const SpectrumSingle& spectrum, SpectrumTextPoints choice);

}  // namespace tessivane
