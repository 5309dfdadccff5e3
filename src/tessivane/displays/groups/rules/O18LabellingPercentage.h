// O18LabellingPercentage - the degree of C-terminal 18O labelling of a protein group as the user
// enters it: a percentage from 0 to 100 that is stored as a fraction (12.5 becomes 0.125). No entry
// keeps the degree as it is; a value outside that range is refused with a message and nothing is
// stored.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tessivane {

inline constexpr std::string_view o18LabellingToolTip =
    "Enter the percentage of C-terminal 18O isotope labelling of the peptides.";
inline constexpr std::string_view o18PercentageRefusal =
    "The degree of 18O labelling is a percentage from 0 to 100.";

// The percentage the dialog shows for a stored degree (none counts as 0).
double o18PercentageOfDegree(std::optional<double> degree);

struct O18DegreeEntry {
  // The degree to store; none when the entry is missing, refused or equals the shown percentage.
  std::optional<double> degree{};
  // Whether the store is saved: an entry was taken, also one that changes nothing.
  bool save = false;
  // Why the entry is refused; empty when it is taken or missing.
  std::string refusal{};
};

// What an entered percentage (none: nothing entered) does, given the percentage shown when the
// dialog opened.
O18DegreeEntry o18DegreeOfEntry(std::optional<double> entered, double shownPercentage);

}  // namespace tessivane
