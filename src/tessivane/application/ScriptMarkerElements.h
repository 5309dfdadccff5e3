// ScriptMarkerElements - how scripts reach the markers and marker sets of a marker group and the
// fragments of a marker: references (a marker or set within its group's, a fragment within its
// marker's), name lookups in a group, deletions by index and new elements from records.
//
// Main thread only, over the main context.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string_view>
#include <vector>

#include "platform/core/Value.h"
#include "platform/store/PropertyValue.h"
#include "stored/markers/MarkerFragment.h"
#include "tessivane/application/ScriptReply.h"
#include "tessivane/application/ScriptSpecifier.h"

namespace tessivane {

class MolecularMarker;
class MolecularMarkerGroup;
class ScriptDataLibrary;

class ScriptMarkerElements {
public:
  static constexpr std::string_view sortedMarkersKey = "sortedMolecularMarkers";
  static constexpr std::string_view sortedMarkerSetsKey = "sortedMarkerSets";
  static constexpr std::string_view sortedFragmentsKey = "sortedMarkerFragments";

  explicit ScriptMarkerElements(ScriptDataLibrary& library);

  // The reference of a marker group (the library's), of a marker or marker set (within its
  // group's) or nothing for any other object, or one its container does not list.
  std::optional<ScriptSpecifier> objectSpecifier(ManagedObject& object);
  // The reference of fragment within its marker's: none without its group, the group's marker, or
  // when the marker's sorted fragments do not hold this very object (an equal copy is not it).
  std::optional<ScriptSpecifier> objectSpecifierForFragment(const MarkerFragment& fragment);

  // The indices, ascending, of the group's markers or marker sets whose name is exactly name;
  // none (the caller's own evaluation) for another key.
  static std::optional<std::vector<std::int64_t>> indicesOfElementsNamed(MolecularMarkerGroup& group,
                                                                        std::string_view key, std::string_view name);
  // Deletes a group's marker or marker set (unsaved), or removes a marker's fragment by its ID.
  // Another container, another key or an index outside the list fails with commandFailed.
  static std::expected<void, ScriptFailure> removeValueAtIndex(ManagedObject& container, std::int64_t index,
                                                              std::string_view key);
  // New markers and marker sets of group from the records under "resolvedKeyDictionaryArray": a
  // marker set for "className" "MarkerSet" or a record without "mzValue", "retentionTime" and
  // "charge", else a marker; only the entity's attributes are set. A bad record leaves nothing made.
  static std::expected<ObjectList, ScriptFailure> addElement(MolecularMarkerGroup& group,
                                                             const Value::Dictionary& arguments);
  // New fragments of marker (its fragment group made first when it has none), their m/z from
  // "mzValue"; the group's count of fragments grows by one each. A bad record adds none.
  static std::expected<MarkerFragmentSet, ScriptFailure> addElement(MolecularMarker& marker,
                                                                    const Value::Dictionary& arguments);

private:
  ScriptDataLibrary& library_;
};

}  // namespace tessivane
