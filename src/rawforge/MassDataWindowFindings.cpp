// MassDataWindowFindings - spectra the import leaves out or stores without their time.
#include "rawforge/MassDataWindowFindings.h"

#include <algorithm>
#include <initializer_list>
#include <optional>
#include <string>

#include "platform/text/NumberParsing.h"
#include "rawforge/MzDataArrayReading.h"
#include "rawforge/SpectrumWindowImporter.h"
#include "rawforge/XMLElementSearch.h"

namespace tessivane {
namespace {

// Each tag of window that holds every one of strings, handed to take.
template <typename Take>
void forEachTagHolding(std::string_view window, std::initializer_list<std::string_view> strings, Take take) {
  std::size_t position = 0;
  while (std::optional<TextRange> found = XMLElementSearch::elementRange(window, position, strings, {})) {
    take(window.substr(found->location, found->length));
    position = found->location + std::max<std::size_t>(found->length, 1);
  }
}

std::string_view valueOf(std::string_view tag) { return XMLElementSearch::attributeValue(tag, "value").value_or(""); }

// Whether a time given in seconds, or in minutes, is the unknown time.
bool isUnknownTimeText(std::string_view value, bool inMinutes) {
  if (value.empty()) return false;
  const double time = leadingDouble(value);
  return SpectrumWindowImporter::isUnknownTime(inMinutes ? time : time / 60.0);
}

}  // namespace

MassDataWindowFindings MassDataWindowFindings::ofMZMLText(std::string_view window) {
  MassDataWindowFindings findings;
  forEachTagHolding(window, {"\"ms level\""}, [&](std::string_view tag) {
    if (leadingInteger(valueOf(tag)) > 2) ++findings.spectraAboveLevelTwo;
  });
  forEachTagHolding(window, {"\"scan start time\""}, [&](std::string_view tag) {
    const bool inMinutes = XMLElementSearch::attributeValue(tag, "unitName").value_or("") != "second";
    if (isUnknownTimeText(valueOf(tag), inMinutes)) ++findings.spectraOfUnknownTime;
  });
  return findings;
}

MassDataWindowFindings MassDataWindowFindings::ofMZXMLText(std::string_view window) {
  MassDataWindowFindings findings;
  forEachTagHolding(window, {"<scan", "msLevel="}, [&](std::string_view tag) {
    const std::int64_t level = leadingInteger(XMLElementSearch::attributeValue(tag, "msLevel", false).value_or(""));
    if (level > 2) {
      ++findings.spectraAboveLevelTwo;
      return;
    }
    // "PT-1S": written so, though xs:duration would put the sign before "P".
    const std::string_view time = XMLElementSearch::attributeValue(tag, "retentionTime", false).value_or("");
    if (level >= 1 && time.starts_with("PT") && time.ends_with("S") &&
        isUnknownTimeText(time.substr(2, time.size() - 3), false))
      ++findings.spectraOfUnknownTime;
  });
  return findings;
}

MassDataWindowFindings MassDataWindowFindings::ofMZDataText(std::string_view window) {
  MassDataWindowFindings findings;
  forEachTagHolding(window, {"<spectrumInstrument", "msLevel="}, [&](std::string_view tag) {
    if (leadingInteger(XMLElementSearch::attributeValue(tag, "msLevel", false).value_or("")) > 2)
      ++findings.spectraAboveLevelTwo;
  });
  // The time's name as the reader takes it ("Time In Seconds" is "TimeInSeconds").
  forEachTagHolding(window, {"<cvParam", "Time"}, [&](std::string_view tag) {
    const std::string name =
        MzDataArrayReading::parameterName(XMLElementSearch::attributeValue(tag, "name").value_or(""));
    if (name != "TimeInSeconds" && name != "TimeInMinutes") return;
    if (isUnknownTimeText(valueOf(tag), name == "TimeInMinutes")) ++findings.spectraOfUnknownTime;
  });
  return findings;
}

}  // namespace tessivane
