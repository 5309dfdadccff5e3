// MaxQuantValueConversion - values of MaxQuant fields.
#include "idforge/MaxQuantValueConversion.h"

#include <fmt/format.h>

#include <array>
#include <cstdint>

#include "idforge/LogCategory.h"
#include "idforge/MascotTextValues.h"
#include "platform/core/Log.h"
#include "platform/store/ManagedObject.h"
#include "platform/text/NumberParsing.h"
#include "stored/PeptideID.h"
#include "stored/ProteinID.h"

namespace tessivane {
namespace {

// Turns the text of a table field into a typed value and sets it on a protein or peptide
// identification. Entity name and attribute together pick a kind, and the kind picks the number
// parser. An empty numeric field gives no value, and setAttributeFromField() then leaves the
// object untouched, whereas an empty text field is stored as an empty string. A value the object
// refuses is logged and dropped, and the caller is not told.
enum class MaxQuantValueKind { text, integer, float32, float64, kilodaltons };

// Attributes not named here fall through to text, so a further numeric attribute of proteins has
// to be added to this list to be parsed as a number.
MaxQuantValueKind proteinValueKind(std::string_view attribute) {
  using Keys = ProteinID::Keys;
  if (attribute == Keys::sequenceCoverage) return MaxQuantValueKind::float64;
  if (attribute == Keys::mass) return MaxQuantValueKind::kilodaltons;
  if (attribute == Keys::sequenceLength || attribute == Keys::idNumber) return MaxQuantValueKind::integer;
  return MaxQuantValueKind::text;
}

MaxQuantValueKind peptideValueKind(std::string_view attribute) {
  using Keys = PeptideID::Keys;
  // The second entry is a key path that leads from the peptide to its protein; it is compared as
  // one whole string.
  constexpr std::array integers{Keys::queryNumber, std::string_view("proteinID.idNumber"), Keys::charge,
                                Keys::numberOfMatches};
  constexpr std::array floats{Keys::calculatedMass, Keys::elutionTime, Keys::identityThreshold, Keys::score,
                              Keys::deltaScore};
  for (std::string_view key : integers)
    if (attribute == key) return MaxQuantValueKind::integer;
  for (std::string_view key : floats)
    if (attribute == key) return MaxQuantValueKind::float32;
  if (attribute == Keys::mzValue) return MaxQuantValueKind::float64;
  return MaxQuantValueKind::text;
}

// The entity is looked at first, so an attribute is judged only by the list of its own entity. Any
// other entity gets text.
MaxQuantValueKind maxQuantValueKind(std::string_view entityName, std::string_view attribute) {
  if (entityName == ProteinID::entityName) return proteinValueKind(attribute);
  if (entityName == PeptideID::entityName) return peptideValueKind(attribute);
  return MaxQuantValueKind::text;
}

}  // namespace

std::optional<PropertyValue> MaxQuantValueConversion::convertValueString(std::string_view text,
                                                                         std::string_view entityName,
                                                                         std::string_view attribute) {
  MaxQuantValueKind kind = maxQuantValueKind(entityName, attribute);
  // Must precede the test for empty text, which would otherwise leave empty text attributes unset.
  if (kind == MaxQuantValueKind::text) return PropertyValue(std::string(text));
  if (text.empty()) return std::nullopt;
  switch (kind) {
    case MaxQuantValueKind::integer:
      return PropertyValue(leadingInteger(text));
    case MaxQuantValueKind::float32:
      return PropertyValue(mascotFloatValue(text));
    case MaxQuantValueKind::float64:
      return PropertyValue(leadingDouble(text));
    case MaxQuantValueKind::kilodaltons:
      // Scales kilodaltons to daltons: a field "52.3" is stored as 52300.
      return PropertyValue(leadingDouble(text) * 1000.0);
    // Text has already returned above; the case is there so that the switch names each kind.
    case MaxQuantValueKind::text:
      break;
  }
  return PropertyValue(std::string(text));
}

void MaxQuantValueConversion::setAttributeFromField(ManagedObject& object, std::string_view entityName,
                                                    std::string_view attribute, std::string_view field) {
  std::optional<PropertyValue> value = convertValueString(field, entityName, attribute);
  if (!value) return;
  // The value has been moved away by the time an error is logged, so the message quotes the
  // field's text instead.
  if (Expected<void> set = object.setValueForKey(attribute, std::move(*value)); !set)
    logError(idforgeLogCategory, fmt::format("The value \"{}\" could not be set as {}.{}: {}", field, entityName,
                                             attribute, set.error().description()));
}

}  // namespace tessivane
