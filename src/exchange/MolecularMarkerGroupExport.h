// MolecularMarkerGroupExport - a molecular marker group as text (up to three numbered tables) or as
// an XML document.
//
// The text: a table of marker sets, one of markers and one of marker fragments, each only when its
// objects exist, numbered from 1 in the order written. A table is its title ("Table <n>: Marker
// Sets", "... Molecular Markers", "... Marker Fragments"), "\n", 52 underscores, "\n\n", its header
// line, its rows, each ended by "\n", and "\n\n\n". Chromatograms are ordered by name (an unnamed
// one is headed "Chromatogram"), sets and markers by name, a marker's fragments by m/z. Numbers
// have no grouping, the given decimal separator and at most 0 (quantities), 4 (m/z) or 3 (times)
// fraction digits. A group with neither sets nor markers gives an empty file.
//
// The XML: the root "molecularMarkerGroup" declaring the program's namespace with the prefix "ruv",
// holding the group's own description, with the group's declarations as an internal document type.
//
// Files are written as UTF-8, atomically: a failed write answers the error and leaves an earlier
// file as it was. An empty path writes nothing. Call on the thread of the group's context.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "platform/core/Error.h"

namespace tessivane {

class MolecularMarkerGroup;

// The alert messages of failed writes.
inline constexpr std::string_view molecularMarkersNotSavedMessage = "Could not save the Molecular Markers.";
inline constexpr std::string_view molecularMarkerGroupXMLNotSavedMessage =
    "Could not save the Molecular Marker Group in xml format.";

std::string molecularMarkerGroupText(const MolecularMarkerGroup& group, std::string_view decimalSeparator);
[[nodiscard]] Expected<void> saveMolecularMarkerGroupAsText(const MolecularMarkerGroup& group,
                                                            const std::filesystem::path& file,
                                                            std::string_view decimalSeparator);
[[nodiscard]] Expected<void> saveMolecularMarkerGroupAsXML(MolecularMarkerGroup& group,
                                                           const std::filesystem::path& file,
                                                           std::string_view namespaceURI);

}  // namespace tessivane
