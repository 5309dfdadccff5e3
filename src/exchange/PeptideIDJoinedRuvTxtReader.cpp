// PeptideIDJoinedRuvTxtReader - a joined peptide identification's line and its ion lines.
#include "exchange/PeptideIDJoinedRuvTxtReader.h"

#include "stored/PeptideIDJoined.h"

namespace tessivane {

// The name given here is what makes the inherited reader pop the stack at the next joined protein;
// its default constructor would wait for a "ProteinID" line instead.
PeptideIDJoinedRuvTxtReader::PeptideIDJoinedRuvTxtReader() : PeptideIDRuvTxtReader("ProteinIDJoined") {}

// Works on the importer's state after the next object has been made: the current line must already
// be that object's line. A null join is passed on too and clears the search group of the next
// peptide.
void PeptideIDJoinedRuvTxtReader::handJoinToNextPeptide(DatabaseSearchJoin* join,
                                                        const RuvTxtImporterProtocol& importer) {
  const std::optional<RuvTxtCells>& cells = importer.lineComponents();
  if (!cells || cells->empty() || (*cells)[0] != "PeptideIDJoined") return;
  const std::optional<RuvTxtObjectReader>& next = importer.nextReader();
  if (!next) return;
  if (auto* peptide = dynamic_cast<PeptideIDJoined*>(next->object)) peptide->setDatabaseSearchJoin(join);
}

// Takes the place of the inherited step, so a search group is handed on and no search result.
void PeptideIDJoinedRuvTxtReader::handOnToNextPeptide(ManagedObject& object,
                                                      const RuvTxtImporterProtocol& importer) const {
  auto* peptide = dynamic_cast<PeptideIDJoined*>(&object);
  handJoinToNextPeptide(peptide != nullptr ? peptide->databaseSearchJoin() : nullptr, importer);
}

}  // namespace tessivane
