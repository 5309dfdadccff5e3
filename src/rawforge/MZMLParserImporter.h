// MZMLParserImporter - turns the spectrum elements of a window of an mzML file into stored MS1
// spectra, fragment spectra and precursor selections of one chromatogram, and hands the data points
// file of every spectrum to the run's file batch.
//
// What the importer reads of a spectrum element: the "ms level", spectrum type, polarity, scan start time (seconds
// become minutes), scan window, collision energy and precursor parameters (by name), and the m/z and intensity arrays.
// Each spectrum starts with nothing of the one before it; a spectrum whose intensity array is missing or empty is
// stored with its values and the null points of an empty spectrum. Spectra of MS level 3 and above, and spectra without
// an MS level, are read and left out (counted). The window, the files and the progress are those of
// SpectrumWindowImporter.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "rawforge/MzMLArrayReading.h"
#include "rawforge/SpectrumWindowImporter.h"

namespace tessivane {

class MZMLParserImporter final : public SpectrumWindowImporter {
public:
  explicit MZMLParserImporter(Slice slice);

  void startElement(XMLParser& parser, std::string_view name, const XMLAttributes& attributes) override;
  void characters(XMLParser& parser, std::string_view text) override;
  void endElement(XMLParser& parser, std::string_view name) override;

protected:
  void documentStarted() override;

private:
  struct PrecursorValues {
    std::optional<double> mz;
    std::optional<std::int32_t> charge;
    std::optional<float> intensity;
    std::optional<double> lowerOffset;
    std::optional<double> upperOffset;
  };
  // What the open spectrum element has said so far.
  struct OpenSpectrum {
    std::string identifier;
    std::optional<std::int64_t> msLevel;
    std::optional<double> startMZ;
    std::optional<double> endMZ;
    std::optional<double> retentionTime;
    std::optional<bool> polarity;
    std::optional<double> collisionEnergy;
    std::optional<bool> centroided;
    std::vector<PrecursorValues> precursors;
    bool precursorOpen = false;
    std::optional<std::vector<double>> xValues;
    std::optional<std::vector<double>> yValues;
  };

  void takeParameter(std::string_view name, const XMLAttributes& attributes);
  void takeArray(XMLParser& parser);
  [[nodiscard]] Expected<void> storeSpectrum();
  [[nodiscard]] Expected<void> applyValues(Spectrum& spectrum, bool isFragment);
  [[nodiscard]] Expected<void> storePrecursors(Chromatogram& chromatogram, Spectrum& fragment);

  MzMLArrayReading arrays_;
  bool spectrumOpen_ = false;
  OpenSpectrum open_;
  std::int64_t spectraInDocument_ = 0;
};

}  // namespace tessivane
