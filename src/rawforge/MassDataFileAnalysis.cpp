// MassDataFileAnalysis - the type of data of a chosen file and its centroided flags.
#include "rawforge/MassDataFileAnalysis.h"

#include <optional>

#include "foundations/protocols/MassDataFileDictionary.h"
#include "platform/io/FileByteRange.h"
#include "rawforge/MzIntensityText.h"

namespace tessivane {
namespace {

using Types = MassDataFileDictionary;

struct TagType {
  std::string_view tag;
  std::string_view typeOfData;
};

constexpr TagType tagTypes[] = {
    {"<mzData", Types::mzData},
    {"<mzXML", Types::mzXML},
    {"<mzML", Types::mzML},
};

}  // namespace

MassDataFileAnalysisResult MassDataFileAnalysis::typeOfText(std::string_view text) {
  for (const TagType& candidate : tagTypes) {
    std::size_t position = text.find(candidate.tag);
    if (position != std::string_view::npos)
      return MassDataFileAnalysisResult{std::string(candidate.typeOfData), static_cast<std::int64_t>(position), {}};
  }
  std::string_view type = MzIntensityText::isMzIntensityText(text) ? Types::mzIntensityPairs : Types::unrecognized;
  return MassDataFileAnalysisResult{std::string(type), -1, {}};
}

MassDataFileAnalysisResult MassDataFileAnalysis::analyze(const std::filesystem::path& path, const Limits& limits) {
  Expected<std::string> start = readFileByteRange(path, 0, limits.typeBytes);
  if (!start || start->empty()) return MassDataFileAnalysisResult{std::string(Types::unrecognized), -1, {}};
  MassDataFileAnalysisResult result = typeOfText(*start);
  std::optional<CentroidFlags> flags;
  if (result.typeOfData == Types::mzData) flags = CentroidCharacteristics::ofMZDataFile(path, limits.windowBytes);
  if (result.typeOfData == Types::mzXML) flags = CentroidCharacteristics::ofMZXMLFile(path, limits.windowBytes);
  if (result.typeOfData == Types::mzML) flags = CentroidCharacteristics::ofMZMLFile(path, limits.windowBytes);
  result.centroided = flags.value_or(CentroidFlags{});
  return result;
}

}  // namespace tessivane
