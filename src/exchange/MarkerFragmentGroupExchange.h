// MarkerFragmentGroupExchange - marker fragment groups in the exchange formats, with their
// fragments; a group travels as a document of its own and inside the documents of molecular
// markers (and of precursor list groups).
//
// ruvXML: the group's generic element ("MarkerFragmentGroup"): its name and the archive of its
// fragments ("markerFragments", Base64) as child elements, objectStoreMember as XML attribute; read
// back by MarkerFragmentGroupRuvXMLReader.
//
// ruvTxt: the group's line, whose Container cell names what holds it ("MolecularMarker",
// "PrecursorListGroup" or empty) and whose Relationship cell is always "markerFragmentGroup"; then
// one line per fragment: "MarkerFragment", "MarkerFragmentGroup", "markerFragments" and the m/z
// under the column "mzValue" in the shortest number form. A fragment's id and correlation times do
// not travel. Read back by MarkerFragmentGroupRuvTxtReader.
//
// Exported alone (XMLExportable): named by the group's name, of the kind "Fragment Ion Group".
#pragma once

#include <string_view>

#include "exchange/ExchangeEntity.h"

namespace tessivane {

class ExchangeRegistry;
class RuvTxtReaderRegistry;

inline constexpr std::string_view markerFragmentRowName = "MarkerFragment";
inline constexpr std::string_view markerFragmentMzColumn = "mzValue";

// Registers the group's exchange and ruvTxt reader.
void registerMarkerFragmentGroupExchange(ExchangeRegistry& exchange, RuvTxtReaderRegistry& readers);

// ruvTxtRows of a marker fragment group: its line, then its fragments' lines in the order of its
// set. The line's leading cells come from the group's own links; containment is not used.
void appendMarkerFragmentGroupRuvTxtRows(ManagedObject& object, RuvTxtContainment containment, RuvTxtBlocks& blocks);

}  // namespace tessivane
