// MGFIonBlock - the text of one MGF ion block.
#include "exchange/MGFIonBlock.h"

#include <algorithm>
#include <cstdio>

namespace tessivane {
namespace {

constexpr std::string_view mgfLineEnd = "\n";

// printf's "%.<decimals>f"; a value too large for the buffer is cut, which no m/z or intensity is.
void appendMGFFixed(std::string& text, double value, int decimals) {
  char buffer[64];
  const int length = std::snprintf(buffer, sizeof buffer, "%.*f", decimals, value);
  if (length > 0) text.append(buffer, std::min<std::size_t>(static_cast<std::size_t>(length), sizeof buffer - 1));
}

bool mgfKnownAndNotZero(const std::optional<double>& value) { return value.has_value() && *value != 0.0; }

}  // namespace

void MGFIonBlock::appendTo(std::string& text) const {
  text += "BEGIN IONS";
  text += mgfLineEnd;
  text += "TITLE=Fragment Spectrum ";
  text += std::to_string(titleNumber);
  text += mgfLineEnd;
  if (mgfKnownAndNotZero(precursorMz)) {
    text += "PEPMASS=";
    appendMGFFixed(text, *precursorMz, 5);
    if (mgfKnownAndNotZero(precursorIntensity)) {
      text += '\t';
      appendMGFFixed(text, *precursorIntensity, 0);
    }
    text += mgfLineEnd;
  }
  if (mgfKnownAndNotZero(timeInMinutes)) {
    text += "RTINSECONDS=";
    appendMGFFixed(text, *timeInMinutes * 60.0, 0);
    text += mgfLineEnd;
  }
  for (const XYPoint& peak : peaks) {
    appendMGFFixed(text, peak.x, 5);
    text += '\t';
    appendMGFFixed(text, peak.y, 0);
    text += mgfLineEnd;
  }
  text += "END IONS";
  text += mgfLineEnd;
  text += mgfLineEnd;
}

}  // namespace tessivane
