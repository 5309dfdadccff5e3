// MZIdentSearchResultReader - an mzIdentML file read into a stored search result.
#include "idforge/MZIdentSearchResultReader.h"

#include "idforge/MZIdentCvTerm.h"
#include "idforge/MZIdentDocumentVersion.h"
#include "idforge/MZIdentPeptideReader.h"
#include "idforge/MZIdentProteinReader.h"
#include "idforge/MZIdentResolution.h"
#include "idforge/MZIdentValues.h"
#include "idforge/SearchResultXMLParser.h"
#include "platform/store/ManagedObjectContext.h"
#include "platform/xml/XMLAttributes.h"
#include "stored/DatabaseSearchResult.h"
#include "stored/PeptideID.h"
#include "stored/ProteinID.h"

namespace tessivane {
namespace {

// Drives the reading of a whole document and stores proteins, peptides and search details in the
// result. It handles the parser's events itself and lends the parser to a sub-reader for the
// content of a protein, a peptide or a top-ranked spectrum item. Objects and references are noted
// in a shared state under their ids. The ends of the enclosing lists trigger the resolution: first
// the sequence collection, then the analysis data, and at the end of the root the thresholds and
// the save. Failures end the parsing through the parser's abort.
constexpr std::string_view peptideEntityName = "PeptideID";
constexpr std::string_view proteinEntityName = "ProteinID";

// An xsd:boolean that says false ("false" or "0", blanks around it allowed).
bool saysFalse(std::string_view text) {
  // Text of blanks alone does not say false, so an evidence with such an isDecoy is refused like a
  // decoy.
  std::size_t first = text.find_first_not_of(" \t\r\n");
  if (first == std::string_view::npos) return false;
  text = text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
  return text == "false" || text == "0";
}

}  // namespace

// The sub-readers take their library from settings_, since the parameter has been moved from by
// then. The protein reader gets the library in any case, for masses; the peptide reader gets it
// only when sequences are to carry modification codes.
MZIdentSearchResultReader::MZIdentSearchResultReader(DatabaseSearchResult& result, Settings settings)
    : result_(result),
      settings_(std::move(settings)),
      proteinReader_(std::make_unique<MZIdentProteinReader>(*this, settings_.residueLibrary)),
      peptideReader_(std::make_unique<MZIdentPeptideReader>(
          *this, settings_.modifiedAAInSequences ? settings_.residueLibrary : nullptr)) {}

MZIdentSearchResultReader::~MZIdentSearchResultReader() = default;

Expected<void> MZIdentSearchResultReader::read(std::string_view document) {
  return parse([document](XMLParser& parser) { return parser.parseBytes(document); });
}

Expected<void> MZIdentSearchResultReader::read(std::istream& stream) {
  return parse([&stream](XMLParser& parser) { return parser.parseStream(stream); });
}

// Both forms of read come through here and differ only in how they feed the parser, which lives
// just for this call.
Expected<void> MZIdentSearchResultReader::parse(const std::function<Expected<void>(XMLParser&)>& feed) {
  SearchResultXMLParser parser(*this, std::string(SearchResultXMLParser::mzIdentXMLIdentifier));
  return feed(parser.parser());
}

void MZIdentSearchResultReader::startElement(XMLParser& parser, std::string_view name, const XMLAttributes& attributes) {
  // Cancellation is asked about at the elements that reach this handler, not at those inside an
  // element lent to a sub-reader.
  if (settings_.isCancelled && settings_.isCancelled()) return parser.abortParsing();
  if (parser.depth() == 1) return checkRootElement(parser, name, attributes);
  // Without a context no object can be inserted, so the elements below the root are passed over;
  // the functions called from here rely on this check and use the context unguarded.
  if (result_.managedObjectContext() == nullptr) return;
  if (name == "AnalysisSoftware") readAnalysisSoftware(attributes);
  else if (name == "DBSequence") startProtein(parser, attributes);
  else if (name == "Peptide") startPeptide(parser, attributes);
  else if (name == "PeptideEvidence") readPeptideEvidence(attributes);
  else if (name == "SpectrumIdentificationItem") startSpectrumIdentificationItem(parser, attributes);
  else if (name == "cvParam") readCvParam(attributes);
  else if (name == "Measure") currentMeasure_ = std::string(attributes.find("id").value_or(""));
}

void MZIdentSearchResultReader::checkRootElement(XMLParser& parser, std::string_view name,
                                                 const XMLAttributes& attributes) {
  // The reason is kept in the member as well as sent along with the abort.
  refusal_ = MZIdentDocumentVersion::refusal(name, attributes.find("version"), attributes.find("xmlns"));
  if (refusal_) parser.abortParsing(Error::unsupported(*refusal_));
}

void MZIdentSearchResultReader::readAnalysisSoftware(const XMLAttributes& attributes) {
  std::optional<std::string_view> name = attributes.find("name");
  std::optional<std::string_view> version = attributes.find("version");
  // An element without a name clears the search engine. With several AnalysisSoftware elements the
  // last one decides; the name "Engine" with version "3.1" gives "Engine version 3.1".
  if (!name) return result_.setTypeOfSearchEngine(std::nullopt);
  std::string engine(*name);
  if (version) engine += " version " + std::string(*version);
  result_.setTypeOfSearchEngine(std::move(engine));
}

void MZIdentSearchResultReader::startProtein(XMLParser& parser, const XMLAttributes& attributes) {
  Expected<ProteinID*> protein = result_.managedObjectContext()->insertNewObject<ProteinID>(ProteinID::entityName);
  if (!protein) return parser.abortParsing(protein.error());
  if (Expected<void> added = result_.mutableProteinID().insert(*protein); !added) return parser.abortParsing(added.error());
  if (std::optional<std::string_view> accession = attributes.find("accession"))
    (*protein)->setProteinAccession(std::string(*accession));
  // A missing id is kept as an empty key, which the resolution never matches to a reference.
  state_.proteins.push_back({std::string(attributes.find("id").value_or("")), *protein});
  // The sub-reader must know its protein before it gets the parser, as it writes through that
  // pointer without a check.
  proteinReader_->begin(**protein);
  parser.setHandler(*proteinReader_);
}

void MZIdentSearchResultReader::startPeptide(XMLParser& parser, const XMLAttributes& attributes) {
  Expected<PeptideID*> peptide = result_.managedObjectContext()->insertNewObject<PeptideID>(PeptideID::entityName);
  if (!peptide) return parser.abortParsing(peptide.error());
  if (Expected<void> added = result_.mutablePeptideID().insert(*peptide); !added) return parser.abortParsing(added.error());
  // The number is stored with the entry because later deletions shift positions in the list, while
  // the thresholds still need the order of making.
  state_.peptides.push_back({std::string(attributes.find("id").value_or("")), *peptide, peptidesMade_++});
  peptideReader_->begin(**peptide);
  parser.setHandler(*peptideReader_);
}

void MZIdentSearchResultReader::readPeptideEvidence(const XMLAttributes& attributes) {
  // An absent isDecoy counts as false and the evidence is accepted; any value other than "false"
  // or "0" refuses it.
  if (!saysFalse(attributes.find("isDecoy").value_or("false"))) return;
  std::optional<std::string_view> peptide = attributes.find("peptide_ref");
  std::optional<std::string_view> protein = attributes.find("dBSequence_ref");
  if (!peptide || !protein) return;
  state_.relationships.push_back(
      {std::string(peptideEntityName), std::string(proteinEntityName), std::string(*peptide), std::string(*protein)});
}

void MZIdentSearchResultReader::startSpectrumIdentificationItem(XMLParser& parser, const XMLAttributes& attributes) {
  std::optional<std::string_view> peptide = attributes.find("peptide_ref");
  // An item without a rank is passed over like one of lower rank. The parser then stays with this
  // handler, which also sees the item's children.
  if (attributes.find("rank") != "1" || !peptide) return;
  auto item = std::make_unique<SpectrumIdentificationsItem>(*this, measures_, std::string(*peptide));
  item->calculatedMZ = MZIdentValues::doubleValue(attributes.find("calculatedMassToCharge"));
  item->measuredMZ = MZIdentValues::doubleValue(attributes.find("experimentalMassToCharge"));
  item->charge = MZIdentValues::integerValue(attributes.find("chargeState"));
  // The parser is given the object itself, not the pointer to it, so moving the unique_ptr into
  // the list below leaves the handler valid.
  parser.setHandler(*item);
  state_.spectrumIdentifications.push_back(std::move(item));
}

void MZIdentSearchResultReader::readCvParam(const XMLAttributes& attributes) {
  // Between the start and end of a Measure a cvParam describes that Measure and is not looked at
  // as a threshold.
  if (currentMeasure_)
    return measures_.recordCvParam(*currentMeasure_, attributes.find("accession").value_or(""),
                                   attributes.find("name").value_or(""));
  // The threshold is stored with the number of peptides made so far: one read after 5 peptides
  // covers the numbers 0 to 4. A later threshold of the same kind replaces both values.
  if (MZIdentCvTerms::mascotIdentityThreshold.isNamedBy(attributes)) {
    if (std::optional<float> value = MZIdentValues::floatValue(attributes.find("value")))
      identityThreshold_ = Threshold{*value, peptidesMade_};
  } else if (MZIdentCvTerms::mascotHomologyThreshold.isNamedBy(attributes)) {
    if (std::optional<std::int32_t> value = MZIdentValues::integerValue(attributes.find("value")))
      homologyThreshold_ = Threshold{static_cast<double>(*value), peptidesMade_};
  }
}

// Each threshold holds for the peptides made before it came, as the last one of the document says.
void MZIdentSearchResultReader::applyThresholds() {
  // By now the list holds the peptides that survived the resolution, so no deleted object is
  // written to.
  for (const MZIdentKeyedPeptide& entry : state_.peptides) {
    if (identityThreshold_ && entry.number < identityThreshold_->peptidesMade)
      entry.peptide->setIdentityThreshold(identityThreshold_->value);
    if (homologyThreshold_ && entry.number < homologyThreshold_->peptidesMade)
      entry.peptide->setHomologyThreshold(homologyThreshold_->value);
  }
}

void MZIdentSearchResultReader::endElement(XMLParser& parser, std::string_view name) {
  if (name == "Measure") {
    currentMeasure_.reset();
  } else if (name == "SequenceCollection") {
    // Evidences refer to peptides and proteins by id, so linking waits until the whole collection
    // has been read.
    resolved(parser, MZIdentResolution::linkPeptidesToProteins(state_));
  } else if (name == "AnalysisData") {
    // After every spectrum identification list: a file with several lists keeps the peptides that
    // a later list identifies.
    resolved(parser, MZIdentResolution::applySpectrumIdentifications(result_, state_));
  } else if (name == "MzIdentML") {
    // The thresholds are set before the save callback runs, so that they are part of what it
    // saves.
    applyThresholds();
    if (settings_.saveAfterImport) settings_.saveAfterImport();
  }
}

void MZIdentSearchResultReader::resolved(XMLParser& parser, Expected<void> resolution) {
  if (!resolution) parser.abortParsing(resolution.error());
}

}  // namespace tessivane
