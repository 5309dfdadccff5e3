// PrecursorListExchange - precursor lists in the exchange formats, with their correlated precursor
// candidates. A list travels only inside the document of its precursor list group
// (PrecursorListGroupExchange.h).
//
// ruvXML: the list's generic element ("PrecursorList"): its retention time as XML attribute and the
// archive of its candidates ("correlatedPrecursors", Base64) as child element; read back by the
// generic reader, whose restore of the archive goes through the list's setter of its candidates
// (AttributeTextSetters.h), so that every candidate points at the new list whichever list the
// archive named, and nothing but candidates is decoded from it.
//
// ruvTxt: the list's line, Container "PrecursorListGroup" and Relationship "precursorLists"; then
// one line per candidate in the list's order: "CorrelatedPrecursor", "PrecursorList",
// "correlatedPrecursors" and the candidate's record (CorrelatedPrecursorRuvTxtRecord.h). Read back
// by PrecursorListRuvTxtReader.
#pragma once

#include "exchange/ExchangeEntity.h"

namespace tessivane {

class AttributeTextSetters;
class ExchangeRegistry;
class RuvTxtReaderRegistry;

// Registers the list's exchange, ruvTxt reader and setter of its candidates.
void registerPrecursorListExchange(ExchangeRegistry& exchange, RuvTxtReaderRegistry& readers,
                                   AttributeTextSetters& setters);

// ruvTxtRows of a precursor list: its line, then its candidates' lines. The fragments of the
// candidates are looked up in the list's context. containment is not used.
void appendPrecursorListRuvTxtRows(ManagedObject& object, RuvTxtContainment containment, RuvTxtBlocks& blocks);

}  // namespace tessivane
