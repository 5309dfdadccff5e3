// SpectrumIdentificationsItem - one top-ranked SpectrumIdentificationItem of an mzIdentML file being
// imported. The search result's reader creates it at the start of the element with the m/z values
// and the charge of the element's attributes and makes it the parser's handler; the item then reads
// the fragment peaks (pairs of FragmentArray elements, m/z then intensity) and the Mascot score and
// expectation value of its children (MZIdentCvTerm), and hands the parser back at the end of the
// element. The
// resolution at the end of the spectrum identification list applies it to the peptide it refers to.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/xml/XMLParserHandler.h"
#include "stored/identifications/FragmentIonData.h"

namespace tessivane {

class MZIdentMeasures;

class SpectrumIdentificationsItem final : public XMLParserHandler {
public:
  // The parser returns to searchResultReader; measures tells what each FragmentArray holds. Both
  // outlive the item's reading.
  SpectrumIdentificationsItem(XMLParserHandler& searchResultReader, const MZIdentMeasures& measures,
                              std::string peptideReference);

  void startElement(XMLParser& parser, std::string_view name, const XMLAttributes& attributes) override;
  void endElement(XMLParser& parser, std::string_view name) override;

  // The id of the Peptide element identified ("peptide_ref").
  std::string peptideReference;
  // In document order; the last numberOfOpenFragmentPeakValues wait for their intensities (0 until
  // then).
  std::vector<FragmentIonPeak> fragmentPeaks;
  std::size_t numberOfOpenFragmentPeakValues = 0;
  std::optional<double> mascotScore;
  std::optional<double> mascotExpectationValue;
  std::optional<double> calculatedMZ;
  std::optional<double> measuredMZ;
  std::optional<std::int32_t> charge;

private:
  void readFragmentArray(const XMLAttributes& attributes);
  void addIntensities(const std::vector<double>& intensities);

  XMLParserHandler* searchResultReader_;
  const MZIdentMeasures* measures_;
};

}  // namespace tessivane
