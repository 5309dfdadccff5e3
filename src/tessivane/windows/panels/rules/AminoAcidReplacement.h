// AminoAcidReplacement - rewriting the sequences of all peptides of a protein container in one
// step: every residue of a targeted code replaced by the residue of a replacement code, then a code
// put before (N terminus) and after (C terminus) every sequence, in that order, so that the
// terminal codes follow the replacement. The containers are a protein group (its peptides), a
// database search result and a search group (their peptide identifications).
//
// The codes are checked against the residue library before any sequence changes. Every peptide is
// then processed: a peptide whose sequence cannot be rewritten keeps it, the others change, and the
// first such failure is the answer. Nothing is saved. Main thread only (the objects of the main
// context).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "platform/core/Error.h"
#include "tessivane/windows/panels/ErrorCodes.h"

namespace tessivane {

class ManagedObject;
class Peptide;
class PeptideID;
class ResidueLibrarySnapshot;

struct AminoAcidReplacementCodes {
  // Empty: no replacement.
  std::string targetedResidueCode;
  std::string replacementCode;
  // Empty: no code added at that end.
  std::string nTerminalCodeInsertion;
  std::string cTerminalCodeInsertion;
};

inline constexpr std::int64_t unusableResidueCodeErrorCode = PanelErrorCodes::code("unusableResidueCode");
inline constexpr std::int64_t notAProteinContainerErrorCode = PanelErrorCodes::code("notAProteinContainer");

// A peptide of a protein group or a peptide identification of a search result or group.
using ContainerPeptide = std::variant<Peptide*, PeptideID*>;

// The peptides of a ProteinGroup, DatabaseSearchResult or DatabaseSearchJoin; none for any other
// object or nullptr.
std::optional<std::vector<ContainerPeptide>> peptidesOfProteinContainer(ManagedObject* container);

// Refuses, naming the code: a replacement code missing while a targeted code is given, a code with
// a parenthesis (codes are chosen without them), and a code the library has no residue for.
[[nodiscard]] Expected<void> checkReplacementCodes(const AminoAcidReplacementCodes& codes,
                                                   const ResidueLibrarySnapshot& library);

// Checks the container and the codes, then rewrites every peptide's sequence. An error for another
// kind of container and for unusable codes (nothing changed then), or the first peptide's error
// when some sequences could not be rewritten (the other peptides changed, the terminal codes were
// added to all).
[[nodiscard]] Expected<void> replaceAminoAcids(ManagedObject* container, const AminoAcidReplacementCodes& codes,
                                               const ResidueLibrarySnapshot& library);

}  // namespace tessivane
