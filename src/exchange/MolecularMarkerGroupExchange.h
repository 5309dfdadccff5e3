// MolecularMarkerGroupExchange - molecular marker groups in the exchange formats: one document holds
// the group, its marker sets with the markers each holds, the markers in no set, and the fragment
// group of each marker. Reading makes every object anew; the links come from the document's
// structure alone, so a marker held by two sets comes back as two markers, one in each.
//
// ruvXML: the group's generic element ("MolecularMarkerGroup"), then "markerSets" with the sets'
// elements and "molecularMarkers" with the elements of the markers in no set (each wrapper only
// when it has members). The group's reader (MolecularMarkerGroupRuvXMLReader) makes the sets and
// those markers; the end of its element counts the members anew and lists the group in the library.
//
// ruvTxt: the group's line, each set's line followed by its markers' lines, then the lines of the
// markers in no set (Container cell "MolecularMarkerGroup"), each marker's line followed by its
// fragment group's lines. The group's reader passes over cells under header names that are no
// attribute of the group; the importer counts the members anew and lists the group in the library.
//
// Exported alone (XMLExportable): named by the group's name, of the kind "Molecular Marker Group".
#pragma once

#include <vector>

#include "exchange/ExchangeEntity.h"

namespace tessivane {

class ExchangeRegistry;
class MolecularMarker;
class RuvTxtReaderRegistry;

// Registers the group's exchange and ruvTxt reader, and those of its sets, markers and their
// fragment groups.
void registerMolecularMarkerGroupExchange(ExchangeRegistry& exchange, RuvTxtReaderRegistry& readers);

// ruvTxtRows of a marker group: its line, its sets' lines, then the lines of its markers in no set.
void appendMolecularMarkerGroupRuvTxtRows(ManagedObject& object, RuvTxtContainment containment, RuvTxtBlocks& blocks);

// The markers that belong to no marker set, in the order given.
std::vector<MolecularMarker*> markersWithoutMarkerSet(const std::vector<MolecularMarker*>& markers);

}  // namespace tessivane
