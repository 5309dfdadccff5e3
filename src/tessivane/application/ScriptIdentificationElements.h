// ScriptIdentificationElements - how scripts reach the elements of protein groups, proteins, search
// results and search groups: the sorted lists of their element keys, the reference (specifier) an
// identification object answers, name and index lookups, and the deletion of an element.
//
// Each container keeps a list per element key, ordered by object ID (compareObjectID); an element
// of another class than the key's, a subclass too, is not among them, so that a joined peptide is
// reached through its search group and never through a search result. The lists of search results
// and search groups are kept from their first use and made again only once they are empty; objects
// added later are missing from them until then, and objects deleted later leave them once their
// deletion is saved. The other lists are made at each use.
//
// Main thread only, over the main context.
#pragma once

#include <cstdint>
#include <expected>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/core/Value.h"
#include "platform/store/ManagedObjectID.h"
#include "platform/store/PropertyValue.h"
#include "tessivane/application/ScriptReply.h"
#include "tessivane/application/ScriptSpecifier.h"

namespace tessivane {

class ManagedObject;
class ScriptDataLibrary;

class ScriptIdentificationElements {
public:
  // One element key of a container class: its elements' exact class and the attribute by which a
  // name lookup finds them.
  struct ElementKey {
    std::string_view containerClass;
    std::string_view key;
    std::string_view elementClass;
    std::string_view nameAttribute;
  };
  static constexpr std::string_view sortedProteinsKey = "sortedProteins";
  static constexpr std::string_view sortedPeptidesKey = "sortedPeptides";

  static std::span<const ElementKey> elementKeys();

  // The library answers the references of the objects it lists itself.
  explicit ScriptIdentificationElements(ScriptDataLibrary& library);

  // The list of key of container; empty for a key it does not have.
  ObjectList sortedElements(ManagedObject& container, std::string_view key);
  // The reference of object: the library's for the objects it lists, else an index into its
  // container's list with the container's reference as its path; none for an object of no
  // scriptable class, without container, or missing from its container's list.
  std::optional<ScriptSpecifier> objectSpecifier(ManagedObject& object);
  // The reference of element within container: none when its exact class is none of container's
  // keys' or container's list does not hold this very object.
  std::optional<ScriptSpecifier> objectSpecifierForObject(ManagedObject& container, ManagedObject& element);
  // The indices, ascending, of the elements of key whose name attribute is exactly name; empty for
  // a key the container does not have, but none (left to the caller's own evaluation) for a
  // search group.
  std::optional<std::vector<std::int64_t>> indicesOfElementsNamed(ManagedObject& container, std::string_view key,
                                                                   std::string_view name);
  // What a reference other than by name finds among container's elements: nothing (empty) for a
  // protein group, protein or search result; none (the caller's own evaluation) for a search group.
  static std::optional<std::vector<std::int64_t>> indicesOfOtherSpecifiers(ManagedObject& container);
  // Deletes the element at index of key from container's context (unsaved); a protein group then
  // counts its members again. Only protein groups and proteins delete their elements: another
  // container, another key or an index outside the list fails with commandFailed, and nothing is
  // deleted.
  [[nodiscard]] std::expected<void, ScriptFailure> removeValueAtIndex(ManagedObject& container, std::int64_t index,
                                                                     std::string_view key);

  // New elements of a protein group (proteins) or a protein (peptides) from the records under
  // "resolvedKeyDictionaryArray", in record order, in the container's context (unsaved); the
  // group's count of proteins or peptides grows by their number. A record sets only attributes of
  // the element's entity and ignores every other key; a value the attribute cannot take, or records
  // that are not a list of dictionaries, fail with commandFailed and leave nothing made. Another
  // container makes nothing and fails.
  static std::expected<ObjectList, ScriptFailure> addElement(ManagedObject& container, const Value::Dictionary& arguments);

private:
  ObjectList keptList(ManagedObject& container, std::string_view key, ObjectList made);

  ScriptDataLibrary& library_;
  // The kept lists of search results and search groups, as IDs by (container, key).
  std::map<std::pair<ManagedObjectID, std::string>, std::vector<ManagedObjectID>> kept_;
};

}  // namespace tessivane
