// ResidueSequence - reading and writing residue sequences: one-character codes as they are,
// longer codes in parentheses, as in "PEP(Mox)TIDE".
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "numerics/chemistry/ActiveCodes.h"
#include "numerics/chemistry/ParsedSequence.h"
#include "numerics/chemistry/Residue.h"

namespace tessivane {

// The residues of sequence, white space ignored, codes case-sensitive. A symbol counts when its
// code is one of knownCodes and a residue of lookup has it (the first such residue is taken);
// every other symbol is skipped and makes the answer carry error 78. "()" is skipped silently.
ParsedSequence parseResidueSequence(std::string_view sequence, const ActiveCodes& knownCodes, const Residues& lookup);

// The residue that a code (unwritten: "Mox") stands for; null for none.
using ResidueForCode = std::function<std::shared_ptr<Residue>(std::string_view code)>;
// The same, with residueForCode answering what the first residue of the lookup with the code would
// be: for a caller that keeps its residues by code.
ParsedSequence parseResidueSequence(std::string_view sequence, const ActiveCodes& knownCodes,
                                    const ResidueForCode& residueForCode);

// True for a code of one character (not byte), written in sequences without parentheses.
bool isShortCode(std::string_view code);

// The sequence string of residues; a residue with an empty code writes nothing.
std::string sequenceFromResidues(const Residues& residues);

}  // namespace tessivane
