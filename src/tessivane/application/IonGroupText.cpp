// IonGroupText - the table of an ion group and its text.
#include "tessivane/application/IonGroupText.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include <fmt/format.h>

#include "foundations/ProcessDelegateProtocol.h"
#include "stored/Chromatogram.h"
#include "stored/IonGroup.h"
#include "stored/IonVolumeGroup.h"
#include "stored/groups/IonVolume.h"
#include "stored/ions/ChromatographicIon.h"

namespace tessivane {
namespace {

// Turns an ion group into tab-separated text in two steps. ionGroupTextTable reads the stored
// objects into a plain table, and ionGroupText sorts that table and formats it with the given
// formatters. The steps share nothing but the table, so formatting touches no stored object.
// Quantities belong to their headers by position alone, which is why both steps keep a place for a
// missing quantity.
constexpr std::string_view cellEnd = "\t";
constexpr std::string_view lineEnd = "\n";

// One ion with a charge state is enough to give every row the column. The answer is worked out
// once and handed to the header and the rows alike; if they differed, the cells would shift
// against their headers.
bool hasChargeColumn(const std::vector<IonGroupTextIon>& ions) {
  return std::ranges::any_of(ions, [](const IonGroupTextIon& ion) { return ion.chargeState != 0; });
}

void appendCell(std::string& text, std::string_view cell) {
  text += cell;
  text += cellEnd;
}

void appendHeader(std::string& text, const IonGroupTextTable& table, bool chargeColumn) {
  appendCell(text, "Precursor m/z");
  appendCell(text, "Retention Time");
  if (chargeColumn) appendCell(text, "Charge State");
  for (const std::string& header : table.quantityHeaders) appendCell(text, header);
  text += lineEnd;
}

void appendIon(std::string& text, const IonGroupTextIon& ion, std::size_t quantityColumns, bool chargeColumn,
               const IonGroupTextFormatters& formatters) {
  appendCell(text, formatters.mz.stringFromNumber(ion.mz));
  appendCell(text, formatters.retentionTime.stringFromNumber(ion.retentionTime));
  if (chargeColumn) appendCell(text, ion.chargeState != 0 ? std::to_string(ion.chargeState) : std::string());
  // Counts the columns of the header and not the quantities of the ion, so every row gets the same
  // number of cells. With three headers and one quantity, the row has one number and two empty
  // cells; surplus quantities are left out.
  for (std::size_t column = 0; column < quantityColumns; ++column) {
    const std::optional<double> quantity = column < ion.quantities.size() ? ion.quantities[column] : std::nullopt;
    appendCell(text, quantity && std::isfinite(*quantity) ? formatters.quantity.stringFromNumber(*quantity) : "");
  }
  text += lineEnd;
}

// The volume's normalised value; none without a volume or when what was measured is no number (the
// normalised value would read 0 then, a quantity nobody measured).
std::optional<double> normalizedQuantity(const IonVolume* volume) {
  if (volume == nullptr || !volume->value() || !std::isfinite(*volume->value())) return std::nullopt;
  return volume->normalizedValue();
}

}  // namespace

IonGroupTextFormatters ionGroupTextFormatters(const ProcessDelegateProtocol& delegate) {
  IonGroupTextFormatters formatters{delegate.xValueFormatter(), delegate.xValueFormatter(), delegate.yValueFormatter()};
  formatters.mz.setMaximumFractionDigits(6);
  formatters.retentionTime.setMaximumFractionDigits(4);
  // A positive time with more than four fraction digits is raised, not rounded to the nearest:
  // 12.34511 becomes 12.3452.
  formatters.retentionTime.setRoundingMode(NumberRoundingMode::up);
  return formatters;
}

std::string ionGroupText(IonGroupTextTable table, const IonGroupTextFormatters& formatters) {
  if (table.ions.empty()) return {};
  // The table was taken by value, so the caller's order stays as it is. The sort is stable: ions
  // with the same retention time keep the order they came in.
  std::ranges::stable_sort(table.ions, {}, &IonGroupTextIon::retentionTime);
  const bool chargeColumn = hasChargeColumn(table.ions);
  std::string text;
  appendHeader(text, table, chargeColumn);
  for (const IonGroupTextIon& ion : table.ions)
    appendIon(text, ion, table.quantityHeaders.size(), chargeColumn, formatters);
  return text;
}

std::string ionGroupQuantityHeader(const Chromatogram& chromatogram, const ChromatogramGroup* group) {
  std::string header = chromatogram.chromatogramName().value_or(std::string());
  if (header.empty()) header = "Quantity";
  // With a group, only the normalisation within that group counts, even if the chromatogram also
  // has one of its own.
  const bool normalized = group != nullptr ? chromatogram.chromatogramNormalizationInGroup(group) != nullptr
                                           : chromatogram.chromatogramNormalization() != nullptr;
  if (normalized) header += " (normalized)";
  return header;
}

IonGroupTextTable ionGroupTextTable(const IonGroup& group) {
  IonGroupTextTable table;
  std::vector<Chromatogram*> chromatograms;
  for (IonVolumeGroup* volumes : group.ionVolumeGroups()) {
    Chromatogram* chromatogram = volumes != nullptr ? volumes->chromatogram() : nullptr;
    // Skips before either list grows, so chromatograms and quantityHeaders stay in step and index
    // n means the same column in both.
    if (chromatogram == nullptr || chromatogram->isDeleted()) continue;
    chromatograms.push_back(chromatogram);
    table.quantityHeaders.push_back(ionGroupQuantityHeader(*chromatogram, group.chromatogramGroup()));
  }
  for (const std::shared_ptr<ChromatographicIon>& ion : group.ionSet()) {
    if (ion == nullptr) continue;
    IonGroupTextIon row{.mz = ion->mz(), .retentionTime = ion->retentionTime(), .chargeState = ion->chargeState()};
    for (Chromatogram* chromatogram : chromatograms) {
      // An ion without a volume for this chromatogram still adds an entry, an empty one. Leaving
      // it out would move the later quantities one column to the left.
      row.quantities.push_back(normalizedQuantity(ion->ionVolumeFor(chromatogram).get()));
    }
    table.ions.push_back(std::move(row));
  }
  return table;
}

}  // namespace tessivane
