// DatabaseSearchJoinExchange - search groups (database search joins) in the exchange formats, with
// their joined protein identifications and, inside each, its joined peptide identifications.
//
// ruvXML: the group's generic element, then "databaseSearchResults" with the complete elements of
// the joined search results (SearchResultExchange.h), then "proteinIDsJoined" with the joined
// protein identifications' elements, each with its joined peptide identifications' generic elements
// in a last child "peptideIDsJoined" (a wrapper only when it has members). Reading makes the search
// results anew, joined to the new group, even when the store holds them already; a joined peptide
// identification belongs to its joined protein identification and to that one's group. The end of
// the group's own element lists the group in the library.
//
// ruvTxt: the group's line ends with the cell "Database Search Results", the names of its search
// results joined by ";" (an unnamed result counts as an empty name; a name that holds ";" is written
// as it stands and is read back as several names); the column is in every group's header. Then per
// joined protein identification its line ("ProteinIDJoined", "DatabaseSearchJoin",
// "proteinIDsJoined") and the lines of its joined peptide identifications ("PeptideIDJoined",
// "ProteinIDJoined", "peptideIDsJoined"), each followed by its ion lines (PeptideIDExchange.h).
// Reading links the group to the stored search results of those names (RuvTxtEntityReaders.h), and
// reads the joined identifications with ProteinIDJoinedRuvTxtReader and PeptideIDJoinedRuvTxtReader.
//
// The inherited links of joined identifications to a search result and to plain peptide
// identifications travel in neither format. Exported alone (XMLExportable): named by the group's
// name, of the kind "Database Search Group".
#pragma once

namespace tessivane {

class ExchangeRegistry;
class RuvTxtReaderRegistry;

// Registers the exchange of the three entities and the readers of the joined identifications (the
// group's own reader is registerRuvTxtEntityReaders').
void registerDatabaseSearchJoinExchange(ExchangeRegistry& exchange, RuvTxtReaderRegistry& readers);

}  // namespace tessivane
