// MascotPeptideReader - a peptide of Mascot XML hits, and its query, read into a peptide
// identification.
#include "idforge/MascotPeptideReader.h"

#include <algorithm>

#include <array>
#include <cmath>

#include "idforge/MascotIonList.h"
#include "idforge/MascotProteinReader.h"
#include "idforge/MascotSearchResultReader.h"
#include "idforge/MascotTextValues.h"
#include "idforge/ModifiedResidueCodes.h"
#include "idforge/SearchResultXMLParser.h"
#include "platform/text/NumberParsing.h"
#include "platform/xml/XMLAttributes.h"
#include "platform/xml/XMLParser.h"
#include "stored/PeptideID.h"

namespace tessivane {
namespace {

// Gathers the text of the listed elements piece by piece and stores it in the current peptide when
// the element closes. The same handler works in two places, told apart by protein_: after
// beginPeptide it returns the parser to the protein reader at the end of "peptide", and after
// beginQuery, with protein_ null, to the result reader at the end of "query". One of the two has
// to run before events arrive, since store writes through peptide_. The ion count and ion text
// wait in fields until the query closes, so they may come in either order.
constexpr std::array<std::string_view, 13> collectedElements = {
    "pep_exp_mz", "pep_exp_z",  "pep_calc_mr", "pep_score", "pep_ident",  "pep_expect",     "pep_rank",
    "pep_seq",    "pep_var_mod", "pep_homol",  "NumVals",   "StringIons1", "pep_scan_title"};

// Asked at both the start and the end of an element. A name added to the list also needs a branch
// in store, or its text is collected and then dropped.
bool isCollected(std::string_view name) {
  return std::find(collectedElements.begin(), collectedElements.end(), name) != collectedElements.end();
}

}  // namespace

void MascotPeptideReader::beginPeptide(PeptideID& peptide, MascotProteinReader& protein,
                                       const XMLAttributes& attributes) {
  peptide_ = &peptide;
  protein_ = &protein;
  collecting_ = false;
  text_.clear();
  // Converted exactly as in MascotProteinReader::startPeptide, missing attribute included, so the
  // stored number agrees with the one the result reader indexed.
  peptide.setQueryNumber(mascotIntegerValue(attributes.find("query").value_or("")));
}

// The ion fields outlive a single query, so they are reset here. Without that, a query lacking its
// own ion text would be given the ions of an earlier one.
void MascotPeptideReader::beginQuery(PeptideID& peptide) {
  peptide_ = &peptide;
  protein_ = nullptr;
  collecting_ = false;
  text_.clear();
  numberOfIons_ = 0;
  ionList_.clear();
}

void MascotPeptideReader::startElement(XMLParser&, std::string_view name, const XMLAttributes&) {
  if (!owner_.currentParser().readsMascotXML() || !isCollected(name)) return;
  collecting_ = true;
  text_.clear();
}

void MascotPeptideReader::characters(XMLParser&, std::string_view text) {
  // A parser may deliver the text of one element in several calls, so the pieces are appended and
  // converted only at the end tag.
  if (collecting_) appendMascotElementText(text_, text);
}

void MascotPeptideReader::endElement(XMLParser&, std::string_view name) {
  if (!owner_.currentParser().readsMascotXML()) return;
  // The two closing names are tested before the collecting check because neither is a collected
  // element. Once the parser is handed back, later events go to the other reader.
  if (name == "peptide" && protein_ != nullptr) return protein_->takeParserBack();
  if (name == "query" && protein_ == nullptr) return endQuery();
  if (!collecting_ || !isCollected(name)) return;
  store(name, text_);
  text_.clear();
  collecting_ = false;
}

void MascotPeptideReader::store(std::string_view element, const std::string& text) {
  PeptideID& peptide = *peptide_;
  if (element == "pep_exp_mz") peptide.setMzValue(mascotFloatValue(text));
  else if (element == "pep_exp_z") peptide.setCharge(mascotIntegerValue(text));
  else if (element == "pep_calc_mr") peptide.setCalculatedMass(mascotFloatValue(text));
  // The score as written: an integer would show 33.85 as 33 and export it as 33.000.
  else if (element == "pep_score") peptide.setScore(mascotDoubleValue(text));
  else if (element == "pep_ident") peptide.setIdentityThreshold(mascotIntegerValue(text));
  else if (element == "pep_expect") peptide.setExpectationValue(mascotFloatValue(text));
  else if (element == "pep_homol") peptide.setHomologyThreshold(mascotIntegerValue(text));
  else if (element == "pep_rank") peptide.setRank(mascotIntegerValue(text));
  else if (element == "pep_seq") peptide.setSequence(text);
  else if (element == "pep_var_mod") peptide.setVariableModification(text);
  else if (element == "NumVals") numberOfIons_ = mascotIntegerValue(text);
  else if (element == "StringIons1") ionList_ = text;
  else if (element == "pep_scan_title") {
    // A title without a readable time leaves the elution time of the peptide as it was.
    if (std::optional<double> time = elutionTimeFromScanTitle(text)) peptide.setElutionTime(*time);
  }
}

void MascotPeptideReader::endQuery() {
  PeptideID& peptide = *peptide_;
  // With no ions read, the ion data the peptide already has is left alone.
  if (std::optional<Data> ions = MascotIonList::ionData(ionList_, numberOfIons_)) peptide.setIonData(std::move(*ions));
  const MascotSearchResultReader::Settings& settings = owner_.settings();
  std::optional<std::string> modifications = peptide.variableModification();
  std::optional<std::string> sequence = peptide.sequence();
  // This waits for the end of the query because it needs both the sequence and the modification
  // text, whichever element came first. Both are taken from the peptide, so values stored while
  // the hits were read count too.
  if (settings.modificationCodes && modifications && !modifications->empty() && sequence)
    peptide.setSequence(
        ModifiedResidueCodes::sequenceWithModifiedAACodes(*sequence, *modifications, *settings.modificationCodes));
  ionList_.clear();
  owner_.takeParserBack();
}

// In "Scan 7, 12.37 min" the word is found at 14 and the last ", " before it at 6, so scanning
// starts at 8 and gives 12.37. A title that begins with "min" has no separator before it and gives
// none, even if a time follows later.
std::optional<double> MascotPeptideReader::elutionTimeFromScanTitle(std::string_view title) {
  std::size_t minutes = title.find("min");
  if (minutes == std::string_view::npos) return std::nullopt;
  std::size_t separator = title.substr(0, minutes).rfind(", ");
  if (separator == std::string_view::npos) return std::nullopt;
  std::optional<ScannedDouble> time = scanDouble(title.substr(separator + 2));
  if (!time || !std::isfinite(time->value)) return std::nullopt;
  return time->value;
}

}  // namespace tessivane
