// MolecularReferenceGroupExchange - molecular reference groups in the exchange formats, with their
// references (MolecularReferenceExchange.h).
//
// ruvXML: the group's generic element, then "molecularReferences" with its references' elements
// (none without references). Reading makes the references anew, each linked to the new group and
// based upon the residue its element gives (none when it gives none); the end of the group's own
// element lists the group in the library. The group's chromatograms and collection do not travel.
//
// ruvTxt: the group's line, then one line per reference. The group is read by the generic root
// reader, each reference by MolecularReferenceRuvTxtReader.
//
// Exported alone (XMLExportable): named by the group's name, of the kind "Molecular References".
#pragma once

namespace tessivane {

class ExchangeRegistry;
class RuvTxtReaderRegistry;

// Registers the exchange of groups and references and the references' ruvTxt reader (the group's
// own reader is registerRuvTxtEntityReaders').
void registerMolecularReferenceGroupExchange(ExchangeRegistry& exchange, RuvTxtReaderRegistry& readers);

}  // namespace tessivane
