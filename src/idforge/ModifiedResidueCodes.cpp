// ModifiedResidueCodes - modification codes written into a peptide sequence.
#include "idforge/ModifiedResidueCodes.h"

#include <algorithm>
#include <vector>

#include "idforge/MascotTextValues.h"
#include "numerics/chemistry/ResidueLibrarySnapshot.h"
#include "platform/text/AsciiSearch.h"

namespace tessivane {
namespace {

// Writes modification codes into a sequence in two steps. First the modification text is cut into
// parts, each part is matched against the library's descriptor tables, and the edits are collected
// as replacements whose positions refer to the untouched sequence. Then these are sorted by
// falling position and applied to a copy. Residues are therefore searched for in the original
// letters, not among codes already written. When nothing matches, the sequence comes back as it
// was.
struct Replacement {
  std::size_t position = 0;
  std::size_t length = 0;  // of the text replaced; 0 for an insertion
  std::string text;
};

enum class DescriptorKind { modifiedResidue, nTerminal, cTerminal };

std::vector<std::string_view> modificationParts(std::string_view text) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  // Equality is allowed so that a text ending in a separator gives a last empty part, and an empty
  // text gives one empty part. Such parts do no harm: they contain no descriptor.
  while (start <= text.size()) {
    std::size_t end = text.find_first_of(";,", start);
    if (end == std::string_view::npos) end = text.size();
    parts.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return parts;
}

std::string_view trimmedText(std::string_view text) {
  constexpr std::string_view whiteSpace = " \t\r\n";
  std::size_t first = text.find_first_not_of(whiteSpace);
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(whiteSpace) - first + 1);
}

// A missing code still leaves a mark in the sequence, as "()".
std::string written(const std::optional<std::string>& code) { return "(" + code.value_or("") + ")"; }

// The replacements of one modification part with the residues of one descriptor.
void replacementsForPart(std::string_view sequence, std::int64_t count, DescriptorKind kind,
                         const ModifiedResidues& residues, std::vector<Replacement>& replacements) {
  if (residues.empty()) return;
  // Terminal groups ignore the count and use only the first residue. Length 0 makes the
  // replacement an insertion that takes no letter away.
  if (kind == DescriptorKind::nTerminal) {
    replacements.push_back({0, 0, written(residues.front()->code())});
    return;
  }
  if (kind == DescriptorKind::cTerminal) {
    replacements.push_back({sequence.size(), 0, written(residues.front()->code())});
    return;
  }
  // The count is shared by all residues of the descriptor and used up in their order. With
  // residues based upon S and then T, a count of 3 on "ASTS" takes both S, at 1 and 3, before the
  // T at 2. A count of 0 or less replaces nothing.
  std::int64_t left = count;
  for (const std::shared_ptr<ModifiedResidue>& residue : residues) {
    std::shared_ptr<Residue> base = residue->basedUpon();
    std::string baseCode = base ? base->code().value_or("") : "";
    // An empty code would be found at once at any position and use up the count without replacing
    // a letter.
    if (baseCode.empty()) continue;
    std::size_t from = 0;
    while (left > 0) {
      std::size_t found = sequence.find(baseCode, from);
      if (found == std::string_view::npos) break;
      replacements.push_back({found, baseCode.size(), written(residue->code())});
      from = found + baseCode.size();
      --left;
    }
    if (left <= 0) return;
  }
}

}  // namespace

std::string ModifiedResidueCodes::sequenceWithModifiedAACodes(std::string_view sequence,
                                                              std::string_view variableModification,
                                                              const ResidueLibrarySnapshot& library) {
  // The order of the tables is their precedence, as the search for a part stops at the first
  // descriptor found.
  const std::pair<DescriptorKind, ResidueLibrarySnapshot::DescriptorTable> tables[] = {
      {DescriptorKind::modifiedResidue, library.modifiedResiduesDescriptors()},
      {DescriptorKind::nTerminal, library.nTerminalDescriptors()},
      {DescriptorKind::cTerminal, library.cTerminalDescriptors()},
  };
  std::vector<Replacement> replacements;
  for (std::string_view part : modificationParts(variableModification)) {
    bool done = false;
    for (const auto& [kind, table] : tables) {
      for (const auto& [descriptor, residues] : table) {
        std::size_t at = findIgnoringAsciiCase(part, descriptor);
        if (descriptor.empty() || at == std::string_view::npos) continue;
        std::string_view before = trimmedText(part.substr(0, at));
        // In "2 Oxidation (M)" the descriptor is found at 2, and the text before it trims to "2".
        // With nothing before the descriptor one residue is meant.
        std::int64_t count = before.empty() ? 1 : mascotIntegerValue(before);
        replacementsForPart(sequence, count, kind, residues, replacements);
        // Set even when the sequence has no fitting residue, so the part is not tried against the
        // terminal tables afterwards.
        done = true;
        break;
      }
      if (done) break;
    }
  }
  if (replacements.empty()) return std::string(sequence);
  // From the end backwards, so that earlier positions stay valid; a residue replaced twice (by two
  // parts) keeps the first replacement.
  std::stable_sort(replacements.begin(), replacements.end(),
                   [](const Replacement& a, const Replacement& b) { return a.position > b.position; });
  std::string result(sequence);
  // One past the end, so the first replacement always fits. Afterwards limit is the start of the
  // leftmost residue already replaced.
  std::size_t limit = result.size() + 1;
  for (const Replacement& replacement : replacements) {
    // Skips a replacement that reaches into one already made. If two parts both name the M at 8,
    // the first sets limit to 8, and the second, with 8 + 1 > 8, is passed over. Insertions are
    // not tested and do not move the limit.
    if (replacement.length > 0 && replacement.position + replacement.length > limit) continue;
    result.replace(replacement.position, replacement.length, replacement.text);
    if (replacement.length > 0) limit = replacement.position;
  }
  return result;
}

}  // namespace tessivane
