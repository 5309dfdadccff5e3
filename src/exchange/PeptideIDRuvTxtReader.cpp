// PeptideIDRuvTxtReader - a peptide identification's line and its ion lines.
#include "exchange/PeptideIDRuvTxtReader.h"

#include <cstring>
#include <optional>

#include "platform/store/ManagedObject.h"
#include "stored/DatabaseSearchResult.h"
#include "stored/PeptideID.h"
#include "stored/ProteinID.h"
#include "stored/identifications/FragmentIonData.h"
#include "exchange/ExchangeNumbers.h"
#include "exchange/PeptideIDExchange.h"
#include "exchange/RuvTxtErrors.h"
#include "exchange/RuvTxtImporterError.h"

namespace tessivane {
namespace {

// Appends the 8 bytes in the machine's own order. The write position is taken before the resize,
// and data() is asked for after it because growing may move the buffer.
void appendIonRecordNumber(Data& data, double value) {
  const std::size_t offset = data.size();
  data.resize(offset + sizeof value);
  std::memcpy(data.data() + offset, &value, sizeof value);
}

}  // namespace

PeptideIDRuvTxtReader::PeptideIDRuvTxtReader() : PeptideIDRuvTxtReader(std::string(ProteinID::entityName)) {}

PeptideIDRuvTxtReader::PeptideIDRuvTxtReader(std::string proteinEntityName)
    : RuvTxtEntityReader(
          Options{.containment = Containment::linked, .popsWhenNextObjectIs = {std::move(proteinEntityName)}}) {}

Expected<void> PeptideIDRuvTxtReader::readRuvTxtObject(ManagedObject& object, RuvTxtImporterProtocol& importer) const {
  // Cleared first, so that the early returns below, at an error or at the end of the text, do not
  // leave the reader of an earlier line in place.
  importer.setNextReader(std::nullopt);
  Expected<const ManagedObjectModel*> model = readingModel(importer);
  if (!model) return unexpected(model.error());
  Expected<RuvTxtCells> cells = currentCells(importer);
  if (!cells) return unexpected(cells.error());
  if (cells->empty()) return {};
  // The first three cells are Object, Container and Relationship; values start at column 3.
  if (cells->size() < 3) return unexpected(RuvTxtImporterError::readerError(ruvtxt::tooFewColumnsError()));

  const EntityDescription& entity = object.entity();
  Expected<std::vector<AttributeText>> texts = attributeTexts(
      *cells, importer.headerComponents(), [&](std::string_view name) { return entity.attribute(name) != nullptr; },
      objectNameForMessages(object), options().skipsUnknownAttributes);
  if (!texts) return unexpected(texts.error());
  restoreAttributes(object, *texts);
  // Remembers where this line's values begin, because the header may hold an "m/z" column of
  // another entity further left. With "m/z" at columns 4 and 9 and the first value at column 6,
  // the search below finds 9. Without values it stays 0 and the search covers the whole header.
  std::size_t firstValueColumn = 0;
  for (std::size_t index = 3; index < cells->size(); ++index) {
    if (!(*cells)[index].empty()) {
      firstValueColumn = index;
      break;
    }
  }
  // Linked before moving on, while the top of the stack is still this line's container; handing on
  // to the next object may pop it.
  if (Expected<void> linked = linkToTopContainer(object, *cells, importer); !linked) return linked;

  RuvTxtCells next = moveToNextLine(importer);
  if (next.empty()) return {};
  if (next.size() < 3) return unexpected(RuvTxtImporterError::readerError(ruvtxt::tooFewColumnsError()));
  // After the ion lines, next is the first line that is not one of them, and the checks below
  // apply to that line.
  if (next[0] == peptideIDIonLineName) {
    // Without an "m/z" column the ion line is left to be refused as an object line.
    if (std::optional<std::size_t> mzColumn = importer.indexOfHeaderComponent(peptideIDIonMzColumn, firstValueColumn))
      next = readIonLines(object, importer, *mzColumn);
  }
  if (next.empty() || next[0].empty()) return {};
  // Makes the next object and its reader, which handOnToNextPeptide looks up in the importer, so
  // the two calls must keep this order.
  if (Expected<void> handed = handOnToNextObject(importer, **model, next[0]); !handed) return handed;
  handOnToNextPeptide(object, importer);
  return {};
}

void PeptideIDRuvTxtReader::handOnToNextPeptide(ManagedObject& object, const RuvTxtImporterProtocol& importer) const {
  auto* peptide = dynamic_cast<PeptideID*>(&object);
  handSearchResultToNextPeptide(peptide != nullptr ? peptide->databaseSearchResult() : nullptr, importer);
}

// Does nothing unless both the line's first cell and the type of the next object fit. A null
// result is set as well, which clears the next peptide's search result.
void PeptideIDRuvTxtReader::handSearchResultToNextPeptide(DatabaseSearchResult* result,
                                                          const RuvTxtImporterProtocol& importer) {
  const std::optional<RuvTxtCells>& cells = importer.lineComponents();
  if (!cells || cells->empty() || (*cells)[0] != PeptideID::entityName) return;
  const std::optional<RuvTxtObjectReader>& next = importer.nextReader();
  if (!next) return;
  if (auto* peptide = dynamic_cast<PeptideID*>(next->object)) peptide->setDatabaseSearchResult(result);
}

RuvTxtCells PeptideIDRuvTxtReader::readIonLines(ManagedObject& object, RuvTxtImporterProtocol& importer,
                                                std::size_t mzColumn) {
  Data ionData;
  RuvTxtCells cells = importer.lineComponents().value_or(RuvTxtCells{});
  // Past the last line moveToNextLine answers no cells, which ends the ion lines.
  for (; !cells.empty() && cells[0] == peptideIDIonLineName; cells = moveToNextLine(importer)) {
    // The intensity is taken from the cell after the m/z, so both must exist: with the m/z in
    // column 9 a line needs at least 11 cells. Skipping still moves to the next line through the
    // loop's step.
    if (mzColumn + 1 >= cells.size()) continue;
    const std::optional<double> mz = parseExchangeNumber(cells[mzColumn]);
    const std::optional<double> intensity = parseExchangeNumber(cells[mzColumn + 1]);
    // Both numbers are parsed before either is appended, so ionData never holds half a record.
    if (!mz || !intensity) continue;
    appendIonRecordNumber(ionData, *mz);
    appendIonRecordNumber(ionData, *intensity);
  }
  // Replaces ionData as a whole, even when every line was skipped. For an object of another type
  // the lines are still consumed, and their ions are dropped.
  if (auto* peptide = dynamic_cast<PeptideID*>(&object)) peptide->setIonData(std::move(ionData));
  return cells;
}

}  // namespace tessivane
