// ProteinIDJoinedRuvTxtReader - a joined protein identification's line.
#include "exchange/ProteinIDJoinedRuvTxtReader.h"

#include "stored/ProteinIDJoined.h"
#include "exchange/PeptideIDJoinedRuvTxtReader.h"

namespace tessivane {

// Runs the generic read of a line and, once that has succeeded, passes the object's
// databaseSearchJoin through the importer to the reader of joined peptide identifications.
ProteinIDJoinedRuvTxtReader::ProteinIDJoinedRuvTxtReader()
    : RuvTxtEntityReader(
          Options{.containment = Containment::linkedAndPushed, .popsWhenNextObjectIs = {"ProteinIDJoined"}}) {}

Expected<void> ProteinIDJoinedRuvTxtReader::readRuvTxtObject(ManagedObject& object,
                                                             RuvTxtImporterProtocol& importer) const {
  if (Expected<void> read = RuvTxtEntityReader::readRuvTxtObject(object, importer); !read) return read;
  auto* protein = dynamic_cast<ProteinIDJoined*>(&object);
  // The join is asked for after the generic read, which does the linking; an object of another
  // class hands on null.
  PeptideIDJoinedRuvTxtReader::handJoinToNextPeptide(protein != nullptr ? protein->databaseSearchJoin() : nullptr,
                                                     importer);
  return {};
}

}  // namespace tessivane
