// SequenceMass - the mass of a peptide given as a sequence string, and the parse error when some
// of its symbols named no residue (the mass is that of the residues recognised).
#pragma once

#include <optional>

#include "platform/core/Error.h"

namespace tessivane {

struct SequenceMass {
  double mass = 0.0;
  std::optional<Error> error;
};

}  // namespace tessivane
