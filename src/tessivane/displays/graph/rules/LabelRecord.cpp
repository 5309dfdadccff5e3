// LabelRecord - a movable label as its pane keeps it while the label is not on screen.
#include "tessivane/displays/graph/rules/LabelRecord.h"

#include <algorithm>
#include <any>
#include <string>

#include "platform/archive/KeyedUnarchiver.h"
#include "platform/archive/ValueTransformerRegistry.h"
#include "platform/core/Log.h"
#include "platform/core/ValueCodec.h"
#include "tessivane/displays/LogCategory.h"

namespace tessivane {
namespace {

// These names are shared by the writer and the reader. A record without location or text is
// refused, whereas a missing mobile flag is read as false, so a changed name would affect stored
// archives in different ways.
constexpr std::string_view locationKey = "location";
constexpr std::string_view textKey = "text";
constexpr std::string_view mobileKey = "mobile";

// A label's text is small; a bound on its bytes keeps a damaged record from taking the memory.
constexpr DecodeLimits labelTextLimits{.maxBytes = std::size_t{16} << 20, .maxDepth = 8, .maxElements = 1 << 20};

Expected<Point> locationOf(const ArchiveValue::Dictionary& record) {
  const auto found = record.find(locationKey);
  const ArchiveValue::Array* pair = found != record.end() ? found->second.arrayValue() : nullptr;
  // The length is checked before the elements are indexed, so a short array never reaches the
  // accesses below.
  if (pair == nullptr || pair->size() != 2) return unexpected(Error::malformedInput("a label's location is not a pair of numbers"));
  const std::optional<double> x = (*pair)[0].doubleValue();
  const std::optional<double> y = (*pair)[1].doubleValue();
  if (!x || !y) return unexpected(Error::malformedInput("a label's location is not a pair of numbers"));
  return Point{*x, *y};
}

// Checks the location, then the text, then the flag, and returns the first error. The record is
// built only at the end, so no half-filled label leaves this function.
Expected<LabelRecord> labelOf(const ArchiveValue& value) {
  const ArchiveValue::Dictionary* record = value.dictionaryValue();
  if (record == nullptr) return unexpected(Error::malformedInput("a label is not a record"));
  Expected<Point> location = locationOf(*record);
  if (!location) return unexpected(location.error());
  const auto text = record->find(textKey);
  const Data* bytes = text != record->end() ? text->second.dataValue() : nullptr;
  if (bytes == nullptr) return unexpected(Error::malformedInput("a label's text is missing"));
  Expected<AttributedText> decoded = labelTextOfArchive(*bytes);
  if (!decoded) return unexpected(decoded.error());
  // An absent flag is accepted and means false; a flag of another type refuses the label.
  bool mobile = false;
  if (const auto flag = record->find(mobileKey); flag != record->end()) {
    const std::optional<bool> stored = flag->second.boolValue();
    if (!stored) return unexpected(Error::malformedInput("a label's \"mobile\" is not a boolean"));
    mobile = *stored;
  }
  return LabelRecord{*location, std::move(*decoded), mobile};
}

}  // namespace

// The counterpart of labelTextOfArchive. LabelSetTransformer stores its texts through the same
// pair, so a change of encoding here changes both stored forms.
Data archivedLabelText(const AttributedText& text) { return encodeCbor(text.toValue()); }

Expected<AttributedText> labelTextOfArchive(std::span<const std::uint8_t> bytes) {
  // The limits act during decoding, before any text is built from the value. Only decoding errors
  // get the added context; those of fromValue pass through as they are.
  Expected<Value> value = decodeCbor(bytes, labelTextLimits);
  if (!value) return unexpected(value.error().withContext("a label's text"));
  return AttributedText::fromValue(*value);
}

ArchiveValue archiveValueOfLabels(std::span<const LabelRecord> labels) {
  ArchiveValue::Array records;
  records.reserve(labels.size());
  for (const LabelRecord& label : labels) {
    // The location is stored as x then y in double precision, the order in which locationOf reads
    // it back.
    records.emplace_back(ArchiveValue::Dictionary{
        {std::string(locationKey), ArchiveValue(ArchiveValue::Array{label.location.x, label.location.y})},
        {std::string(textKey), ArchiveValue(archivedLabelText(label.text))},
        {std::string(mobileKey), ArchiveValue(label.mobile)}});
  }
  return ArchiveValue(std::move(records));
}

Expected<LabelRecords> labelsOfArchiveValue(const ArchiveValue& value) {
  const ArchiveValue::Array* records = value.arrayValue();
  if (records == nullptr) return unexpected(Error::malformedInput("the labels are not a list"));
  // Records beyond the cap are not examined at all, so a malformed one there does not cause an
  // error. Of 10,250 records the first 10,000 are read and 250 are left out.
  const std::size_t kept = std::min(records->size(), maxStoredLabels);
  LabelRecords labels;
  labels.reserve(kept);
  for (std::size_t index = 0; index < kept; ++index) {
    Expected<LabelRecord> label = labelOf((*records)[index]);
    // One bad record refuses the whole list, including the labels already read. The index in the
    // message counts from zero, so "label 3" is the fourth record.
    if (!label) return unexpected(label.error().withContext("label " + std::to_string(index)));
    labels.push_back(std::move(*label));
  }
  if (records->size() > kept)
    logWarning(displaysLogCategory, "A pane's archive holds " + std::to_string(records->size()) + " labels; the first " +
                                        std::to_string(kept) + " are shown");
  return labels;
}

LabelRecords decodeLabels(KeyedUnarchiver& unarchiver, std::string_view key, std::string_view olderKey,
                          std::string_view transformerName) {
  // The presence of key alone decides which form is read: if its value turns out to be unreadable,
  // the result is empty and the older form is not tried.
  if (unarchiver.containsValueForKey(key)) {
    Expected<ArchiveValue> value = unarchiver.decodeValue(key, AllowedTypes{});
    // A decoding failure is carried over into the result type of labelsOfArchiveValue, so the
    // single check below handles and logs both kinds of error.
    Expected<LabelRecords> labels = value ? labelsOfArchiveValue(*value) : Expected<LabelRecords>(unexpected(value.error()));
    if (labels) return std::move(*labels);
    logWarning(displaysLogCategory, "A pane's labels could not be read and are left out: " + labels.error().message());
    return {};
  }
  // An archive with neither key simply has no labels, so nothing is logged.
  if (!unarchiver.containsValueForKey(olderKey)) return {};
  Expected<Data> older = unarchiver.decodeData(olderKey);
  // The lookup goes by name, so the transformer must be registered before a pane with the older
  // form is decoded; LabelSetTransformer::registerShared does that. A null result is handled
  // together with unreadable bytes.
  const ValueTransformer* transformer = ValueTransformerRegistry::shared().transformer(transformerName);
  if (!older || transformer == nullptr) {
    logWarning(displaysLogCategory, "A pane's labels of the older form could not be read and are left out");
    return {};
  }
  Expected<std::any> read = transformer->reverseTransformedValue(*older);
  // The pointer form of any_cast gives null instead of throwing when the value holds another type,
  // so a transformer that answers something other than LabelRecords leads to an empty list.
  const auto* labels = read ? std::any_cast<LabelRecords>(&*read) : nullptr;
  return labels != nullptr ? *labels : LabelRecords{};
}

}  // namespace tessivane
