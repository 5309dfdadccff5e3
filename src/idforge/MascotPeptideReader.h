// MascotPeptideReader - reads into a stored peptide identification the "peptide" element of its
// first occurrence in Mascot XML hits (m/z, charge, masses, scores, thresholds, rank, sequence,
// modifications, the elution time in the scan title) and the "query" element of its number (the
// fragment ions).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/xml/XMLParserHandler.h"

namespace tessivane {

class MascotSearchResultReader;
class MascotProteinReader;
class PeptideID;

class MascotPeptideReader final : public XMLParserHandler {
public:
  explicit MascotPeptideReader(MascotSearchResultReader& owner) : owner_(owner) {}

  // Makes this reader the one of a new peptide of the hits, handing back to protein at its end.
  void beginPeptide(PeptideID& peptide, MascotProteinReader& protein, const XMLAttributes& attributes);
  // Makes this reader the one of the query of peptide, handing back to the result at its end.
  void beginQuery(PeptideID& peptide);

  void startElement(XMLParser& parser, std::string_view name, const XMLAttributes& attributes) override;
  void characters(XMLParser& parser, std::string_view text) override;
  void endElement(XMLParser& parser, std::string_view name) override;

  // The elution time in minutes in a scan title ("..., 12.37 min, ..."): the number after the last
  // ", " before the first "min"; none without one.
  static std::optional<double> elutionTimeFromScanTitle(std::string_view title);

private:
  void store(std::string_view element, const std::string& text);
  void endQuery();

  MascotSearchResultReader& owner_;
  MascotProteinReader* protein_ = nullptr;  // null while a query is read
  PeptideID* peptide_ = nullptr;
  bool collecting_ = false;
  std::string text_;
  std::int64_t numberOfIons_ = 0;
  std::string ionList_;
};

}  // namespace tessivane
