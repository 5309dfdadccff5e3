// MolecularMarkerExchange - molecular markers in the exchange formats. A marker travels only inside
// the document of its marker group: directly under the group when it belongs to no marker set, else
// under each set that holds it.
//
// ruvXML: the marker's generic element ("MolecularMarker"), its correlation times as the archive of
// an attribute; when it has a fragment group, the group's generic element ("MarkerFragmentGroup")
// is its last child. The marker's reader makes that group and links it to the marker.
//
// ruvTxt: the marker's line, "MolecularMarker", "MarkerSet" (or "MolecularMarkerGroup" for a
// marker in no set), "molecularMarkers" and its attribute cells; then the lines of its fragment
// group. Read back by MolecularMarkerRuvTxtReader.
//
// Neither the marker's correlation spectra, fragment spectrum, cached data nor quantities travel.
#pragma once

#include "exchange/ExchangeEntity.h"

namespace tessivane {

class ExchangeRegistry;
class RuvTxtReaderRegistry;

// Registers the marker's exchange and ruvTxt reader.
void registerMolecularMarkerExchange(ExchangeRegistry& exchange, RuvTxtReaderRegistry& readers);

// ruvTxtRows of a marker: its line, then those of its fragment group. The line's leading cells
// come from the marker's own links; containment is not used.
void appendMolecularMarkerRuvTxtRows(ManagedObject& object, RuvTxtContainment containment, RuvTxtBlocks& blocks);

}  // namespace tessivane
