/*
 * Changes the sequences of all peptides in a container by up to three passes: replacement,
 * N-terminal code, C-terminal code. The peptides are first gathered into one list of variants, so
 * that the passes handle both peptide classes through std::visit. The container's kind and then
 * the codes are checked before the first pass, and a refusal there leaves the sequences as they
 * were. An empty code switches its pass off.
 */
#include "tessivane/windows/panels/rules/AminoAcidReplacement.h"

#include <fmt/format.h>

#include <string_view>

#include "foundations/ErrorDomains.h"
#include "numerics/chemistry/ResidueLibrarySnapshot.h"
#include "stored/DatabaseSearchJoin.h"
#include "stored/DatabaseSearchResult.h"
#include "stored/Peptide.h"
#include "stored/PeptideIDJoined.h"
#include "stored/ProteinGroup.h"

namespace tessivane {
namespace {

constexpr std::string_view replacementErrorText = "Error when replacing amino acid codes.";

// Gives each refused code the same domain and error code, so only the text tells them apart, for
// example: Error when replacing amino acid codes. The targeted code "(K" holds a parenthesis.
Error unusableCode(std::string_view what) {
  return Error(std::string(tessivaneErrorDomain), unusableResidueCodeErrorCode,
               fmt::format("{} {}", replacementErrorText, what));
}

Expected<void> checkCode(std::string_view role, const std::string& code, const ResidueLibrarySnapshot& library) {
  // An empty code means that its step is not wanted, so it passes without a lookup.
  if (code.empty()) return {};
  if (code.find_first_of("()") != std::string::npos)
    return unexpected(unusableCode(fmt::format("The {} \"{}\" holds a parenthesis.", role, code)));
  if (library.firstResidueWithCode(code) == nullptr)
    return unexpected(unusableCode(fmt::format("The residue library has no residue with the {} \"{}\".", role, code)));
  return {};
}

// One loop serves both peptide classes, as the pointer type selects the variant's alternative.
// Null entries are skipped, so later passes can dereference without a test.
template <typename Object>
void appendAll(std::vector<ContainerPeptide>& peptides, const std::vector<Object*>& objects) {
  for (Object* object : objects)
    if (object != nullptr) peptides.emplace_back(object);
}

}  // namespace

// A known container without peptides gives an empty list, which is no error, while std::nullopt
// means the wrong kind of object. A null container ends there too, because dynamic_cast of a null
// pointer gives null.
std::optional<std::vector<ContainerPeptide>> peptidesOfProteinContainer(ManagedObject* container) {
  std::vector<ContainerPeptide> peptides;
  if (auto* group = dynamic_cast<ProteinGroup*>(container)) {
    appendAll(peptides, group->peptides());
  } else if (auto* result = dynamic_cast<DatabaseSearchResult*>(container)) {
    appendAll(peptides, result->peptideID());
  } else if (auto* join = dynamic_cast<DatabaseSearchJoin*>(container)) {
    // Joined identifications are stored as their base class PeptideID, so the variant manages with
    // two alternatives.
    for (PeptideIDJoined* joined : join->peptideIDsJoined())
      if (joined != nullptr) peptides.emplace_back(static_cast<PeptideID*>(joined));
  } else {
    return std::nullopt;
  }
  return peptides;
}

Expected<void> checkReplacementCodes(const AminoAcidReplacementCodes& codes, const ResidueLibrarySnapshot& library) {
  if (!codes.targetedResidueCode.empty() && codes.replacementCode.empty())
    return unexpected(unusableCode(
        fmt::format("No replacement code was chosen for the code \"{}\".", codes.targetedResidueCode)));
  // Without a targeted code the replacement code is never used, so its entry is null and skipped:
  // an unknown replacement code alone is not refused.
  const std::pair<std::string_view, const std::string*> checked[] = {
      {"targeted code", &codes.targetedResidueCode},
      {"replacement code", codes.targetedResidueCode.empty() ? nullptr : &codes.replacementCode},
      {"N-terminal code", &codes.nTerminalCodeInsertion},
      {"C-terminal code", &codes.cTerminalCodeInsertion}};
  for (const auto& [role, code] : checked) {
    if (code == nullptr) continue;
    // Stops at the first unusable code in table order; if the targeted and the N-terminal code are
    // both bad, only the targeted one is named.
    Expected<void> usable = checkCode(role, *code, library);
    if (!usable) return usable;
  }
  return {};
}

Expected<void> replaceAminoAcids(ManagedObject* container, const AminoAcidReplacementCodes& codes,
                                 const ResidueLibrarySnapshot& library) {
  const std::optional<std::vector<ContainerPeptide>> peptides = peptidesOfProteinContainer(container);
  if (!peptides)
    return unexpected(Error(std::string(tessivaneErrorDomain), notAProteinContainerErrorCode,
                            fmt::format("{} The object is no protein group, database search result or search group.",
                                        replacementErrorText)));
  Expected<void> usable = checkReplacementCodes(codes, library);
  if (!usable) return usable;

  // Every peptide is tried; the first failure is kept and reported once all have been.
  Expected<void> answer;
  if (!codes.targetedResidueCode.empty()) {
    for (const ContainerPeptide& peptide : *peptides) {
      Expected<void> replaced = std::visit(
          [&codes](auto* object) {
            return object->replaceCodeInSequencesByCode(codes.targetedResidueCode, codes.replacementCode);
          },
          peptide);
      // answer holds success only until the first failure is stored, so later ones are dropped: if
      // the second and fifth peptides fail, the second one's error is returned.
      if (!replaced && answer) answer = std::move(replaced);
    }
  }
  // Starts only when the replacement has gone through all peptides, so an added code is not itself
  // replaced. With K replaced by R and K added in front, AKG becomes ARG and then KARG; the
  // reverse order would give RARG.
  if (!codes.nTerminalCodeInsertion.empty())
    for (const ContainerPeptide& peptide : *peptides)
      std::visit([&codes](auto* object) { object->addCodeToNTerminiOfSequences(codes.nTerminalCodeInsertion); },
                 peptide);
  if (!codes.cTerminalCodeInsertion.empty())
    for (const ContainerPeptide& peptide : *peptides)
      std::visit([&codes](auto* object) { object->addCodeToCTerminiOfSequences(codes.cTerminalCodeInsertion); },
                 peptide);
  return answer;
}

}  // namespace tessivane
