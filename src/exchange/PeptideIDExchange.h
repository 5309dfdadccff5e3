// PeptideIDExchange - a peptide identification's ruvTxt lines: its own line, then one line per
// fragment ion of its ionData.
//
// The peptide identification's line names "ProteinID" as its container when it belongs to a protein
// identification, else "DatabaseSearchResult", and "peptideID" as the relationship. Each whole
// 16-byte record of ionData (m/z, then intensity, little-endian doubles) gives a line "ionData",
// "PeptideID", "" with the two numbers under the columns "m/z" and "intensity", in the shortest
// text that reads back as the same double with a point ("1.0", "1234.5678") or an exponent below
// 1e-4 ("1e-05"); a rest of fewer than 16 bytes is not written. The two ion columns are registered
// under "ionData" for every peptide identification, with or without ions, so the first one of a
// document places them right after its own columns.
//
// In ruvXML a peptide identification is its generic element; ionData travels as Base64 there.
// Read back by PeptideIDRuvTxtReader. Call on the thread of the object's context.
#pragma once

#include <string_view>

#include "exchange/ExchangeEntity.h"

namespace tessivane {

inline constexpr std::string_view peptideIDIonLineName = "ionData";
inline constexpr std::string_view peptideIDIonMzColumn = "m/z";
inline constexpr std::string_view peptideIDIonHeaderRow = "m/z\tintensity";

class PeptideID;

// ruvTxtRows of a peptide identification; its line names its own container, whatever the caller's.
void appendPeptideIDRuvTxtRows(ManagedObject& object, RuvTxtContainment containment, RuvTxtBlocks& blocks);

// Registers the ion columns and appends one ion line per whole record of the peptide's ionData,
// each naming ownEntityName as its container: what follows a peptide identification's own line.
void appendPeptideIonRuvTxtLines(const PeptideID& peptide, std::string_view ownEntityName, RuvTxtBlocks& blocks);

}  // namespace tessivane
