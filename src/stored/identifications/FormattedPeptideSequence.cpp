// FormattedPeptideSequence - a peptide sequence with unknown codes marked, and its masses.
#include "stored/identifications/FormattedPeptideSequence.h"

#include <string>

#include "foundations/CharacterStrings.h"
#include "numerics/chemistry/ResidueLibrarySnapshot.h"
#include "stored/identifications/PeptideMassConstants.h"

namespace tessivane {
namespace {

// Turns a sequence into attributed text and sums the masses of its residues in one pass. White
// space is removed first; then the formatter walks the text code by code, looks each one up in the
// residue library and either adds its masses or marks it. Text, sums and the marked flag gather in
// one result that is moved out at the end, so a formatter serves a single call.
constexpr double smallSystemFontSize = 11.0;

bool isSequenceWhiteSpace(char character) {
  return character == ' ' || character == '\t' || character == '\n' || character == '\r' || character == '\v' ||
         character == '\f';
}

class SequenceFormatter {
public:
  explicit SequenceFormatter(const ResidueLibrarySnapshot& library) : library_(library) {}

  FormattedPeptideSequence format(std::string_view text) {
    std::size_t at = 0;
    while (at < text.size()) {
      if (text[at] == '(') {
        at = formatLongCode(text, at);
      } else {
        // Steps by whole UTF-8 characters, so a character of several bytes is looked up and marked
        // as one code.
        const std::size_t length = utf8CharacterLength(text, at);
        const std::string_view code = text.substr(at, length);
        addCode(code, code);
        at += length;
      }
    }
    // A sequence in which no code is known keeps both masses at 0 instead of weighing as much as
    // water.
    if (result_.monoisotopicMass > 0.0) {
      result_.monoisotopicMass += peptideMonoisotopicWaterMass;
      result_.averageMass += peptideAverageWaterMass;
    }
    return std::move(result_);
  }

private:
  // The code from "(" to the next ")" or to the end; answers where the text goes on.
  std::size_t formatLongCode(std::string_view text, std::size_t open) {
    // Without a closing parenthesis find gives npos, which min cuts down to the end of the text.
    // In "A(ac)K", open is 1 and close is 4, so the code is "ac" and the text goes on at 5; in
    // "A(ac" close is 4, the end.
    const std::size_t close = std::min(text.find(')', open + 1), text.size());
    const std::string_view code = text.substr(open + 1, close - open - 1);
    result_.text.append("(", normal_);
    // The closing parenthesis is added for the lookup even when the text lacks it, while the
    // output shows only what was written.
    if (!code.empty()) addCode(code, "(" + std::string(code) + ")");
    if (close < text.size()) result_.text.append(")", normal_);
    return close < text.size() ? close + 1 : close;
  }

  void addCode(std::string_view code, std::string_view writtenCode) {
    // The two lookups take different spellings: the active codes are asked with parentheses for a
    // long code, the residue is fetched without them.
    const Residue* residue = library_.isActiveCode(writtenCode) ? library_.firstResidueWithCode(code) : nullptr;
    if (residue == nullptr) {
      result_.text.append(code, marked_);
      result_.hasMarkedCodes = true;
      return;
    }
    result_.text.append(code, normal_);
    result_.monoisotopicMass += residue->monoisotopicMass();
    result_.averageMass += residue->averageMass();
  }

  const ResidueLibrarySnapshot& library_;
  const TextAttributes normal_ = peptideSequenceAttributes();
  const TextAttributes marked_ = markedPeptideCodeAttributes();
  FormattedPeptideSequence result_;
};

}  // namespace

TextAttributes peptideSequenceAttributes() {
  TextAttributes attributes;
  attributes.fontSize = smallSystemFontSize;
  return attributes;
}

TextAttributes markedPeptideCodeAttributes() {
  TextAttributes attributes;
  attributes.color = markedPeptideCodeColor;
  return attributes;
}

FormattedPeptideSequence formattedPeptideSequence(std::string_view sequence, const ResidueLibrarySnapshot& library) {
  std::string text(sequence);
  // White space goes before the codes are read, so a long code broken across two lines is still
  // found as one. The local copy must outlive the formatting, which works on views into it.
  std::erase_if(text, isSequenceWhiteSpace);
  return SequenceFormatter(library).format(text);
}

}  // namespace tessivane
