// TypedSequence - a peptide as the user types it into a sequence pane, read against the residue
// library: one-letter codes as they stand, longer codes in parentheses ("PEP(Mox)TIDE").
//
// Unlike the library's own reader, nothing typed is dropped: a code the library does not know (or
// a one-letter code put in parentheses) becomes a residue that has only that code and no mass, and
// its text is marked, so that the entry can show it in red and the stored text keeps it. Spaces,
// carriage returns and line feeds are removed first. Stateless; callable from any thread.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "numerics/chemistry/Residue.h"

namespace tessivane {

class ResidueLibrarySnapshot;

struct TypedSequence {
  // A piece of the cleaned text, marked when it names no residue of the library.
  struct Run {
    std::string text;
    bool unknown = false;
    friend bool operator==(const Run&, const Run&) = default;
  };

  Residues residues;
  // The cleaned text, in order; their concatenation is the text the entry shows.
  std::vector<Run> runs;

  std::string cleanedText() const;
  bool hasUnknownCodes() const;
};

// Reads text against library. An unclosed "(" takes the rest of the text as its code; "()" adds
// no residue. Bytes that are not well-formed UTF-8 are read one by one, each an unknown code.
TypedSequence parseTypedSequence(std::string_view text, const ResidueLibrarySnapshot& library);

}  // namespace tessivane
