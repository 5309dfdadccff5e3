// ChromatographicIonArchive - the archives of ion sets and pasted ions.
#include "stored/ions/ChromatographicIonArchive.h"

#include "platform/archive/KeyedArchiver.h"
#include "platform/archive/KeyedUnarchiver.h"
#include "stored/ions/ChromatographicNormIon.h"

namespace tessivane {
namespace {

// Archives a set of ions and reads back either such a set or a single pasted ion. Both ways of
// reading use ionArchiveRegistry() to find the decoder for a type name, and a list of allowed
// types such as this one. A further ion class has to be added to both places. A set is read
// completely or answered with an error, whereas a pasted ion that fails becomes nullptr.
constexpr std::string_view ionTypeNames[] = {ChromatographicIon::typeName, ChromatographicNormIon::typeName};

// One ion is a few numbers and two URIs.
constexpr DecodeLimits pastedIonLimits{.maxBytes = std::size_t{1} << 16, .maxDepth = 8, .maxElements = 256,
                                       .maxDecodedBytes = std::size_t{1} << 20};

}  // namespace

const ArchiveRegistry& ionArchiveRegistry() {
  struct IonRegistry {
    ArchiveRegistry registry;
    IonRegistry() {
      registry.registerType(std::string(ChromatographicIon::typeName), &ChromatographicIon::decodeWithCoder);
      registry.registerType(std::string(ChromatographicNormIon::typeName), &ChromatographicNormIon::decodeWithCoder);
    }
  };
  // Built once, on the first call, and kept for the rest of the process, so the returned reference
  // stays valid.
  static const IonRegistry instance;
  return instance.registry;
}

// Null pointers are skipped, so the archive may hold fewer members than ions; an empty list gives
// an archived empty set.
Data archivedIonSet(const ChromatographicIonSet& ions) {
  ArchiveSet set;
  for (const std::shared_ptr<ChromatographicIon>& ion : ions)
    if (ion) set.elements.emplace_back(ion);
  return KeyedArchiver::archivedData(ArchiveValue(std::move(set)));
}

Expected<ChromatographicIonSet> unarchivedIonSet(std::span<const std::uint8_t> bytes) {
  Expected<ArchiveValue> root =
      KeyedUnarchiver::unarchivedValue(bytes, AllowedTypes(std::span<const std::string_view>(ionTypeNames)),
                                       ionArchiveRegistry());
  if (!root) return unexpected(root.error());
  const ArchiveSet* set = root->setValue();
  if (set == nullptr) return unexpected(Error::malformedInput("ions: the archive's root is not a set"));
  ChromatographicIonSet ions;
  ions.reserve(set->elements.size());
  // One member that is not an ion rejects the whole set, so a caller does not take a shortened set
  // for the complete one.
  for (const ArchiveValue& element : set->elements) {
    std::shared_ptr<ChromatographicIon> ion = element.objectAs<ChromatographicIon>();
    if (!ion) return unexpected(Error::malformedInput("ions: a member is not an ion"));
    ions.push_back(std::move(ion));
  }
  return ions;
}

// Input is held to 65,536 bytes and 1,048,576 decoded bytes. The reason for a failure is dropped.
std::shared_ptr<ChromatographicIon> pastedIonArchive(const Data& bytes, AllowedTypes allowed) {
  Expected<std::shared_ptr<ChromatographicIon>> ion =
      KeyedUnarchiver::unarchivedObject<ChromatographicIon>(bytes, allowed, ionArchiveRegistry(), pastedIonLimits);
  return ion ? *ion : nullptr;
}

// Also accepts a ChromatographicNormIon, answered through a pointer to its base class.
std::shared_ptr<ChromatographicIon> pastedIonArchive(const Data& bytes) {
  return pastedIonArchive(bytes, AllowedTypes(std::span<const std::string_view>(ionTypeNames)));
}

}  // namespace tessivane
