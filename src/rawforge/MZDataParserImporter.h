// MZDataParserImporter - turns the spectrum elements of a window of an mzData file into stored MS1
// spectra, fragment spectra and precursor selections of one chromatogram, and hands the data points
// file of every spectrum to the slice's file batch (SpectrumWindowImporter).
//
// What it reads: the "msLevel" (1 or 2; any other level stores nothing), "mzRangeStart" and
// "mzRangeStop" of "spectrumInstrument"; the parameters "Polarity" ("positive", in any case, is
// positive), "TimeInMinutes", "TimeInSeconds" (made minutes), "MassToChargeRatio" and
// "ChargeState" (the m/z and charge of the fragment spectrum's one precursor selection) and
// "CollisionEnergy", matched by name without blanks; the two arrays (MzDataArrayReading). A
// spectrum is stored once its intensity array has been read with at least one value, with the
// values read in its own element only. A spectrum ends where the next stored one starts, when that
// starts later. "nameOfFile", in a document that holds the file's description, names the
// chromatogram's raw file.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "rawforge/MzDataArrayReading.h"
#include "rawforge/SpectrumWindowImporter.h"

namespace tessivane {

class MZDataParserImporter final : public SpectrumWindowImporter {
public:
  explicit MZDataParserImporter(Slice slice);

  void startElement(XMLParser& parser, std::string_view name, const XMLAttributes& attributes) override;
  void characters(XMLParser& parser, std::string_view text) override;
  void endElement(XMLParser& parser, std::string_view name) override;

protected:
  void documentStarted() override;

private:
  // What the open spectrum element has said so far.
  struct OpenSpectrum {
    std::string identifier;
    std::optional<std::int64_t> level;  // of the spectrum's spectrumInstrument
    bool newSpectrum = false;
    bool newFragmentSpectrum = false;
    std::optional<double> startMZ;
    std::optional<double> endMZ;
    std::optional<bool> polarity;
    std::optional<double> retentionTime;
    std::optional<double> precursorMZ;
    std::optional<std::int32_t> precursorCharge;
    std::optional<double> collisionEnergy;
    std::optional<std::vector<double>> xValues;
    bool stores() const { return newSpectrum || newFragmentSpectrum; }
  };

  void takeParameter(const XMLAttributes& attributes);
  void endData(XMLParser& parser);
  [[nodiscard]] Expected<void> storeSpectrum(std::vector<double> yValues);
  void takeFileName();

  MzDataArrayReading arrays_;
  bool spectrumOpen_ = false;
  OpenSpectrum open_;
  std::int64_t spectraInDocument_ = 0;
  bool readFileName_ = false;
  std::string fileName_;
};

}  // namespace tessivane
