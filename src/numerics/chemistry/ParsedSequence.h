// ParsedSequence - the residues a sequence string names, and the error when some of its symbols
// named none (the residues recognised are answered all the same).
#pragma once

#include <optional>

#include "numerics/chemistry/Residue.h"
#include "platform/core/Error.h"

namespace tessivane {

struct ParsedSequence {
  Residues residues;
  std::optional<Error> error;
};

}  // namespace tessivane
