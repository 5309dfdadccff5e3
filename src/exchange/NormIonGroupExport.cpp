/*
 * Turns a table of ions into tab-separated ASCII text and saves it. The formatters are prepared
 * first from the application's two value formatters, and the same set serves the four fixed
 * columns and the quantity column of each run. Saving rejects an empty table, then checks the run
 * names, builds the text, checks that as a whole and only then writes, so a refused text never
 * reaches the file. The quantities of an ion are matched to the headers by position alone.
 */
#include "exchange/NormIonGroupExport.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

#include "platform/io/AtomicFile.h"

namespace tessivane {
namespace {

void appendField(std::string& text, std::string_view field) {
  text += field;
  text += '\t';
}

// Answers a zero-based byte offset. The cast matters where char is signed: the bytes of a UTF-8
// sequence would be negative there and never compare above 0x7F.
std::optional<std::size_t> firstNonAscii(std::string_view text) {
  const auto found = std::ranges::find_if(text, [](char c) { return static_cast<unsigned char>(c) > 0x7F; });
  if (found == text.end()) return std::nullopt;
  return static_cast<std::size_t>(found - text.begin());
}

}  // namespace

NormIonExportFormatters normIonExportFormatters(NumberFormatter xValueFormatter, NumberFormatter yValueFormatter) {
  // Both x columns start as separate copies of one formatter, so the digit limits and the rounding
  // set below stay apart, and the quantity keeps the y formatter's settings unchanged.
  NormIonExportFormatters formatters{xValueFormatter, xValueFormatter, std::move(yValueFormatter)};
  formatters.mz.setMaximumFractionDigits(6);
  formatters.retentionTime.setMaximumFractionDigits(4);
  formatters.retentionTime.setRoundingMode(NumberRoundingMode::up);
  return formatters;
}

std::string normIonExportHeader(std::string_view chromatogramName) {
  return chromatogramName.empty() ? std::string("Quantity") : std::string(chromatogramName);
}

std::string normIonGroupExportText(NormIonExportTable table, const NormIonExportFormatters& formatters) {
  if (table.ions.empty()) return {};
  // The table is taken by value, so sorting leaves the caller's order alone. Ions with equal
  // retention times keep their order in the table.
  std::ranges::stable_sort(table.ions, {}, &NormIonExportIon::retentionTime);
  std::string text;
  for (const std::string_view header : {"Precursor m/z", "Retention Time", "Charge State", "Normalization Intensity"})
    appendField(text, header);
  for (const std::string& header : table.quantityHeaders) appendField(text, header);
  text += '\n';
  for (const NormIonExportIon& ion : table.ions) {
    appendField(text, formatters.mz.stringFromNumber(ion.mz));
    appendField(text, formatters.retentionTime.stringFromNumber(ion.retentionTime));
    appendField(text, fmt::format("{}", ion.chargeState));
    appendField(text, formatters.quantity.stringFromNumber(ion.normQuantity));
    // Runs over the headers, not over the ion's own quantities, to give each line the same number
    // of fields. With 3 headers and 1 quantity an ion gets 4 + 3 = 7 fields, the last two empty;
    // quantities beyond the headers are not written.
    for (std::size_t column = 0; column < table.quantityHeaders.size(); ++column) {
      const std::optional<double> quantity = column < ion.quantities.size() ? ion.quantities[column] : std::nullopt;
      appendField(text, quantity && std::isfinite(*quantity) ? formatters.quantity.stringFromNumber(*quantity) : "");
    }
    text += '\n';
  }
  return text;
}

Expected<bool> saveNormIonGroupExport(const NormIonExportTable& table, const NormIonExportFormatters& formatters,
                                      const std::filesystem::path& file) {
  if (table.ions.empty()) return false;
  // Checked ahead of the whole text so that the error can name the run. The reported byte counts
  // from 1.
  for (const std::string& header : table.quantityHeaders) {
    if (const std::optional<std::size_t> at = firstNonAscii(header))
      return unexpected(Error::invalidArgument(fmt::format(
          "The text cannot be written as ASCII: the run name \"{}\" holds a character outside ASCII at byte {}.", header,
          *at + 1)));
  }
  const std::string text = normIonGroupExportText(table, formatters);
  // Catches what the names cannot show, such as a non-ASCII separator or sign put in by a number
  // formatter.
  if (const std::optional<std::size_t> at = firstNonAscii(text))
    return unexpected(Error::invalidArgument(
        fmt::format("The text cannot be written as ASCII: it holds a character outside ASCII at byte {}.", *at + 1)));
  if (Expected<void> written = writeFileAtomically(file, text); !written) return unexpected(written.error());
  return true;
}

}  // namespace tessivane
