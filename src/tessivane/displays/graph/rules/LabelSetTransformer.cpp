// LabelSetTransformer - the older stored form of a pane's labels.
#include "tessivane/displays/graph/rules/LabelSetTransformer.h"

#include <memory>
#include <mutex>
#include <string>

#include "platform/archive/KeyedArchiver.h"
#include "platform/archive/KeyedUnarchiver.h"
#include "platform/archive/RecordPacking.h"
#include "platform/archive/ValueTransformerRegistry.h"
#include "platform/core/Log.h"
#include "tessivane/displays/LogCategory.h"

namespace tessivane {
namespace {

// Used for writing and for reading; a label lacking either key makes labelOfMember fail.
constexpr std::string_view textOfLabelKey = "TextOfLabel";
constexpr std::string_view locationOfLabelKey = "LocationOfLabel";

// Appends x before y, four bytes each, which makes up the 8 bytes given to registerRecordType.
// Narrowing changes values that a float cannot hold exactly: 0.1 comes back as about 0.1000000015.
BoxedRecord floatPointRecord(Point point) {
  Data bytes;
  appendFloat32(bytes, static_cast<float>(point.x));
  appendFloat32(bytes, static_cast<float>(point.y));
  return BoxedRecord{std::string(LabelSetTransformer::floatPointTypeEncoding), std::move(bytes)};
}

Expected<LabelRecord> labelOfMember(const ArchiveValue& member) {
  const ArchiveValue::Dictionary* dictionary = member.dictionaryValue();
  if (dictionary == nullptr) return unexpected(Error::malformedInput("a label is not a dictionary"));
  const auto text = dictionary->find(textOfLabelKey);
  const auto location = dictionary->find(locationOfLabelKey);
  const Data* textBytes = text != dictionary->end() ? text->second.dataValue() : nullptr;
  const BoxedRecord* record = location != dictionary->end() ? location->second.recordValue() : nullptr;
  // The type encoding is compared before any byte is interpreted, so a record with another layout
  // is not mistaken for two floats.
  if (textBytes == nullptr || record == nullptr || record->typeEncoding != LabelSetTransformer::floatPointTypeEncoding)
    return unexpected(Error::malformedInput("a label lacks its text or its location"));
  // The reader moves on with each read, so x must be read before y. A record too short for both is
  // refused by the check that follows.
  RecordReader reader(record->bytes);
  Expected<float> x = reader.readFloat32();
  Expected<float> y = reader.readFloat32();
  if (!x || !y) return unexpected(Error::malformedInput("a label's location is not two floats"));
  Expected<AttributedText> decoded = labelTextOfArchive(*textBytes);
  if (!decoded) return unexpected(decoded.error());
  // This form stores no mobile flag, hence the fixed false; a mobile label written by
  // archivedLabels comes back as not mobile.
  return LabelRecord{Point{*x, *y}, std::move(*decoded), false};
}

Expected<LabelRecords> labelsOfSet(const ArchiveValue& root) {
  const ArchiveSet* set = root.setValue();
  if (set == nullptr) return unexpected(Error::malformedInput("the labels are not a set"));
  LabelRecords labels;
  for (const ArchiveValue& member : set->elements) {
    // The cap is tested before the next member is parsed, so members past it are neither checked
    // nor able to cause an error.
    if (labels.size() == maxStoredLabels) break;
    Expected<LabelRecord> label = labelOfMember(member);
    // One unreadable member refuses the whole set; labelsOfArchive then turns the error into an
    // empty list.
    if (!label) return unexpected(label.error());
    labels.push_back(std::move(*label));
  }
  return labels;
}

}  // namespace

void LabelSetTransformer::registerShared(ArchiveRegistry& registry) {
  static std::once_flag once;
  // The body runs once per process, so only the registry passed in the first call receives the
  // record type. Capturing it by reference works because call_once runs the body before this
  // function returns.
  std::call_once(once, [&registry] {
    registry.registerRecordType(std::string(floatPointTypeEncoding), 8);
    // The class has no fields of its own, so one instance can stand under both names; each
    // registration is given the same shared pointer.
    auto shared = std::make_shared<LabelSetTransformer>();
    ValueTransformerRegistry::shared().registerTransformer(std::string(mapLabelTransformerName), shared);
    ValueTransformerRegistry::shared().registerTransformer(std::string(spectrumLabelTransformerName), shared);
  });
}

Data LabelSetTransformer::archivedLabels(std::span<const LabelRecord> labels) {
  ArchiveSet set;
  for (const LabelRecord& label : labels) {
    set.elements.emplace_back(ArchiveValue::Dictionary{
        {std::string(textOfLabelKey), ArchiveValue(archivedLabelText(label.text))},
        {std::string(locationOfLabelKey), ArchiveValue(floatPointRecord(label.location))}});
  }
  return KeyedArchiver::archivedData(ArchiveValue(std::move(set)));
}

LabelRecords LabelSetTransformer::labelsOfArchive(std::span<const std::uint8_t> bytes, const ArchiveRegistry& registry) {
  // The allowed list names FloatPoint, the struct name inside floatPointTypeEncoding. The registry
  // passed here should be one that knows this record type, which registerShared sees to for the
  // shared registry when called with its default.
  Expected<ArchiveValue> root = KeyedUnarchiver::unarchivedValue(bytes, AllowedTypes{"FloatPoint"}, registry);
  // Folds a failed unarchiving into the same result type, so both failures end in the one log line
  // below.
  Expected<LabelRecords> labels = root ? labelsOfSet(*root) : Expected<LabelRecords>(unexpected(root.error()));
  if (!labels) {
    logWarning(displaysLogCategory, "Stored labels could not be read and are left out: " + labels.error().message());
    return {};
  }
  return std::move(*labels);
}

Expected<Data> LabelSetTransformer::transformedValue(const std::any& value) const {
  // An empty std::any stands for an absent value and is tested first, since the cast below would
  // give null for it and end in the error.
  if (!value.has_value()) return archivedLabels({});
  // The cast matches the exact type only: another container of labels, such as a span, is refused.
  if (const auto* labels = std::any_cast<LabelRecords>(&value)) return archivedLabels(*labels);
  return unexpected(Error::invalidArgument("the label transformers store label records only"));
}

Expected<std::any> LabelSetTransformer::reverseTransformedValue(std::span<const std::uint8_t> bytes) const {
  // A failure has already become an empty list here, so decodeLabels always finds a LabelRecords
  // inside the result and does not see the error itself.
  return std::any(labelsOfArchive(bytes));
}

}  // namespace tessivane
