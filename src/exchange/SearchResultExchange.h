// SearchResultExchange - database search results in the exchange formats, with their protein
// identifications and, inside each, its peptide identifications.
//
// ruvXML: the search result's generic element, its protein identifications' elements in a last
// child "proteinIDs" (none without protein identifications), each with its peptide identifications'
// elements in a last child "peptideIDs"; a peptide identification's fragment ions travel as the
// Base64 child "ionData". A peptide identification of two protein identifications is written under
// each. The search result's other relationships do not travel.
//
// Reading ruvXML: a "ProteinID" element inside the search result makes a protein identification of
// that result; a "PeptideID" element inside a protein identification makes a peptide identification
// of that protein identification and of its search result, so one shared by two protein
// identifications comes back as two.
//
// ruvTxt: the search result's line, then per protein identification its line ("ProteinID",
// "DatabaseSearchResult", "proteinID") and the lines of its peptide identifications
// (PeptideIDExchange.h). The protein identifications' columns follow the search result's, the
// peptide identifications' and the ion columns follow them. Read back by the generic root reader,
// ProteinIDRuvTxtReader and PeptideIDRuvTxtReader.
//
// The search result is a document of its own (XMLExportable): named by databaseSearchResultName, of
// the kind "Database Search Result".
#pragma once

namespace tessivane {

class ExchangeRegistry;
class RuvTxtReaderRegistry;

// Registers the exchange of the three entities and the readers of protein and peptide
// identifications (the search result's own reader is registerRuvTxtEntityReaders').
void registerSearchResultExchange(ExchangeRegistry& exchange, RuvTxtReaderRegistry& readers);

}  // namespace tessivane
