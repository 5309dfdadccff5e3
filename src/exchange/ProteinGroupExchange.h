// ProteinGroupExchange - the user's protein groups in the exchange formats, with their proteins and
// each protein's peptides.
//
// ruvXML: the group's generic element with its proteins' elements in a last child "proteins" (none
// without proteins), each with its peptides' generic elements in a last child "peptides". Reading:
// a "Protein" element inside the group makes a protein of the group, a "Peptide" element inside a
// protein a peptide of the protein; every other element carries an attribute's text (so a "Protein"
// inside a protein is read as an attribute element). The end of the group's element lists the
// group in the library (objectStoreMember), whatever the document said.
//
// ruvTxt: the group's line, then per protein its line ("Protein", "ProteinGroup", "proteins") and
// its peptides' lines ("Peptide", "Protein", "peptides"). The proteins' columns follow the group's,
// the peptides' follow the proteins'. Read back by the generic root reader (the group), a protein
// reader that links the protein into the group, pushes it and pops it before the next "Protein",
// and the peptide reader (RuvTxtEntityReaders.h).
//
// The group is a document of its own (XMLExportable): named by name, of the kind "Protein Group".
#pragma once

namespace tessivane {

class ExchangeRegistry;
class RuvTxtReaderRegistry;

// Registers the exchange of groups and proteins and the protein's ruvTxt reader.
void registerProteinGroupExchange(ExchangeRegistry& exchange, RuvTxtReaderRegistry& readers);

}  // namespace tessivane
