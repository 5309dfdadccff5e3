// ProteinIDRuvTxtReader - the ruvTxt reader of a protein identification's line: the generic reader,
// which links the protein identification into the top container (its search result) by the line's
// Container and Relationship cells and pushes it, so that the peptide identification lines below
// link to it. Before a next "ProteinID" line the stack is popped, so that protein identification
// links to the search result again; a next "PeptideID" gets this one's search result.
#pragma once

#include "exchange/RuvTxtEntityReader.h"

namespace tessivane {

class ProteinIDRuvTxtReader final : public RuvTxtEntityReader {
public:
  ProteinIDRuvTxtReader();

  [[nodiscard]] Expected<void> readRuvTxtObject(ManagedObject& object, RuvTxtImporterProtocol& importer) const override;
};

}  // namespace tessivane
