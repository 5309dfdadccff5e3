// MassDataFileAnalysis - what the import service tells the application of a chosen file before the
// import: its type of data and whether its MS1 and fragment spectra look centroided.
//
// The type comes from the first typeBytes bytes: "<mzData" anywhere gives mzData, else "<mzXML"
// mzXML, else "<mzML" mzML (exact, case-sensitive, each searched from the start); else the text
// test of MzIntensityText gives m/z-intensity pairs, else the file is unrecognised. The flags come
// from CentroidCharacteristics for the three XML formats, with what the import will not store as
// the file has it (MassDataWindowFindings); a text spectrum's points decide its flags
// (CentroidedData), and one too short to tell is a peak list, centroided. Unrecognised files have
// neither flag.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "rawforge/CentroidCharacteristics.h"
#include "rawforge/MassDataWindowFindings.h"

namespace tessivane {

struct MassDataFileAnalysisResult {
  std::string typeOfData;                // a value of MassDataFileDictionary
  std::int64_t typeOfDataPosition = -1;  // offset of the recognised tag; -1 for the other types
  CentroidFlags centroided;
  MassDataWindowFindings findings;
  friend bool operator==(const MassDataFileAnalysisResult&, const MassDataFileAnalysisResult&) = default;
};

class MassDataFileAnalysis {
public:
  static constexpr std::size_t defaultTypeBytes = 1'000'000;

  struct Limits {
    std::size_t typeBytes = defaultTypeBytes;
    std::size_t windowBytes = CentroidCharacteristics::defaultWindowBytes;
  };

  // The type of the text at the start of a file.
  static MassDataFileAnalysisResult typeOfText(std::string_view text);
  // Requires: path names a regular file (the caller checked it). A file of which nothing can be
  // read is unrecognised.
  static MassDataFileAnalysisResult analyze(const std::filesystem::path& path, const Limits& limits);
};

}  // namespace tessivane
