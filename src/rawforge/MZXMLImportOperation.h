// MZXMLImportOperation - imports one mzXML file as one chromatogram with its MS1 spectra, fragment
// spectra and precursor selections, in the steps that the XML formats share
// (SlicedFormatImportOperation), with the mzXML readers (MZXMLParserSpectrumExtractor,
// MZXMLParserImporter).
//
// What is its own: a spectrum is a "<scan " element, and the windows of the slices are cut at the
// scans whose start tag holds msLevel="1" (at msLevel="2" in a file without MS1 scans), so that a
// window holds whole MS1 scans with the fragment scans written inside them (the first window of
// the file starts at its first scan, so that fragment scans before the first MS1 scan are kept); each slice covers at
// least 10,000,000 bytes of the file, so a small file takes fewer slices than there are threads;
// the next window starts 10 bytes (1.5 times the length of "</scan>", rounded down) before the
// position a window reached; the objects of a slice's windows stay in its context until the slice
// ends; a slice's last spectrum ends at the "retentionTime" of the scan that follows the slice, in
// the 1,000 bytes after it. Every chunk of the sampling may take the whole quota of each kind.
// When the instrument's manufacturer ("msManufacturer" in the first 1,000,000 bytes) is "ABI",
// every spectrum's end time is reset by the completion, not only those without one.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "rawforge/SlicedFormatImportOperation.h"
#include "rawforge/SpectrumWindowImporter.h"

namespace tessivane {

class MZXMLImportOperation final : public SlicedFormatImportOperation {
public:
  MZXMLImportOperation();

  // Whether the sampling found an MS1 spectrum: the windows are then cut at MS1 scans.
  bool hasMSSpectra() const { return hasMSSpectra_; }

  // The manufacturer named by the first "msManufacturer" element of text; none when there is none.
  static std::optional<std::string> manufacturerOfText(std::string_view text);
  // The scan tag at which windows are cut: msLevel="1" or msLevel="2".
  static std::string_view scanTag(bool msSpectra);

protected:
  std::optional<std::size_t> samplingPieceStart(std::string_view chunk, bool spectraComplete,
                                                bool fragmentSpectraComplete) override;
  std::unique_ptr<SpectrumSampleExtractor> makeSampleExtractor() const override;
  std::unique_ptr<SpectrumWindowImporter> makeWindowImporter(SpectrumWindowImporter::Slice slice) const override;
  bool opensWindow(std::string_view text) const override;
  std::optional<float> nextSpectrumStartTime(std::string_view text) const override;
  void samplesTaken(const SamplingResult& samples) override;
  void willComplete(ChromatogramImportSteps& steps) override;

private:
  bool hasMSSpectra_ = false;
};

}  // namespace tessivane
