// MascotSearchResultReader - reads extracts of a Mascot XML file into a stored search result: the
// header (its URI), the hits (proteins and their peptides) and slices of the queries (the fragment
// ions of the peptides found in the hits).
//
// The reader is the parser's handler at the document level and hands the parser to a protein or a
// peptide reader for the content of their elements, which hand it back at the element's end. A
// peptide is known by its query number within the result: its first occurrence in the hits gives
// its values; later ones only add it to their protein. A query is read into the one peptide of its
// number (found through a map, not a scan); a query whose number has none, or several, is passed
// over. Reads only what the parser's identifier says is Mascot XML.
//
// Used on the queue of the result's context, which the objects it makes belong to. Parse errors are
// logged (with the handler and the position) and end the parse; what was read stays.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

#include "platform/core/Error.h"
#include "platform/xml/XMLParserHandler.h"

namespace tessivane {

class DatabaseSearchResult;
class ImportManager;
class MascotPeptideReader;
class MascotProteinReader;
class PeptideID;
class ProteinID;
class ResidueLibrarySnapshot;
class SearchResultXMLParser;

class MascotSearchResultReader final : public XMLParserHandler {
public:
  struct Settings {
    // Writes the codes of variable modifications into the sequences (the user default
    // "modifiedAAInSequencesWhileImporting") with this library; none leaves the sequences as read.
    std::shared_ptr<const ResidueLibrarySnapshot> modificationCodes{};
    // Asked at every query: true ends the parse (cancelled).
    std::function<bool()> isCancelled{};
    // The encoding the file's XML declaration names (the extracts are read without it); none for
    // UTF-8.
    std::optional<std::string> documentEncoding{};
  };

  // The peptides the result already has are known by their query numbers. Requires: the result's
  // context's queue, for the reader's whole life.
  MascotSearchResultReader(DatabaseSearchResult& result, Settings settings);
  ~MascotSearchResultReader() override;

  // Parses one extract (a whole XML document: the header, "<hits>" to "</hits>", or a slice of
  // queries wrapped in "<queries>"). The result is the parse's: an error for a parse error (logged
  // as well), a cancelled error when the parse was cancelled; the objects read stay either way.
  [[nodiscard]] Expected<void> read(std::string_view document, ImportManager* importManager,
                                    const std::string& where);
  // The same for the document of prefix, the bytes [begin, end) of file and suffix, read in pieces
  // so that a large range is never held whole.
  [[nodiscard]] Expected<void> readFileRange(const std::filesystem::path& file, std::uint64_t begin,
                                             std::uint64_t end, std::string_view prefix, std::string_view suffix,
                                             ImportManager* importManager, const std::string& where);

  void startElement(XMLParser& parser, std::string_view name, const XMLAttributes& attributes) override;
  void characters(XMLParser& parser, std::string_view text) override;
  void endElement(XMLParser& parser, std::string_view name) override;

  // For the element readers.
  DatabaseSearchResult& result() { return result_; }
  const Settings& settings() const { return settings_; }
  SearchResultXMLParser& currentParser() { return *parser_; }
  // The one peptide of a query number; null for none or several.
  PeptideID* peptideForQuery(std::int32_t queryNumber) const;
  // A new peptide of the result, known by its query number from now on; errors end the parse.
  [[nodiscard]] Expected<PeptideID*> insertPeptide(std::int32_t queryNumber);
  MascotPeptideReader& peptideReader() { return *peptideReader_; }
  // Hands the parser back to this reader (at the end of a protein or query).
  void takeParserBack();
  void abort(Error error);

private:
  [[nodiscard]] Expected<void> parse(const std::function<Expected<void>(XMLParser&)>& feed,
                                     ImportManager* importManager, const std::string& where);
  void indexPeptide(PeptideID* peptide, std::int32_t queryNumber);
  [[nodiscard]] Expected<ProteinID*> insertProtein();
  void startQuery(std::string_view number);

  DatabaseSearchResult& result_;
  Settings settings_;
  std::unique_ptr<MascotProteinReader> proteinReader_;
  std::unique_ptr<MascotPeptideReader> peptideReader_;
  std::unordered_map<std::int32_t, PeptideID*> peptidesByQuery_;
  std::unordered_set<std::int32_t> ambiguousQueries_;
  SearchResultXMLParser* parser_ = nullptr;
  bool collecting_ = false;
  std::string text_;
};

}  // namespace tessivane
