// PeptideText - a peptide as one line of pasteboard text: its sequence, charge state, elution time
// and measured elution time, separated by tabs and ended by a carriage return. The times are
// written with "." and without grouping, so that the text reads back alike in every locale; the
// reader takes "." or "," as the decimal separator.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/Value.h"

namespace tessivane {

struct PeptideTextFields {
  std::optional<std::string> sequence;
  std::optional<std::int32_t> chargeState;
  std::optional<double> elutionTime;
  std::optional<double> elutionTimeMeasured;

  bool operator==(const PeptideTextFields&) const = default;
};

class PeptideText {
public:
  // The line of fields; an absent value (or a time that is not finite) leaves its field empty.
  static std::string line(const PeptideTextFields& fields);
  // The peptides of text, one per line (lines end at CR, LF or CRLF; empty lines are skipped):
  // fields split at tabs and trimmed of white space; the first is the sequence, the second the
  // charge state (0 for a field that is no integer), the third and fourth the times when not
  // empty (0 for a field that is no number); further fields are ignored. Text that is not ASCII
  // gives none.
  static std::optional<std::vector<PeptideTextFields>> peptidesOf(const Data& text);
};

}  // namespace tessivane
