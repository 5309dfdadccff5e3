// MolecularReferenceRuvTxtReader - the ruvTxt reader of a molecular reference's line.
//
// The generic attribute cells are read as the generic reader reads them (159 for a header name that
// is no attribute of the reference, 160 for a value beyond the header). The two cells of its own:
//   - "residueBasedUpon": the residue of the application's residue library (its residues, not its
//     modified residues) whose code is the cell's text; an empty cell or a code the library does not
//     know leaves the reference based upon no residue;
//   - "color": four numbers (MolecularReferenceExchange.h); any other text leaves the colour as it
//     is.
// A line too short to reach a column leaves its value as it is (older files end a line without
// residue before "color"). Neither cell raises an error.
//
// The reference is linked into the top container (its group) by its Container and Relationship
// cells (no link when the Container cell or the stack is empty; 160 for a relationship the container
// lacks). It pushes and pops nothing: the group stays on top for the next reference.
#pragma once

#include "exchange/RuvTxtEntityReader.h"

namespace tessivane {

class MolecularReference;

class MolecularReferenceRuvTxtReader final : public RuvTxtEntityReader {
public:
  MolecularReferenceRuvTxtReader();

  [[nodiscard]] Expected<void> readRuvTxtObject(ManagedObject& object, RuvTxtImporterProtocol& importer) const override;

private:
  // Sets the residue and the colour from the line's cells under those columns of the header.
  static void readResidueAndColor(MolecularReference& reference, const RuvTxtCells& cells,
                                  const RuvTxtImporterProtocol& importer);
};

}  // namespace tessivane
