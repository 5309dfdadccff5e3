// LabelSetTransformer - the older stored form of a pane's labels, registered with the value
// transformers as "MapLabelTransformer" and "SpectrumLabelTransformer" (one instance serves both
// names: the two forms are the same, only the pane that reads them differs).
//
// The form is a keyed archive whose root is a set of dictionaries {"TextOfLabel": the text,
// "LocationOfLabel": a "{FloatPoint=ff}" record of two 32-bit floats, x then y}. Writing narrows the
// location to single precision; equal labels collapse into one member. Reading widens it back and
// gives labels that a plain drag does not move. The value in memory is LabelRecords; an absent value
// writes an empty set. An archive that cannot be read gives no labels and one log line; at most
// maxStoredLabels come back.
#pragma once

#include <any>
#include <span>
#include <string_view>

#include "platform/archive/ArchiveRegistry.h"
#include "platform/archive/ValueTransformer.h"
#include "tessivane/displays/graph/rules/LabelRecord.h"

namespace tessivane {

class LabelSetTransformer final : public ValueTransformer {
public:
  static constexpr std::string_view mapLabelTransformerName = "MapLabelTransformer";
  static constexpr std::string_view spectrumLabelTransformerName = "SpectrumLabelTransformer";
  static constexpr std::string_view floatPointTypeEncoding = "{FloatPoint=ff}";

  // Registers the record type of the location with registry and one instance under both names with
  // the shared value transformers; calling it again changes nothing.
  static void registerShared(ArchiveRegistry& registry = ArchiveRegistry::shared());

  static Data archivedLabels(std::span<const LabelRecord> labels);
  static LabelRecords labelsOfArchive(std::span<const std::uint8_t> bytes,
                                      const ArchiveRegistry& registry = ArchiveRegistry::shared());

  Expected<Data> transformedValue(const std::any& value) const override;
  // Always a LabelRecords value; an unreadable archive gives none (logged).
  Expected<std::any> reverseTransformedValue(std::span<const std::uint8_t> bytes) const override;
};

}  // namespace tessivane
