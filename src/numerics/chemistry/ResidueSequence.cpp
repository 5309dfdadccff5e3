// ResidueSequence - reading and writing residue sequences.
#include "numerics/chemistry/ResidueSequence.h"

#include <algorithm>

#include <fmt/core.h>

#include "foundations/CharacterStrings.h"
#include "numerics/ErrorCodes.h"

namespace tessivane {
namespace {

// Turns a sequence string into residues and back. Parsing strips white space, then a scanner
// alternates between text outside parentheses, read as one code per character, and text inside
// them, read as a single code. A code must be among the known codes before the lookup is asked for
// its residue; a failure of either sets the error but does not stop the scan, so an answer can
// hold both residues and an error.
Error undefinedSymbolError() {
  return Error("Tessivane_Error", NumericsErrorCodes::code("residueSequence"),
               "Error when converting an amino acid sequence string into a series of residues. An undefined amino "
               "acid symbol was encountered.");
}

// Matches ASCII characters only, so erasing byte by byte cannot split a multi-byte UTF-8
// character.
bool isWhiteSpace(char character) {
  return character == ' ' || character == '\t' || character == '\n' || character == '\r' || character == '\v' ||
         character == '\f';
}

// Holds references to both arguments, which must outlive it, and scan moves the result out, so
// each object serves one scan.
class SequenceScanner {
public:
  SequenceScanner(const ActiveCodes& knownCodes, const ResidueForCode& residueForCode)
      : knownCodes_(knownCodes), residueForCode_(residueForCode) {}

  // In "PEP(Mox)TIDE", open is 3 and close is 7, so "PEP" and "Mox" are read and position becomes
  // 8; the next find reaches the end, "TIDE" is read and the loop stops. With no closing
  // parenthesis the rest of the text is the long code: "P(Mox" still reads "Mox".
  ParsedSequence scan(std::string_view text) {
    std::size_t position = 0;
    while (true) {
      const std::size_t open = std::min(text.find('(', position), text.size());
      readShortCodes(text.substr(position, open - position));
      if (open == text.size()) break;
      const std::size_t close = std::min(text.find(')', open + 1), text.size());
      readLongCode(text.substr(open + 1, close - open - 1));
      if (close == text.size()) break;
      position = close + 1;
    }
    return std::move(result_);
  }

private:
  void readShortCodes(std::string_view stretch) {
    for (std::size_t at = 0; at < stretch.size();) {
      // The length must be at least 1, or the loop would not advance.
      const std::size_t length = utf8CharacterLength(stretch, at);
      const std::string_view code = stretch.substr(at, length);
      appendResidue(code, std::ranges::find(knownCodes_.shortCodes, code) != knownCodes_.shortCodes.end());
      at += length;
    }
  }

  void readLongCode(std::string_view code) {
    if (code.empty()) return;
    // Known long codes carry their parentheses while the lookup takes the bare code, so both forms
    // are needed here.
    const std::string written = fmt::format("({})", code);
    appendResidue(code, std::ranges::find(knownCodes_.longCodes, written) != knownCodes_.longCodes.end());
  }

  void appendResidue(std::string_view code, bool known) {
    std::shared_ptr<Residue> residue = known ? residueForCode_(code) : nullptr;
    if (residue)
      result_.residues.push_back(std::move(residue));
    else
      result_.error = undefinedSymbolError();
  }

  const ActiveCodes& knownCodes_;
  const ResidueForCode& residueForCode_;
  ParsedSequence result_;
};

}  // namespace

// The lambda picks the ResidueForCode overload, so this is no recursion. Each known symbol costs a
// linear search of lookup.
ParsedSequence parseResidueSequence(std::string_view sequence, const ActiveCodes& knownCodes, const Residues& lookup) {
  return parseResidueSequence(sequence, knownCodes, [&lookup](std::string_view code) -> std::shared_ptr<Residue> {
    auto residue = std::ranges::find_if(lookup, [&](const std::shared_ptr<Residue>& candidate) {
      std::optional<std::string> candidateCode = candidate->code();
      return candidateCode && *candidateCode == code;
    });
    return residue != lookup.end() ? *residue : nullptr;
  });
}

ParsedSequence parseResidueSequence(std::string_view sequence, const ActiveCodes& knownCodes,
                                    const ResidueForCode& residueForCode) {
  // The scanner works on views into this copy, so it must live until scan returns. White space
  // goes inside parentheses too: "(M ox)" reads as "Mox".
  std::string text(sequence);
  std::erase_if(text, isWhiteSpace);
  return SequenceScanner(knownCodes, residueForCode).scan(text);
}

bool isShortCode(std::string_view code) { return characterCount(code) == 1; }

std::string sequenceFromResidues(const Residues& residues) {
  std::string sequence;
  for (const std::shared_ptr<Residue>& residue : residues) {
    const std::string code = residue->code().value_or(std::string());
    if (code.empty()) continue;
    sequence += isShortCode(code) ? code : fmt::format("({})", code);
  }
  return sequence;
}

}  // namespace tessivane
