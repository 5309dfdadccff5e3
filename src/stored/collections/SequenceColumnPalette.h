// SequenceColumnPalette - the column colours of the sequences linked to a spectrum pane: six fixed
// colours, each linked sequence taking one that no other linked sequence uses.
#pragma once

#include <span>

#include "foundations/Color.h"

namespace tessivane {

// Red, green, blue, olive, orange and leaf green, in this order.
std::span<const Color> sequenceColumnPalette();

// The colour a sequence takes when it is linked: with a palette colour k as its current colour the
// candidates are k, k+1, ... (modulo 6), otherwise (none, the text colour or another colour) the
// palette in order; the first candidate not in used, or the last candidate when all are used.
Color chooseSequenceColumnColor(const std::optional<Color>& current, std::span<const Color> used);

}  // namespace tessivane
