// PeptideSequenceEditing - rewriting the residue codes of peptide sequences such as
// "(Ace)PEP(Mox)TIDE": one code replaced by another, a code added at a terminus, modified residues
// written as the residues they modify.
//
// Pure functions of their arguments; callable from any thread.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "numerics/chemistry/Residue.h"
#include "platform/core/Error.h"
#include "stored/ErrorCodes.h"

namespace tessivane {

class ResidueLibrarySnapshot;

enum class PeptideTerminus { n, c };

inline constexpr std::int64_t undefinedResiduesErrorCode = StoredErrorCodes::code("undefinedResidues");
inline constexpr std::int64_t noReplacementResidueErrorCode = StoredErrorCodes::code("noReplacementResidue");

// A code as sequences write it: alone when it has one character, else in parentheses.
std::string writtenResidueCode(std::string_view code);

// The sequence with every residue of code replaced by the first residue of the library with the
// code replacement, written anew from its residues; nullopt when nothing changes (an empty code or
// replacement, or a sequence without the written code). Error 84 when the sequence holds a code
// the library does not know (the library's error is its reason), 85 when no residue has the
// replacement code.
[[nodiscard]] Expected<std::optional<std::string>> sequenceReplacingCode(std::string_view sequence,
                                                                         std::string_view code,
                                                                         std::string_view replacement,
                                                                         const ResidueLibrarySnapshot& library);

// The written code before (N terminus) or after (C terminus) the sequence; the sequence itself for
// an empty code.
std::string sequenceAddingCode(std::string_view sequence, std::string_view code, PeptideTerminus terminus);

// The sequence with each parenthesised code of a modified residue replaced by the code of the
// residue it is based upon, and each of a terminal group removed (the library's modified residues,
// then its N- and C-terminal groups, the later of equal codes winning). Other parenthesised codes,
// and a "(" without a ")" after it, stay as they are.
std::string sequenceWithoutModifiedResidues(std::string_view sequence, const ResidueLibrarySnapshot& library);

// The monoisotopic masses of the residues the library recognises in sequence (others count
// nothing), plus the monoisotopic water mass when that sum is above 0.
double monoisotopicPeptideMass(std::string_view sequence, const ResidueLibrarySnapshot& library);
// The same for the residues the library has already read from a sequence.
double monoisotopicPeptideMass(const Residues& residues);

}  // namespace tessivane
