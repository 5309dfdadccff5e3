// MZDataImportOperation - imports one mzData file as one chromatogram with its MS1 spectra,
// fragment spectra and precursor selections, in the steps that the XML formats share
// (SlicedFormatImportOperation), with the mzData readers (MZDataParserSpectrumExtractor,
// MZDataParserImporter).
//
// What is its own: a chunk is sampled from the "<spectrum " before its first spectrum of
// msLevel="1" (of msLevel="2" once the MS1 samples are complete), and a chunk without one yields
// nothing; the sampling is waited for at most 120 seconds, after which it is cancelled and the
// models are determined from no samples; a slice's last spectrum ends at the time ("TimeInMinutes",
// or "TimeInSeconds" made minutes) of the spectrum after the slice, in the 5,000 bytes after it.
// The chromatogram is completed without precursor consolidation (a spectrum has at most one
// precursor), whatever its number of MS1 spectra; a run that has no first spectrum after
// serialising is given up (error 15, nothing left).
#pragma once

#include <memory>
#include <optional>
#include <string_view>

#include "rawforge/SlicedFormatImportOperation.h"
#include "rawforge/SpectrumWindowImporter.h"

namespace tessivane {

class MZDataImportOperation final : public SlicedFormatImportOperation {
public:
  static constexpr std::chrono::seconds samplingTimeLimit{120};

  MZDataImportOperation();

  // The start time (minutes) of the first spectrum in text that gives one.
  static std::optional<float> firstSpectrumTime(std::string_view text);

protected:
  std::optional<std::size_t> samplingPieceStart(std::string_view chunk, bool spectraComplete,
                                                bool fragmentSpectraComplete) override;
  std::unique_ptr<SpectrumSampleExtractor> makeSampleExtractor() const override;
  std::unique_ptr<SpectrumWindowImporter> makeWindowImporter(SpectrumWindowImporter::Slice slice) const override;
  std::optional<float> nextSpectrumStartTime(std::string_view text) const override;
};

}  // namespace tessivane
