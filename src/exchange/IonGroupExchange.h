// IonGroupExchange - ion groups and normalised ion groups in the exchange formats, with their ions.
//
// ruvXML: the group's generic element ("IonGroup" or "NormIonGroup"): ionGroupName and the archive
// of its ions ("ions", Base64) as child elements, its numbers as XML attributes; read back by
// IonGroupRuvXMLReader. The end of a normalised group's own element lists it in the library
// (objectStoreMember); a plain group's keeps what its element says.
//
// ruvTxt: the group's line (its attributes under its entity's columns), then one line per ion:
// "ChromatographicIon", "IonGroup", "ions" (a normalised ion: "ChromatographicNormIon",
// "NormIonGroup", "ions"), the ion's numbers under its own columns (chargeState, elutionTime,
// elutionTimeMeasured, mzMeasured, mzValue, [normQuantity]) in the shortest number form; the ion's
// id, group and peptide do not travel. Read back by IonGroupRuvTxtReader.
//
// Both are documents of their own (XMLExportable): named by ionGroupName, of the group's kind.
#pragma once

#include "exchange/ExchangeEntity.h"

namespace tessivane {

class ExchangeRegistry;
class RuvTxtReaderRegistry;

// Registers the two entities' exchange and ruvTxt readers.
void registerIonGroupExchange(ExchangeRegistry& exchange, RuvTxtReaderRegistry& readers);

// ruvTxtRows of an ion group: its line, then its ions' lines in the order of its ion set.
void appendIonGroupRuvTxtRows(ManagedObject& object, RuvTxtContainment containment, RuvTxtBlocks& blocks);

}  // namespace tessivane
