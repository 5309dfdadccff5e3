// PeptideIDExchange - a peptide identification's ruvTxt lines with its fragment ions.
#include "exchange/PeptideIDExchange.h"

#include <bit>
#include <cmath>
#include <cstring>
#include <string>

#include "platform/text/NumberFormatting.h"
#include "stored/PeptideID.h"
#include "stored/identifications/FragmentIonData.h"
#include "exchange/ExchangeNumbers.h"
#include "exchange/RuvTxtBlocks.h"
#include "exchange/RuvTxtRowProvider.h"

namespace tessivane {
namespace {

// The record bytes are copied straight into a double below, so the machine's byte order has to be
// that of the records.
static_assert(std::endian::native == std::endian::little, "ionData records are little-endian doubles");

constexpr std::string_view peptideIDContainerWithProtein = "ProteinID";
constexpr std::string_view peptideIDContainerWithoutProtein = "DatabaseSearchResult";
constexpr std::string_view peptideIDRelationship = "peptideID";

// Copies the bytes because a record inside a byte buffer need not be aligned for a double. The
// caller must make sure that 8 bytes can be read.
double ionRecordNumber(const std::uint8_t* bytes) {
  double value = 0.0;
  std::memcpy(&value, bytes, sizeof value);
  return value;
}

// The shortest round-trip text with a point ("1.0", "1e-05"); "inf", "-inf" and "nan" for the
// values that are no finite number.
std::string ionNumberText(double value) {
  if (!std::isfinite(value)) return exchangeNumberText(value);
  return formatShortestWithPoint(value);
}

}  // namespace

void appendPeptideIDRuvTxtRows(ManagedObject& object, RuvTxtContainment, RuvTxtBlocks& blocks) {
  auto* peptide = dynamic_cast<PeptideID*>(&object);
  // An object that is no PeptideID counts as outside a protein and names the search result as its
  // container.
  const bool inProtein = peptide != nullptr && !peptide->proteinID().empty();
  appendRuvTxtObjectLine(
      object, nullptr,
      {inProtein ? peptideIDContainerWithProtein : peptideIDContainerWithoutProtein, peptideIDRelationship}, blocks);
  // The object's own line comes first, then the ion columns. They are registered even for an
  // object that is no PeptideID, which has no ion lines to follow.
  if (peptide != nullptr) appendPeptideIonRuvTxtLines(*peptide, PeptideID::entityName, blocks);
  else blocks.mergeHeaderRow(peptideIDIonHeaderRow, peptideIDIonLineName);
}

void appendPeptideIonRuvTxtLines(const PeptideID& peptide, std::string_view ownEntityName, RuvTxtBlocks& blocks) {
  // Stands before the early return because the columns are due even when there is no ionData.
  blocks.mergeHeaderRow(peptideIDIonHeaderRow, peptideIDIonLineName);
  const std::optional<Data> ionData = peptide.ionData();
  if (!ionData) return;
  // The integer division drops an incomplete record at the end: 40 bytes give 2 records of 16, and
  // the last 8 bytes are never read. Record 1 then starts at byte 16, with its intensity at byte
  // 24.
  const std::size_t records = ionData->size() / fragmentIonRecordSize;
  for (std::size_t index = 0; index < records; ++index) {
    const std::uint8_t* record = ionData->data() + index * fragmentIonRecordSize;
    std::string cells = ionNumberText(ionRecordNumber(record));
    cells += '\t';
    cells += ionNumberText(ionRecordNumber(record + sizeof(double)));
    // The two numbers are passed as one text whose tab matches the one in the header row, so the
    // order m/z, then intensity must be the same in both.
    blocks.appendLine(peptideIDIonLineName, ownEntityName, "", peptideIDIonLineName, peptideIDIonHeaderRow,
                      std::move(cells));
  }
}

}  // namespace tessivane
