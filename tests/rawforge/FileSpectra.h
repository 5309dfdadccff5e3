// FileSpectra - the arrays of every MS1 and fragment spectrum of an mzML, mzXML or mzData file, in
// file order, as the format's sampler reads them without a quota: what a test compares the stored
// spectra of an import with.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "platform/xml/XMLParser.h"
#include "rawforge/MZDataParserSpectrumExtractor.h"
#include "rawforge/MZMLParserSpectrumExtractor.h"
#include "rawforge/MZXMLParserSpectrumExtractor.h"

namespace tessivane::testing {

enum class SpectraFormat { mzML, mzXML, mzData };

struct FileSpectra {
  std::vector<SpectrumSample> spectra;
  std::vector<SpectrumSample> fragmentSpectra;
};

inline FileSpectra spectraOfFile(const std::filesystem::path& path, SpectraFormat format) {
  std::unique_ptr<SpectrumSampleExtractor> extractor;
  if (format == SpectraFormat::mzML) extractor = std::make_unique<MZMLParserSpectrumExtractor>();
  if (format == SpectraFormat::mzXML) extractor = std::make_unique<MZXMLParserSpectrumExtractor>();
  if (format == SpectraFormat::mzData) extractor = std::make_unique<MZDataParserSpectrumExtractor>();
  extractor->readSpectra = extractor->readFragmentSpectra = true;
  extractor->numberOfSpectraToExtract = extractor->numberOfFragmentSpectraToExtract = 1'000'000;
  std::ifstream in(path, std::ios::binary);
  const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  XMLParser parser(*extractor);
  EXPECT_TRUE(parser.parseChunk(text).has_value()) << path;
  EXPECT_TRUE(parser.finish().has_value()) << path;
  return {std::move(extractor->extractedSpectra()), std::move(extractor->extractedFragmentSpectra())};
}

}  // namespace tessivane::testing
