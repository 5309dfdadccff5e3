// ModifiedResidueCodes - writes the codes of a peptide's variable modifications into its sequence,
// as the residue library knows them: "Oxidation (M)" on PEPMTIDEM gives PEP(Mox)TIDEM when the
// library has a modified residue of that descriptor based upon M with the code Mox.
#pragma once

#include <string>
#include <string_view>

namespace tessivane {

class ResidueLibrarySnapshot;

class ModifiedResidueCodes {
public:
  // The sequence with the codes inserted. variableModification is split at ";" and ","; each part
  // takes the first descriptor it contains (without regard to case) of the modified residues, else
  // of the N-terminal, else of the C-terminal groups. A count before the descriptor ("2 Oxidation
  // (M)") replaces that many residues, left to right over the descriptor's modified residues; a
  // terminal group is put before or after the sequence.
  static std::string sequenceWithModifiedAACodes(std::string_view sequence, std::string_view variableModification,
                                                 const ResidueLibrarySnapshot& library);
};

}  // namespace tessivane
