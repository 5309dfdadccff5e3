// MarkerSetExchange - marker sets in the exchange formats. A set travels only inside the document of
// its marker group, carrying every marker it holds, also those that other sets hold as well.
//
// ruvXML: the set's generic element ("MarkerSet") with, when it holds markers, a child
// "molecularMarkers" of their elements. The set's reader makes each marker, a member of the set and
// of the set's group.
//
// ruvTxt: the set's line, "MarkerSet", "MolecularMarkerGroup", "markerSets" and its attribute
// cells; then its markers' lines. The reader links the set into the group on top of the container
// stack and pushes it, so that the markers that follow join it; the line of a next set takes it off
// the stack (cells under header names that are no attribute of the set are passed over).
#pragma once

#include "exchange/ExchangeEntity.h"

namespace tessivane {

class ExchangeRegistry;
class RuvTxtReaderRegistry;

// Registers the set's exchange and ruvTxt reader.
void registerMarkerSetExchange(ExchangeRegistry& exchange, RuvTxtReaderRegistry& readers);

// ruvTxtRows of a marker set: its line, then its markers' lines in the order of its set. The line's
// leading cells are always those of a set in its group; containment is not used.
void appendMarkerSetRuvTxtRows(ManagedObject& object, RuvTxtContainment containment, RuvTxtBlocks& blocks);

}  // namespace tessivane
