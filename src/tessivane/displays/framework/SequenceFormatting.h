// SequenceFormatting - what a pane in which residue sequences are typed answers to the sequence
// editor: the typed text formatted against the residue library (unknown or modified residues
// coloured, say); the empty text for empty text. Main thread only.
#pragma once

#include <string_view>

#include "platform/text/AttributedText.h"

namespace tessivane {

class SequenceFormatting {
public:
  virtual ~SequenceFormatting() = default;
  virtual AttributedText formattSequence(std::string_view text) = 0;
};

}  // namespace tessivane
