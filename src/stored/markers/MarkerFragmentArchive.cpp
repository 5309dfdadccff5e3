// MarkerFragmentArchive - the archive of a marker fragment group's fragment set.
#include "stored/markers/MarkerFragmentArchive.h"

#include "platform/archive/KeyedArchiver.h"
#include "platform/archive/KeyedUnarchiver.h"

namespace tessivane {
namespace {
// Turns a fragment set into a keyed archive whose root is a list, and reads it back. Both readers
// run through one helper that decodes the bytes, checks the root and then each member, and fails
// as a whole at the first thing that does not fit. They differ only in the registry they hand to
// it: a shared one that decodes fragments as archived, or one built for the call that places them
// in a given group.
constexpr std::string_view markerFragmentTypeNames[] = {MarkerFragment::typeName};

// Types are limited twice, by the list of allowed names and by what the registry can decode.
Expected<MarkerFragmentSet> unarchivedMarkerFragmentSetWith(std::span<const std::uint8_t> bytes,
                                                            const ArchiveRegistry& registry) {
  Expected<ArchiveValue> root = KeyedUnarchiver::unarchivedValue(
      bytes, AllowedTypes(std::span<const std::string_view>(markerFragmentTypeNames)), registry);
  if (!root) return unexpected(root.error());
  const ArchiveValue::Array* list = root->arrayValue();
  if (list == nullptr) return unexpected(Error::malformedInput("marker fragments: the archive's root is not a list"));
  MarkerFragmentSet fragments;
  fragments.reserve(list->size());
  for (const ArchiveValue& element : *list) {
    std::shared_ptr<MarkerFragment> fragment = element.objectAs<MarkerFragment>();
    // One wrong member discards the fragments read so far, so a caller gets the full set or an
    // error.
    if (!fragment) return unexpected(Error::malformedInput("marker fragments: a member is not a fragment"));
    fragments.push_back(std::move(fragment));
  }
  return fragments;
}

}  // namespace

const ArchiveRegistry& markerFragmentArchiveRegistry() {
  struct FragmentRegistry {
    ArchiveRegistry registry;
    FragmentRegistry() {
      registry.registerType(std::string(MarkerFragment::typeName), &MarkerFragment::decodeWithCoder);
    }
  };
  static const FragmentRegistry instance;
  return instance.registry;
}

Data archivedMarkerFragmentSet(const MarkerFragmentSet& fragments) {
  ArchiveValue::Array list;
  list.reserve(fragments.size());
  // Null pointers are left out: a set of A, null, B is archived as the two members A and B.
  for (const std::shared_ptr<MarkerFragment>& fragment : fragments)
    if (fragment) list.emplace_back(fragment);
  return KeyedArchiver::archivedData(ArchiveValue(std::move(list)));
}

Expected<MarkerFragmentSet> unarchivedMarkerFragmentSet(std::span<const std::uint8_t> bytes) {
  return unarchivedMarkerFragmentSetWith(bytes, markerFragmentArchiveRegistry());
}

Expected<MarkerFragmentSet> unarchivedMarkerFragmentSetForGroup(std::span<const std::uint8_t> bytes,
                                                                const ManagedObjectID& group) {
  // Built anew for each call because its decoder carries the group; the shared registry must stay
  // free of any group.
  ArchiveRegistry registry;
  registry.registerType(std::string(MarkerFragment::typeName), [group](KeyedUnarchiver& unarchiver) {
    return MarkerFragment::decodeWithCoderForGroup(unarchiver, group);
  });
  return unarchivedMarkerFragmentSetWith(bytes, registry);
}

}  // namespace tessivane
