// PeptideSequenceEditing - rewriting the residue codes of peptide sequences.
#include "stored/identifications/PeptideSequenceEditing.h"

#include <fmt/format.h>

#include <algorithm>
#include <map>
#include <vector>

#include "foundations/CharacterStrings.h"
#include "foundations/ErrorDomains.h"
#include "foundations/ErrorSupport.h"
#include "numerics/chemistry/ResidueLibrarySnapshot.h"
#include "numerics/chemistry/ResidueSequence.h"
#include "stored/identifications/PeptideMassConstants.h"

namespace tessivane {
namespace {

// Rewrites peptide sequences in which short residue codes stand bare and the others in
// parentheses, and sums their masses. Replacing a code goes through the library's parser, so the
// sequence must consist of known residues, and the text is written anew from the changed residue
// list. Adding a code and stripping modifications work on the text alone and leave what they don't
// recognise as it is. The library is only read, and callers get new strings back.
constexpr std::string_view undefinedResiduesMessage =
    "Error when replacing amino acid symbols in a sequence. Undefined residues detected.";
constexpr std::string_view noReplacementResidueMessage =
    "Error when replacing amino acid symbols in a sequence. No residue with the replacement code found.";

bool hasResidueCode(const Residue& residue, std::string_view code) {
  // A residue without a code matches nothing, not even an empty code.
  std::optional<std::string> residueCode = residue.code();
  return residueCode && *residueCode == code;
}

// A span of the sequence to be replaced by text.
struct Replacement {
  // Offsets count in the original sequence, which is why the replacements are applied from the
  // back.
  std::size_t start;
  std::size_t length;
  std::string text;
};

// The modified residues and terminal groups by code, the later of equal codes winning.
std::map<std::string, std::shared_ptr<ModifiedResidue>, std::less<>> modificationsByCode(
    const ResidueLibrarySnapshot& library) {
  std::map<std::string, std::shared_ptr<ModifiedResidue>, std::less<>> table;
  // The order decides between equal codes: a terminal group replaces a modified residue, and a
  // C-terminal group replaces both.
  for (const ModifiedResidues* list :
       {&library.modifiedResidues(), &library.nTerminalResidues(), &library.cTerminalResidues()}) {
    for (const std::shared_ptr<ModifiedResidue>& residue : *list) {
      std::string code = residue->code().value_or(std::string());
      if (!code.empty()) table.insert_or_assign(std::move(code), residue);
    }
  }
  return table;
}

// The code of the residue a modified residue modifies; empty for a terminal group.
std::string baseCode(const ModifiedResidue& residue) {
  std::shared_ptr<Residue> base = residue.basedUpon();
  return base ? base->code().value_or(std::string()) : std::string();
}

}  // namespace

std::string writtenResidueCode(std::string_view code) {
  return isShortCode(code) ? std::string(code) : fmt::format("({})", code);
}

Expected<std::optional<std::string>> sequenceReplacingCode(std::string_view sequence, std::string_view code,
                                                           std::string_view replacement,
                                                           const ResidueLibrarySnapshot& library) {
  // An empty optional means that there is nothing to replace, which callers can tell from an error
  // and from a rewritten sequence.
  if (code.empty() || replacement.empty()) return std::nullopt;
  // Spares the parse when the code is not written in the sequence at all; undefined residues in
  // such a sequence are then not reported. The test is only a first sieve, since a bare K is also
  // found inside a parenthesised code such as (AcK). The comparison of whole residue codes below
  // decides.
  if (sequence.find(writtenResidueCode(code)) == std::string_view::npos) return std::nullopt;
  ParsedSequence parsed = library.residuesFromSequence(sequence);
  if (parsed.error)
    return unexpected(customErrorWithDomainCodeErrorMessage(*parsed.error, std::string(tessivaneErrorDomain),
                                                            undefinedResiduesErrorCode,
                                                            std::string(undefinedResiduesMessage)));
  const Residues& candidates = library.allResiduesWithCodes();
  // The first residue with the replacement code is taken. It is sought after the parse, so when
  // both fail, the error about undefined residues is the one returned.
  auto found = std::ranges::find_if(candidates, [&](const auto& residue) { return hasResidueCode(*residue, replacement); });
  if (found == candidates.end())
    return unexpected(customErrorWithDomainCodeErrorMessage(std::string(tessivaneErrorDomain),
                                                            noReplacementResidueErrorCode,
                                                            std::string(noReplacementResidueMessage)));
  // Only the pointers in the parsed list are exchanged; the library's residues stay unchanged, and
  // each replaced position shares the same residue object.
  for (std::shared_ptr<Residue>& residue : parsed.residues)
    if (hasResidueCode(*residue, code)) residue = *found;
  return sequenceFromResidues(parsed.residues);
}

std::string sequenceAddingCode(std::string_view sequence, std::string_view code, PeptideTerminus terminus) {
  // An empty code must not reach writtenResidueCode, which could turn it into an empty pair of
  // parentheses.
  if (code.empty()) return std::string(sequence);
  const std::string token = writtenResidueCode(code);
  // The code is not checked against a library. If Abc is written in parentheses, adding it to
  // PEPTIDE gives (Abc)PEPTIDE at the N-terminus and PEPTIDE(Abc) at the C-terminus.
  return terminus == PeptideTerminus::n ? token + std::string(sequence) : std::string(sequence) + token;
}

std::string sequenceWithoutModifiedResidues(std::string_view sequence, const ResidueLibrarySnapshot& library) {
  // Modifications are recognised only in parentheses, so without one the table need not be built.
  if (sequence.find('(') == std::string_view::npos) return std::string(sequence);
  const auto modifications = modificationsByCode(library);
  std::vector<Replacement> replacements;
  std::size_t position = 0;
  while (true) {
    const std::size_t open = sequence.find('(', position);
    if (open == std::string_view::npos) break;
    const std::size_t close = sequence.find(')', open + 1);
    // An unclosed parenthesis ends the scan, and the text from there on stays as it is.
    if (close == std::string_view::npos) break;
    // In AC(Ox)K, open is 2 and close is 5: the code has 5 - 2 - 1 = 2 characters, and the span to
    // replace has 5 - 2 + 1 = 4.
    const std::string_view code = sequence.substr(open + 1, close - open - 1);
    // A modified residue gives way to the code of its base residue, and a terminal group, which
    // has none, disappears with its parentheses. Unknown codes stay in the text.
    if (auto modification = modifications.find(code); !code.empty() && modification != modifications.end())
      replacements.push_back({open, close - open + 1, baseCode(*modification->second)});
    position = close;
  }
  std::string result(sequence);
  // Going from back to front keeps the earlier offsets valid, as a replacement may change the
  // length. In (Ox)A(Ox) with base M the spans start at 0 and 5; the last gives (Ox)AM, then the
  // first MAM. Front to back, the second span would have moved to 2.
  for (auto replacement = replacements.rbegin(); replacement != replacements.rend(); ++replacement)
    result.replace(replacement->start, replacement->length, replacement->text);
  return result;
}

double monoisotopicPeptideMass(std::string_view sequence, const ResidueLibrarySnapshot& library) {
  return monoisotopicPeptideMass(library.residuesFromSequence(sequence).residues);
}

double monoisotopicPeptideMass(const Residues& residues) {
  double sum = 0.0;
  for (const std::shared_ptr<Residue>& residue : residues) sum += residue->monoisotopicMass();
  // One water is added for the two ends of the chain, but only to a positive sum, so an empty
  // sequence weighs 0.0 and not 18.01. A single residue of 57.02146 gives about 75.03203.
  return sum > 0.0 ? sum + peptideMonoisotopicWaterMass : sum;
}

}  // namespace tessivane
