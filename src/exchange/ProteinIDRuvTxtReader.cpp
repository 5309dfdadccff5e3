// ProteinIDRuvTxtReader - a protein identification's line.
#include "exchange/ProteinIDRuvTxtReader.h"

#include "stored/ProteinID.h"
#include "exchange/PeptideIDRuvTxtReader.h"

namespace tessivane {

// Runs the generic read of a line and, once that has succeeded, passes the object's search result
// through the importer to the peptide identification reader.
ProteinIDRuvTxtReader::ProteinIDRuvTxtReader()
    : RuvTxtEntityReader(Options{.containment = Containment::linkedAndPushed, .popsWhenNextObjectIs = {"ProteinID"}}) {}

Expected<void> ProteinIDRuvTxtReader::readRuvTxtObject(ManagedObject& object, RuvTxtImporterProtocol& importer) const {
  if (Expected<void> read = RuvTxtEntityReader::readRuvTxtObject(object, importer); !read) return read;
  auto* protein = dynamic_cast<ProteinID*>(&object);
  // Asked for after the generic read has linked the object; an object of another class hands on
  // null.
  PeptideIDRuvTxtReader::handSearchResultToNextPeptide(protein != nullptr ? protein->databaseSearchResult() : nullptr,
                                                       importer);
  return {};
}

}  // namespace tessivane
