// PeptideIDJoinedRuvTxtReader - the ruvTxt reader of a joined peptide identification's line and its
// ion lines: the peptide identification's reader (PeptideIDRuvTxtReader.h), in a search group's
// document. The line is linked into its joined protein identification, the top of the container
// stack, and pushes nothing. Before a next "ProteinIDJoined" line the stack is popped, so that
// protein links to the search group again; a next "PeptideIDJoined" gets this one's search group.
#pragma once

#include "exchange/PeptideIDRuvTxtReader.h"

namespace tessivane {

class DatabaseSearchJoin;

class PeptideIDJoinedRuvTxtReader final : public PeptideIDRuvTxtReader {
public:
  PeptideIDJoinedRuvTxtReader();

  // When the importer's current line names a "PeptideIDJoined" and its next reader is a joined
  // peptide identification, sets that one's search group to join.
  static void handJoinToNextPeptide(DatabaseSearchJoin* join, const RuvTxtImporterProtocol& importer);

protected:
  void handOnToNextPeptide(ManagedObject& object, const RuvTxtImporterProtocol& importer) const override;
};

}  // namespace tessivane
