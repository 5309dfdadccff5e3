// MZMLImportOperation - imports one mzML file as one chromatogram with its MS1 spectra, fragment
// spectra and precursor selections, in the steps that the XML formats share
// (SlicedFormatImportOperation), with the mzML readers (MZMLParserSpectrumExtractor,
// MZMLParserImporter).
//
// What is its own: a spectrum is a "<spectrum " element; a chunk is sampled from its first MS1
// spectrum, or from its first fragment spectrum when it has no MS1 spectrum to sample; the next
// window starts 16 bytes (1.5 times the length of "</spectrum>") before the position a window
// reached; a slice's last spectrum ends at the "scan start time" of the next MS1 or fragment
// spectrum in the 5,000 bytes after the slice. The chromatogram is completed with every step,
// precursor consolidation included; a run with fewer than two MS1 spectra is not imported.
#pragma once

#include <memory>
#include <optional>
#include <string_view>

#include "rawforge/SlicedFormatImportOperation.h"
#include "rawforge/SpectrumWindowImporter.h"

namespace tessivane {

class MZMLImportOperation final : public SlicedFormatImportOperation {
public:
  MZMLImportOperation();

protected:
  std::optional<std::size_t> samplingPieceStart(std::string_view chunk, bool spectraComplete,
                                                bool fragmentSpectraComplete) override;
  std::unique_ptr<SpectrumSampleExtractor> makeSampleExtractor() const override;
  std::unique_ptr<SpectrumWindowImporter> makeWindowImporter(SpectrumWindowImporter::Slice slice) const override;
  std::optional<float> nextSpectrumStartTime(std::string_view text) const override;
  std::optional<Error> refusalOfRootTag(std::string_view rootTag) const override;
};

}  // namespace tessivane
