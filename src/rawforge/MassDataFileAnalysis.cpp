// MassDataFileAnalysis - the type of data of a chosen file and its centroided flags.
#include "rawforge/MassDataFileAnalysis.h"

#include <optional>

#include "foundations/protocols/MassDataFileDictionary.h"
#include "platform/io/FileByteRange.h"
#include "rawforge/CentroidedData.h"
#include "rawforge/MzIntensityText.h"

namespace tessivane {
namespace {

using Types = MassDataFileDictionary;

// Decides what kind of data a chosen file holds and, for peak lists and the XML formats, whether
// it is centroided. analyze reads the first bytes and lets typeOfText look for a root tag. A peak
// list is judged from those same bytes, while an XML type is looked up in a table of reading
// functions that run on a second, separately read window.
struct TagType {
  std::string_view tag;
  std::string_view typeOfData;
};

// The order decides: the first entry found anywhere in the text wins, even if another tag stands
// earlier. The match includes "<", so in an indexed file "<indexedmzML" is passed over and the
// position is that of the inner "<mzML".
constexpr TagType tagTypes[] = {
    {"<mzData", Types::mzData},
    {"<mzXML", Types::mzXML},
    {"<mzML", Types::mzML},
};

// How the analysis reads the window of each XML format.
struct FormatReading {
  std::string_view typeOfData;
  // Receives the head of the file besides the window, unlike findings, which works from the window
  // alone.
  CentroidFlags (*centroided)(std::string_view head, std::string_view window);
  MassDataWindowFindings (*findings)(std::string_view window);
};

constexpr FormatReading formatReadings[] = {
    {Types::mzData, &CentroidCharacteristics::ofMZDataText, &MassDataWindowFindings::ofMZDataText},
    {Types::mzXML, &CentroidCharacteristics::ofMZXMLText, &MassDataWindowFindings::ofMZXMLText},
    {Types::mzML, &CentroidCharacteristics::ofMZMLText, &MassDataWindowFindings::ofMZMLText},
};

// Gives null for a type without a table entry, such as unrecognized, and analyze then returns the
// type alone.
const FormatReading* readingOf(std::string_view typeOfData) {
  for (const FormatReading& reading : formatReadings)
    if (reading.typeOfData == typeOfData) return &reading;
  return nullptr;
}

}  // namespace

MassDataFileAnalysisResult MassDataFileAnalysis::typeOfText(std::string_view text) {
  for (const TagType& candidate : tagTypes) {
    std::size_t position = text.find(candidate.tag);
    if (position != std::string_view::npos)
      return MassDataFileAnalysisResult{std::string(candidate.typeOfData), static_cast<std::int64_t>(position), {}, {}};
  }
  // Reached when no tag was found; the position -1 says so for both outcomes.
  std::string_view type = MzIntensityText::isMzIntensityText(text) ? Types::mzIntensityPairs : Types::unrecognized;
  return MassDataFileAnalysisResult{std::string(type), -1, {}, {}};
}

MassDataFileAnalysisResult MassDataFileAnalysis::analyze(const std::filesystem::path& path, const Limits& limits) {
  Expected<std::string> start = readFileByteRange(path, 0, limits.typeBytes);
  // A file that cannot be read and an empty one both come back as unrecognized, not as an error.
  if (!start || start->empty()) return MassDataFileAnalysisResult{std::string(Types::unrecognized), -1, {}, {}};
  MassDataFileAnalysisResult result = typeOfText(*start);
  if (result.typeOfData == Types::mzIntensityPairs) {
    // A peak list says nothing of itself; one too short to tell is taken as the peak list it mostly is.
    const MzIntensityText::PeakList peaks = MzIntensityText::readPeakList(*start, MzIntensityText::kindOfFile(path));
    const bool centroided = CentroidedData::looksCentroided(peaks.mz, peaks.intensity).value_or(true);
    // A peak list gets one verdict, which fills both flags.
    result.centroided = {centroided, centroided};
    return result;
  }
  const FormatReading* reading = readingOf(result.typeOfData);
  if (reading == nullptr) return result;
  std::optional<CentroidCharacteristics::FileText> text = CentroidCharacteristics::textOfFile(path, limits.windowBytes);
  // If the window cannot be read, the type already found is still returned, with flags and
  // findings at their defaults.
  if (!text) return result;
  result.centroided = reading->centroided(text->head, text->window);
  result.findings = reading->findings(text->window);
  return result;
}

}  // namespace tessivane
