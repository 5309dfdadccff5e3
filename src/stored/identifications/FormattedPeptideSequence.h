// FormattedPeptideSequence - a peptide sequence set as text in which the codes the residue library
// does not know are marked, with the masses of the codes it knows.
//
// A pure function of its arguments; callable from any thread.
#pragma once

#include <string_view>

#include "platform/text/AttributedText.h"

namespace tessivane {

class ResidueLibrarySnapshot;

struct FormattedPeptideSequence {
  AttributedText text;
  double monoisotopicMass = 0.0;
  double averageMass = 0.0;
  bool hasMarkedCodes = false;
};

// The look of a sequence: the system font at the small size in the text colour. A marked code has
// the red colour as its only attribute.
TextAttributes peptideSequenceAttributes();
TextAttributes markedPeptideCodeAttributes();
inline constexpr TextColor markedPeptideCodeColor{1.0, 0.0, 0.0, 1.0};

// sequence without white space, each code checked against the library's active codes: a character
// outside parentheses is a code; "(" opens a code that runs to the next ")" or to the end ("()" is
// nothing). An unknown code is marked (between its parentheses for a long one) and weighs nothing;
// a known one adds the masses of the first residue with its code. Water is added to both sums when
// the monoisotopic sum is above 0.
FormattedPeptideSequence formattedPeptideSequence(std::string_view sequence, const ResidueLibrarySnapshot& library);

}  // namespace tessivane
