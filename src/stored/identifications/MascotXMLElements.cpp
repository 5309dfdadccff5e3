// MascotXMLElements - the elements of Mascot search results XML 2.0 that protein and peptide
// identifications make for the export of a search result: a protein's hit with its peptide
// matches, and a peptide's query with its fragment ions.
//
// The m/z is the identification's own, else its measured one, else its spectrum's precursor m/z.
// Absent numbers are written as 0 and absent texts as empty text. Integer fields take the number's
// integer part. A negative charge keeps its sign where the charge is written and counts by its
// size in the experimental mass, so that no field wraps around.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <tuple>

#include "stored/FragmentSpectrum.h"
#include "stored/PeptideID.h"
#include "stored/PrecursorSelection.h"
#include "stored/ProteinID.h"
#include "stored/identifications/FragmentIonData.h"

namespace tessivane {
namespace {

constexpr double mascotProtonMass = 1.007276466812;

// printf with a format taking one double.
std::string mascotNumberText(const char* format, double value) {
  char buffer[128];
  const int length = std::snprintf(buffer, sizeof buffer, format, value);
  if (length <= 0) return {};
  return std::string(buffer, std::min<std::size_t>(static_cast<std::size_t>(length), sizeof buffer - 1));
}

std::string mascotIntegerText(std::optional<double> value) {
  const double number = value.value_or(0.0);
  if (!std::isfinite(number)) return "0";
  return std::to_string(static_cast<std::int64_t>(std::trunc(number)));
}

std::string mascotIntegerText(std::optional<std::int32_t> value) { return std::to_string(value.value_or(0)); }

XMLElement mascotTextElement(std::string name, std::string text) { return XMLElement(std::move(name), std::move(text)); }

// The m/z the identification holds: its own (as the Mascot and MaxQuant imports set it), else the
// measured one (the mzIdentML import sets only that), else the precursor m/z of its fragment spectrum.
double identifiedMZ(const PeptideID& peptide) {
  if (std::optional<double> mz = peptide.mzValue(); mz && *mz != 0.0) return *mz;
  if (std::optional<double> measured = peptide.mzMeasured(); measured && *measured != 0.0) return *measured;
  for (const FragmentSpectrum* spectrum : peptide.fragmentSpectrum())
    for (const PrecursorSelection* selection : spectrum->precursorSelections())
      if (std::optional<double> mz = selection->mz(); mz && *mz != 0.0) return *mz;
  return 0.0;
}

}  // namespace

XMLElement ProteinID::mascotXMLElementWithCount(
    std::uint64_t hitNumber, const std::function<std::optional<std::int64_t>(const PeptideID&)>& queryNumberFor) const {
  XMLElement hit("hit");
  hit.setAttribute("number", std::to_string(hitNumber));
  XMLElement protein("protein");
  protein.setAttribute("accession", proteinAccession().value_or(""));
  std::vector<PeptideID*> peptides = peptideID();
  protein.addChild(mascotTextElement("prot_desc", proteinDescription().value_or("")));
  protein.addChild(mascotTextElement("prot_score", mascotIntegerText(score())));
  protein.addChild(mascotTextElement("prot_mass", mascotIntegerText(mass())));
  protein.addChild(mascotTextElement("prot_matches", std::to_string(peptides.size())));
  // Equal scores in query and rank order, so that the same result gives the same file.
  std::sort(peptides.begin(), peptides.end(), [](const PeptideID* a, const PeptideID* b) {
    return std::tuple(a->score().value_or(0.0), a->queryNumber().value_or(0), a->rank().value_or(0)) <
           std::tuple(b->score().value_or(0.0), b->queryNumber().value_or(0), b->rank().value_or(0));
  });
  for (const PeptideID* peptide : peptides)
    protein.addChild(peptide->mascotPeptideXMLElement(queryNumberFor ? queryNumberFor(*peptide) : std::nullopt));
  hit.addChild(std::move(protein));
  return hit;
}

XMLElement PeptideID::mascotPeptideXMLElement(std::optional<std::int64_t> queryNumberOverride) const {
  const double mz = identifiedMZ(*this);
  const std::int32_t z = charge().value_or(0);
  const double experimentalMass = z == 0 ? 0.0 : std::abs(static_cast<double>(z)) * (mz - mascotProtonMass);
  const double calculated = calculatedMass().value_or(0.0);
  XMLElement peptide("peptide");
  peptide.setAttribute("query", queryNumberOverride ? std::to_string(*queryNumberOverride) : mascotIntegerText(queryNumber()));
  peptide.setAttribute("rank", mascotIntegerText(rank()));
  peptide.addChild(mascotTextElement("pep_exp_mz", mascotNumberText("%.6f", mz)));
  peptide.addChild(mascotTextElement("pep_exp_mr", mascotNumberText("%.6f", experimentalMass)));
  peptide.addChild(mascotTextElement("pep_exp_z", std::to_string(z)));
  peptide.addChild(mascotTextElement("pep_calc_mr", mascotNumberText("%.6f", calculated)));
  peptide.addChild(mascotTextElement("pep_delta", mascotNumberText("%.6f", std::abs(calculated - experimentalMass))));
  peptide.addChild(mascotTextElement("pep_score", mascotNumberText("%.3f", score().value_or(0.0))));
  peptide.addChild(mascotTextElement("pep_homol", mascotNumberText("%.6f", homologyThreshold().value_or(0.0))));
  peptide.addChild(mascotTextElement("pep_ident", mascotNumberText("%.6f", identityThreshold().value_or(0.0))));
  peptide.addChild(mascotTextElement("pep_expect", mascotNumberText("%.3f", expectationValue().value_or(0.0))));
  peptide.addChild(mascotTextElement("pep_seq", sequenceWithoutModifiedAA()));
  peptide.addChild(mascotTextElement("pep_var_mod", variableModification().value_or("")));
  peptide.addChild(mascotTextElement("pep_scan_title", mascotNumberText("+MSn(%.2f), ", mz) +
                                                           mascotNumberText("%.2f min", elutionTime().value_or(0.0))));
  return peptide;
}

XMLElement PeptideID::mascotQueryXMLElement(std::optional<std::int64_t> queryNumberOverride) const {
  const std::optional<Data> data = ionData();
  const std::vector<FragmentIonPeak> ions = data ? fragmentIonsFromIonData(*data) : std::vector<FragmentIonPeak>{};
  double intensitySum = 0.0;
  std::string peakList;
  for (const FragmentIonPeak& ion : ions) {
    intensitySum += ion.intensity;
    peakList += mascotNumberText("%.6f:", ion.mz);
    peakList += mascotNumberText("%.0e,", std::round(ion.intensity));
  }
  if (!peakList.empty()) peakList.pop_back();
  XMLElement query("query");
  query.setAttribute("number", queryNumberOverride ? std::to_string(*queryNumberOverride) : mascotIntegerText(queryNumber()));
  query.addChild(mascotTextElement("query_moverz", mascotNumberText("%.3f", identifiedMZ(*this))));
  query.addChild(mascotTextElement("query_charge", std::to_string(charge().value_or(0)) + "+"));
  query.addChild(mascotTextElement("TotalIonsIntensity", mascotNumberText("%.0f", std::round(intensitySum))));
  query.addChild(mascotTextElement("NumVals", std::to_string(ions.size())));
  query.addChild(mascotTextElement("StringIons1", std::move(peakList)));
  return query;
}

}  // namespace tessivane
