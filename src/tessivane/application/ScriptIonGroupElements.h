// ScriptIonGroupElements - how scripts reach the chromatographic ions of an ion group: the
// reference of an ion (its index in the group's ions sorted by m/z, within the group's reference),
// the deletion of an ion by index and new ions made from records.
//
// Main thread only, over the main context.
#pragma once

#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "platform/core/Value.h"
#include "tessivane/application/ScriptReply.h"
#include "tessivane/application/ScriptSpecifier.h"

namespace tessivane {

class ChromatographicIon;
class IonGroup;
class ScriptDataLibrary;

class ScriptIonGroupElements {
public:
  static constexpr std::string_view sortedIonsKey = "sortedChromatographicIons";
  static constexpr std::string_view recordsArgument = "resolvedKeyDictionaryArray";

  explicit ScriptIonGroupElements(ScriptDataLibrary& library);

  // The reference of ion within group: none for an object of another class than exactly an ion
  // (a normalised ion too), one the group does not hold (this very object) or a group the library
  // does not list.
  std::optional<ScriptSpecifier> objectSpecifierForObject(IonGroup& group, const ChromatographicIon& ion);
  // Removes the ion at index of the group's sorted ions. Another key or an index outside the list
  // fails with commandFailed and removes nothing.
  static std::expected<void, ScriptFailure> removeValueAtIndex(IonGroup& group, std::int64_t index,
                                                              std::string_view key);
  // New ions from records, added to the group as one set; the group's count of ions grows by their
  // number. A record sets the ion's attributes ("mzValue", "chargeState", "elutionTime",
  // "elutionTimeMeasured", "mzMeasured") and ignores any other key; an attribute that is not a
  // finite number (a whole one for the charge state), or records that are not a list of
  // dictionaries, fail with commandFailed and add nothing.
  static std::expected<std::vector<std::shared_ptr<ChromatographicIon>>, ScriptFailure> addElement(
      IonGroup& group, const Value::Dictionary& arguments);

private:
  ScriptDataLibrary& library_;
};

}  // namespace tessivane
