// PeptideIDRuvTxtReader - the ruvTxt reader of a peptide identification's line and its ion lines.
//
// The line is read as the generic reader reads an object's line (codes 155, 159, 160) and linked
// into the top container (its protein identification) by its Container and Relationship cells; the
// reader pushes nothing, so the protein identification stays on top for the next peptide
// identification.
//
// Ion lines: the lines right after it whose Object cell is "ionData" hold one fragment ion each,
// the m/z under the header column "m/z" (the first at or after the line's first value, at or after
// column 0 when the line has no value) and the intensity in the column after it. A line with too
// few cells or a text that is not a whole number is skipped, and the ions around it keep their
// order. ionData becomes the ions read, in order, as 16-byte records (empty data when none was
// read). Without an "m/z" column the first ion line is taken as an object line: error 158 naming
// "ionData".
//
// Then, as the generic reader does: the read ends at the end of the text or at a line with an empty
// first cell; otherwise the object the line names is made, the container stack is popped first
// when it is a "ProteinID" (the protein identification is finished), and a next peptide
// identification gets this one's search result.
#pragma once

#include "exchange/RuvTxtEntityReader.h"

namespace tessivane {

class DatabaseSearchResult;

class PeptideIDRuvTxtReader : public RuvTxtEntityReader {
public:
  PeptideIDRuvTxtReader();

  [[nodiscard]] Expected<void> readRuvTxtObject(ManagedObject& object, RuvTxtImporterProtocol& importer) const override;

  // When the importer's current line names a "PeptideID" and its next reader is a peptide
  // identification, sets that one's search result to result.
  static void handSearchResultToNextPeptide(DatabaseSearchResult* result, const RuvTxtImporterProtocol& importer);

protected:
  // For the readers of sub-entities: the stack is popped when the next line is a proteinEntityName.
  explicit PeptideIDRuvTxtReader(std::string proteinEntityName);

  // The next line's object has been made (the importer's next reader): hands it what consecutive
  // peptide identifications share. By default the search result.
  virtual void handOnToNextPeptide(ManagedObject& object, const RuvTxtImporterProtocol& importer) const;

private:
  // Reads the ion lines from the importer's current line (the first of them) on into object's
  // ionData and answers the line after them (no cells at the end of the text).
  static RuvTxtCells readIonLines(ManagedObject& object, RuvTxtImporterProtocol& importer, std::size_t mzColumn);
};

}  // namespace tessivane
