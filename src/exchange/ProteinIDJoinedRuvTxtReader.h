// ProteinIDJoinedRuvTxtReader - the ruvTxt reader of a joined protein identification's line: the
// generic reader, which links it into the top container (its search group) by the line's Container
// and Relationship cells and pushes it, so that the joined peptide identification lines below link
// to it. Before a next "ProteinIDJoined" line the stack is popped, so that one links to the search
// group again; a next "PeptideIDJoined" gets this one's search group. The inherited links to a
// search result and to plain peptide identifications are not read.
#pragma once

#include "exchange/RuvTxtEntityReader.h"

namespace tessivane {

class ProteinIDJoinedRuvTxtReader final : public RuvTxtEntityReader {
public:
  ProteinIDJoinedRuvTxtReader();

  [[nodiscard]] Expected<void> readRuvTxtObject(ManagedObject& object, RuvTxtImporterProtocol& importer) const override;
};

}  // namespace tessivane
