// MascotSearchResultReader - Mascot XML extracts read into a stored search result.
#include "idforge/MascotSearchResultReader.h"

#include <algorithm>

#include <fmt/format.h>

#include "foundations/protocols/ImportManager.h"
#include "foundations/protocols/ProgressDictionary.h"
#include "idforge/IdforgeErrors.h"
#include "idforge/LogCategory.h"
#include "idforge/MascotPeptideReader.h"
#include "idforge/MascotProteinReader.h"
#include "idforge/MascotTextValues.h"
#include "idforge/SearchResultXMLParser.h"
#include "platform/core/Log.h"
#include "platform/io/FileByteRange.h"
#include "platform/store/ManagedObjectContext.h"
#include "platform/xml/XMLAttributes.h"
#include "stored/DatabaseSearchResult.h"
#include "stored/PeptideID.h"
#include "stored/ProteinID.h"

namespace tessivane {
namespace {

// Drives the parse of one extract and shares out its content: it keeps the URI itself, creates a
// protein for each "protein" element and passes the parser to the protein reader, and sends each
// "query" with a known peptide to the peptide reader. The link between hits and queries is the map
// from query number to peptide, which lasts across parses, so hits should be read before the
// queries that refer to them. parser_ is set only while parse runs, and the element readers reach
// the parser through it.
constexpr std::string_view progressInfo = "%i identified peptides imported";
// The size of the pieces in which a range of a file is handed to the parser.
constexpr std::uint64_t rangePieceBytes = std::uint64_t{4} << 20;

}  // namespace

// The element readers are given a reference to this object while it is still being built, which
// works because their constructors only keep it.
MascotSearchResultReader::MascotSearchResultReader(DatabaseSearchResult& result, Settings settings)
    : result_(result),
      settings_(std::move(settings)),
      proteinReader_(std::make_unique<MascotProteinReader>(*this)),
      peptideReader_(std::make_unique<MascotPeptideReader>(*this)) {
  // Indexing what the result already holds lets a new reader match queries to peptides from
  // earlier reads. A peptide without a query number stays out of the map and is not matched.
  for (PeptideID* peptide : result_.peptideID())
    if (std::optional<std::int32_t> query = peptide->queryNumber()) indexPeptide(peptide, *query);
}

// Defined here, where the two element readers are complete types, as the unique_ptr members need
// that to delete them.
MascotSearchResultReader::~MascotSearchResultReader() = default;

Expected<void> MascotSearchResultReader::read(std::string_view document, ImportManager* importManager,
                                              const std::string& where) {
  return parse([document](XMLParser& parser) { return parser.parseBytes(document); }, importManager, where);
}

Expected<void> MascotSearchResultReader::readFileRange(const std::filesystem::path& file, std::uint64_t begin,
                                                       std::uint64_t end, std::string_view prefix,
                                                       std::string_view suffix, ImportManager* importManager,
                                                       const std::string& where) {
  // Capturing by reference is sound because parse calls the function before it returns. Prefix,
  // pieces and suffix reach the parser as one document, so a tag or character may be split between
  // two chunks.
  auto feed = [&](XMLParser& parser) -> Expected<void> {
    if (Expected<void> fed = parser.parseChunk(prefix); !fed) return fed;
    // A range of 10 MiB is fed as 4, 4 and 2 MiB. An empty range feeds just the prefix and the
    // suffix.
    for (std::uint64_t offset = begin; offset < end;) {
      std::size_t length = static_cast<std::size_t>(std::min<std::uint64_t>(end - offset, rangePieceBytes));
      Expected<std::string> piece = readFileByteRange(file, offset, length);
      if (!piece) return unexpected(piece.error());
      // An empty piece would leave the offset where it is and the loop would not end, so it is
      // reported as an error.
      if (piece->empty()) return unexpected(Error::io(fmt::format("{}: the file ends before byte {}", file.string(), end)));
      if (Expected<void> fed = parser.parseChunk(*piece); !fed) return fed;
      // Advances by the bytes received, not those asked for, so a short read goes on at the right
      // place.
      offset += piece->size();
    }
    if (Expected<void> fed = parser.parseChunk(suffix); !fed) return fed;
    return parser.finish();
  };
  return parse(feed, importManager, where);
}

Expected<void> MascotSearchResultReader::parse(const std::function<Expected<void>(XMLParser&)>& feed,
                                               ImportManager* importManager, const std::string& where) {
  SearchResultXMLParser parser(*this, std::nullopt, importManager, {.encoding = settings_.documentEncoding});
  parser_ = &parser;
  // An earlier parse may have stopped inside "URI", so its state is cleared before the first
  // event.
  collecting_ = false;
  text_.clear();
  Expected<void> parsed = feed(parser.parser());
  // A cancellation is returned like other errors but not logged, since it is no fault of the
  // document.
  if (!parsed && !parsed.error().is(Error::Code::cancelled)) {
    logWarning(idforgeLogCategory,
               fmt::format("XML parse error occurred: {}: {}", where, parsed.error().description()));
  }
  // The parser is local to this call, so the pointer must not outlast it. takeParserBack, abort
  // and currentParser may be used only while feed runs.
  parser_ = nullptr;
  return parsed;
}

// If query 7 is indexed for one peptide and then for a different one, its entry is erased and 7 is
// marked ambiguous. The mark is checked first, so a third peptide cannot bring the number back.
// Indexing the same peptide twice changes nothing.
void MascotSearchResultReader::indexPeptide(PeptideID* peptide, std::int32_t queryNumber) {
  if (ambiguousQueries_.contains(queryNumber)) return;
  auto [entry, inserted] = peptidesByQuery_.emplace(queryNumber, peptide);
  if (!inserted && entry->second != peptide) {
    peptidesByQuery_.erase(entry);
    ambiguousQueries_.insert(queryNumber);
  }
}

PeptideID* MascotSearchResultReader::peptideForQuery(std::int32_t queryNumber) const {
  auto found = peptidesByQuery_.find(queryNumber);
  return found == peptidesByQuery_.end() ? nullptr : found->second;
}

Expected<PeptideID*> MascotSearchResultReader::insertPeptide(std::int32_t queryNumber) {
  ManagedObjectContext* context = result_.managedObjectContext();
  Expected<PeptideID*> peptide = context->insertNewObject<PeptideID>(PeptideID::entityName);
  if (!peptide) return peptide;
  (*peptide)->setQueryNumber(queryNumber);
  // The peptide is indexed only after it has joined the result, so peptideForQuery does not find
  // one whose insertion failed.
  if (Expected<void> added = result_.mutablePeptideID().insert(*peptide); !added) return unexpected(added.error());
  indexPeptide(*peptide, queryNumber);
  return peptide;
}

// Proteins have no index: every "protein" element makes a new object, even if its accession has
// been seen before.
Expected<ProteinID*> MascotSearchResultReader::insertProtein() {
  ManagedObjectContext* context = result_.managedObjectContext();
  Expected<ProteinID*> protein = context->insertNewObject<ProteinID>(ProteinID::entityName);
  if (!protein) return protein;
  if (Expected<void> added = result_.mutableProteinID().insert(*protein); !added) return unexpected(added.error());
  return protein;
}

void MascotSearchResultReader::takeParserBack() { parser_->parser().setHandler(*this); }

void MascotSearchResultReader::abort(Error error) { parser_->parser().abortParsing(std::move(error)); }

void MascotSearchResultReader::startElement(XMLParser&, std::string_view name, const XMLAttributes& attributes) {
  if (!parser_->readsMascotXML()) return;
  if (name == "URI") {
    collecting_ = true;
    text_.clear();
  } else if (name == "protein") {
    Expected<ProteinID*> protein = insertProtein();
    if (!protein) return abort(protein.error());
    proteinReader_->begin(**protein, attributes);
    parser_->parser().setHandler(*proteinReader_);
  } else if (name == "query") {
    startQuery(attributes.find("number").value_or(""));
  }
}

void MascotSearchResultReader::startQuery(std::string_view number) {
  // Cancellation is asked before the lookup, so a long run of queries without a peptide can still
  // be stopped.
  if (settings_.isCancelled && settings_.isCancelled()) return parser_->parser().abortParsing();
  PeptideID* peptide = peptideForQuery(mascotIntegerValue(number));
  // This reader stays the handler, and the ion and title elements of the query match none of the
  // names in startElement, so they pass without effect.
  if (peptide == nullptr) return;
  // Progress advances only for queries that have a peptide, so the count shown is of peptides and
  // not of all queries in the file.
  if (ImportManager* manager = parser_->importManager())
    manager->updateProgressManager({{std::string(ProgressDictionary::info), progressInfo},
                                    {std::string(ProgressDictionary::incrementCounter1By), 1},
                                    {std::string(ProgressDictionary::incrementBy), 1}});
  peptideReader_->beginQuery(*peptide);
  parser_->parser().setHandler(*peptideReader_);
}

void MascotSearchResultReader::characters(XMLParser&, std::string_view text) {
  if (collecting_) appendMascotElementText(text_, text);
}

void MascotSearchResultReader::endElement(XMLParser&, std::string_view name) {
  if (!parser_->readsMascotXML() || name != "URI" || !collecting_) return;
  // Stored only at the end tag, when all pieces of the text have been appended.
  result_.setResultURLString(text_);
  text_.clear();
  collecting_ = false;
}

}  // namespace tessivane
