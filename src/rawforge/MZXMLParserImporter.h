// MZXMLParserImporter - turns the scan elements of a window of an mzXML file into stored MS1
// spectra, fragment spectra and precursor selections of one chromatogram, and hands the data points
// file of every spectrum to the slice's file batch (SpectrumWindowImporter).
//
// What it reads: the scan's "msLevel" (1: an MS1 spectrum; 2: a fragment spectrum; 3 and more,
// missing, 0 or negative: nothing, counted as left out, a scan of level 3 and more still ending the
// spectrum before it), "retentionTime" (an xs:duration, in
// minutes) and "polarity" ("-" negative, anything else positive); the "precursorMz" element (m/z,
// "precursorIntensity", "precursorCharge", and "windowWideness", half of which is each selection
// offset); the "peaks" element (MzXMLValues). Fragment scans may be written inside the MS1 scan whose
// precursor they fragment or after it: both layouts give the same spectra. A spectrum ends where
// the next scan in the document starts, when that starts later; a scan whose peaks are empty
// stores nothing. A selection wider than 3.5 or a fragment scan of two precursors marks the run
// as fragmented in parallel.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "rawforge/MzMLDataArray.h"
#include "rawforge/SpectrumWindowImporter.h"

namespace tessivane {

class PrecursorSelection;

class MZXMLParserImporter final : public SpectrumWindowImporter {
public:
  bool lastSpectrumHasEnded() const override { return lastSpectrumEnded_; }
  explicit MZXMLParserImporter(Slice slice);

  void startElement(XMLParser& parser, std::string_view name, const XMLAttributes& attributes) override;
  void characters(XMLParser& parser, std::string_view text) override;
  void endElement(XMLParser& parser, std::string_view name) override;

protected:
  void documentStarted() override;

private:
  // A scan element that is open; spectrum is null for a scan that stores nothing.
  struct OpenScan {
    Spectrum* spectrum = nullptr;
    bool isFragment = false;
    bool pointsStored = false;
    std::string identifier;
  };

  void startScan(XMLParser& parser, const XMLAttributes& attributes);
  void endScan();
  void startPrecursor(XMLParser& parser, const XMLAttributes& attributes);
  void endPrecursor();
  void endPeaks(XMLParser& parser);
  OpenScan* innermostSpectrum();

  std::vector<OpenScan> openScans_;
  PrecursorSelection* openPrecursor_ = nullptr;
  bool readCharacters_ = false;
  std::string valueString_;
  MzMLArrayEncoding encoding_;
  std::int64_t scansInDocument_ = 0;
  // A scan left out for its level has ended lastSpectrum; the next stored scan does not end it again.
  bool lastSpectrumEnded_ = false;
};

}  // namespace tessivane
