// LabelRecord - a movable label as its pane keeps it while the label is not on screen: the
// annotated data point, the text with its look and whether a plain drag moves it.
//
// Pane archives hold labels as an array of typed records {"location": [x, y], "text": the CBOR of the
// text's runs, "mobile": bool}. Reading treats the bytes as outside input: every record is checked
// against that schema, and at most maxStoredLabels labels come back (the rest are left out and
// logged), so a damaged or huge archive cannot flood a pane with widgets.
#pragma once

#include <cstddef>
#include <span>
#include <string_view>
#include <vector>

#include "platform/archive/ArchiveValue.h"
#include "platform/core/Error.h"
#include "platform/text/AttributedText.h"
#include "tessivane/drawing/rules/Rects.h"

namespace tessivane {

class KeyedUnarchiver;

struct LabelRecord {
  Point location;
  AttributedText text;
  bool mobile = false;
  friend bool operator==(const LabelRecord&, const LabelRecord&) = default;
};

using LabelRecords = std::vector<LabelRecord>;

inline constexpr std::size_t maxStoredLabels = 10'000;

ArchiveValue archiveValueOfLabels(std::span<const LabelRecord> labels);
// An error names what does not fit the schema; nothing is read from such an archive.
[[nodiscard]] Expected<LabelRecords> labelsOfArchiveValue(const ArchiveValue& value);

// The labels of a pane's archive: the records under key, or when key is missing the older form's
// bytes under olderKey read through the value transformer named transformerName. What cannot be
// read is left out with a log line: a pane is never refused for its labels.
LabelRecords decodeLabels(KeyedUnarchiver& unarchiver, std::string_view key, std::string_view olderKey,
                          std::string_view transformerName);

// The text of a label as archive bytes and back (the CBOR of its runs).
Data archivedLabelText(const AttributedText& text);
[[nodiscard]] Expected<AttributedText> labelTextOfArchive(std::span<const std::uint8_t> bytes);

}  // namespace tessivane
