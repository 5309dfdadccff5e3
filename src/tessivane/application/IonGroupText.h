// IonGroupText - an ion group as a tab-separated table of its ions and their quantities, the text
// the ion group export writes.
//
// The header names "Precursor m/z", "Retention Time", "Charge State" (only when an ion has a charge
// state other than 0) and one quantity column per ion volume group of the ion group that has a
// chromatogram, in the order of the group's ion volume groups. The ions follow, one a line,
// ascending by retention time. Every cell ends with "\t" and every line with "\n"; a charge state of
// 0 and a missing or non-numeric quantity (a volume whose value is no number) leave their cell empty.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/text/NumberFormatter.h"

namespace tessivane {

class Chromatogram;
class ChromatogramGroup;
class IonGroup;
class ProcessDelegateProtocol;

struct IonGroupTextIon {
  double mz = 0;
  double retentionTime = 0;
  std::int64_t chargeState = 0;
  std::vector<std::optional<double>> quantities{};  // one per quantity column
};

struct IonGroupTextTable {
  std::vector<std::string> quantityHeaders;
  std::vector<IonGroupTextIon> ions;  // in any order
};

struct IonGroupTextFormatters {
  NumberFormatter mz;
  NumberFormatter retentionTime;
  NumberFormatter quantity;
};

// The delegate's x formatter with at most 6 fraction digits for m/z, a second one with at most 4
// fraction digits rounding away from zero for times, and its y formatter for quantities; their
// grouping stays as the delegate sets it.
IonGroupTextFormatters ionGroupTextFormatters(const ProcessDelegateProtocol& delegate);

// The text of table; empty when it has no ions.
std::string ionGroupText(IonGroupTextTable table, const IonGroupTextFormatters& formatters);

// The table of group, read on the queue of its context: its ions with their normalised quantities
// in the chromatograms of its ion volume groups. A group whose chromatogram was deleted gives no
// column.
IonGroupTextTable ionGroupTextTable(const IonGroup& group);

// The chromatogram's name ("Quantity" without one), followed by " (normalized)" when the
// chromatogram has a normalisation: the one within group when given, else its own.
std::string ionGroupQuantityHeader(const Chromatogram& chromatogram, const ChromatogramGroup* group);

}  // namespace tessivane
