// PeptideIDExchange - a peptide identification's ruvTxt lines with its fragment ions.
#include "tessivane/exchange/PeptideIDExchange.h"

#include <bit>
#include <cmath>
#include <cstring>

#include "platform/text/NumberFormatting.h"
#include "stored/PeptideID.h"
#include "stored/identifications/FragmentIonData.h"
#include "tessivane/exchange/ExchangeNumbers.h"
#include "tessivane/exchange/RuvTxtBlocks.h"
#include "tessivane/exchange/RuvTxtRowProvider.h"

namespace tessivane {
namespace {

// Writes one stored object as ruvTxt lines: its object line, the header row for ion lines, then
// one line for each whole record of a PeptideID's ion data. The leading two doubles of a record
// become two cells parted by a tab. Their bytes are taken as they are stored, with no swapping, so
// the host must share their byte order.
static_assert(std::endian::native == std::endian::little, "ionData records are little-endian doubles");

constexpr std::string_view peptideIDContainerWithProtein = "ProteinID";
constexpr std::string_view peptideIDContainerWithoutProtein = "DatabaseSearchResult";

// Copies the bytes because a record may start at an address not aligned for a double; eight bytes
// must be readable.
double ionRecordNumber(const std::uint8_t* bytes) {
  double value = 0.0;
  std::memcpy(&value, bytes, sizeof value);
  return value;
}

}  // namespace

std::string ionNumberText(double value) {
  if (!std::isfinite(value)) return exchangeNumberText(value);
  return formatShortestWithPoint(value);
}

void appendPeptideIDRuvTxtRows(ManagedObject& object, RuvTxtContainment containment, RuvTxtBlocks& blocks) {
  auto* peptide = dynamic_cast<PeptideID*>(&object);
  const bool inProtein = peptide != nullptr && !peptide->proteinID().empty();
  const std::string_view relationship = containment.relationship.empty() ? "peptideID" : containment.relationship;
  appendRuvTxtObjectLine(object, nullptr,
                         {inProtein ? peptideIDContainerWithProtein : peptideIDContainerWithoutProtein, relationship},
                         blocks);
  blocks.mergeHeaderRow(peptideIDIonHeaderRow, peptideIDIonLineName);
  // The object line and the header are already in the blocks here, so an object without ions still
  // gets both.
  if (peptide == nullptr) return;
  const std::optional<Data> ionData = peptide->ionData();
  if (!ionData) return;
  const std::string_view ownEntityName = PeptideID::entityName;
  // Integer division leaves out a trailing partial record, so the loop cannot read past the data;
  // empty data gives no lines.
  const std::size_t records = ionData->size() / fragmentIonRecordSize;
  for (std::size_t index = 0; index < records; ++index) {
    const std::uint8_t* record = ionData->data() + index * fragmentIonRecordSize;
    std::string cells = ionNumberText(ionRecordNumber(record));
    cells += '\t';
    cells += ionNumberText(ionRecordNumber(record + sizeof(double)));
    blocks.appendLine(peptideIDIonLineName, ownEntityName, "", peptideIDIonLineName, peptideIDIonHeaderRow,
                      std::move(cells));
  }
}

}  // namespace tessivane
