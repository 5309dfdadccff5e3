// ProteinQuantityDictionary - the stored quantities of a protein.
#include "stored/identifications/ProteinQuantityDictionary.h"

#include <algorithm>

#include <fmt/format.h>

#include "foundations/ProcessDelegateProtocol.h"
#include "foundations/ProcessServices.h"
#include "platform/archive/KeyedUnarchiver.h"
#include "platform/core/Log.h"
#include "platform/settings/UserDefaults.h"
#include "platform/store/ManagedObjectContext.h"
#include "platform/store/PersistentStoreCoordinator.h"
#include "stored/LogCategory.h"

namespace tessivane {
namespace {

// Turns the keyed archive in a protein's quantity attribute into numbers under URI keys and back,
// and builds and resolves those keys. Reading takes one of two routes: decodedProteinQuantities
// copies the entries into a map, while ProteinQuantityEdit views them in the archive's bytes and
// falls back to that map when the direct reader refuses the archive. Both routes write through
// archivedNumberDictionary. Keys are built and split with the separator of the context's services,
// so both ends must see the same one.
constexpr std::string_view defaultProteinQuantitySeparator = "-@@-";

// A key with no stored object counts as on; the flag itself is read only once an object is known
// to exist.
bool proteinQuantityDefaultIsOn(std::string_view key) {
  const UserDefaults& defaults = UserDefaults::standard();
  return !defaults.objectForKey(key) || defaults.boolForKey(key);
}

}  // namespace

std::string_view proteinQuantityURISeparator(const ManagedObjectContext* context) {
  if (const std::optional<ProcessServices> services = ProcessServices::of(context))
    return services->delegate().uriSeparatorString();
  return defaultProteinQuantitySeparator;
}

std::string proteinQuantityKey(const ManagedObject& chromatogram, const ManagedObject* reference) {
  std::string key = chromatogram.objectID().uriRepresentation();
  if (reference != nullptr) {
    // The context of the chromatogram alone decides the separator; that of the reference is not
    // asked.
    key += proteinQuantityURISeparator(chromatogram.managedObjectContext());
    key += reference->objectID().uriRepresentation();
  }
  return key;
}

ProteinQuantityMap decodedProteinQuantities(const std::optional<ArchivedBytes>& archive, const ManagedObject& owner) {
  ProteinQuantityMap quantities;
  // A protein without quantities is an ordinary case and is not logged.
  if (!archive || archive->bytes.empty()) return quantities;
  Expected<ArchiveValue> root = KeyedUnarchiver::unarchivedValue(archive->bytes, AllowedTypes{});
  // A null dictionary covers both an unreadable archive and a root of another type; root still
  // tells them apart for the log.
  const ArchiveValue::Dictionary* dictionary = root ? root->dictionaryValue() : nullptr;
  if (dictionary == nullptr) {
    logWarning(storedLogCategory,
               fmt::format("The quantities of {} cannot be read: {}", owner.objectID().uriRepresentation(),
                           root ? std::string("not a dictionary") : root.error().message()));
    return quantities;
  }
  for (const auto& [key, value] : *dictionary) {
    std::optional<double> number = value.doubleValue();
    if (number)
      quantities.emplace(key, *number);
    else
      logWarning(storedLogCategory, fmt::format("The quantity \"{}\" of {} is no number; ignored", key,
                                                owner.objectID().uriRepresentation()));
  }
  return quantities;
}

ArchivedBytes archivedProteinQuantities(const ProteinQuantityMap& quantities) {
  std::vector<ArchivedNumberEntry> entries;
  entries.reserve(quantities.size());
  // The entries follow the map's ascending key order.
  for (const auto& [key, value] : quantities) entries.push_back({key, value});
  return ArchivedBytes{archivedNumberDictionary(entries)};
}

void ProteinQuantityEdit::read(const std::optional<ArchivedBytes>& archive, const ManagedObject& owner) {
  decoded_.clear();
  read_.clear();
  if (archive && !archive->bytes.empty() && !readArchivedNumberDictionary(archive->bytes, read_)) {
    decoded_ = decodedProteinQuantities(archive, owner);
    // These entries view the keys of decoded_, which is a member so that they stay valid until the
    // next read.
    for (const auto& [key, value] : decoded_) read_.push_back({key, value});
  }
  entries_.assign(read_.begin(), read_.end());
}

void ProteinQuantityEdit::set(std::string_view key, double value) {
  // The binary search needs entries_ in ascending key order, and inserting at the position found
  // keeps it: "b" set between "a" and "c" lands before "c".
  auto at = std::ranges::lower_bound(entries_, key, {}, &ArchivedNumberEntry::key);
  if (at != entries_.end() && at->key == key) at->value = value;
  else entries_.insert(at, {key, value});
}

bool ProteinQuantityEdit::changed() const {
  return !std::ranges::equal(entries_, read_, [](const ArchivedNumberEntry& a, const ArchivedNumberEntry& b) {
    return a.key == b.key && a.value == b.value;
  });
}

ArchivedBytes ProteinQuantityEdit::archived() const { return ArchivedBytes{archivedNumberDictionary(entries_)}; }

ManagedObject* objectOfProteinQuantityKey(ManagedObjectContext& context, std::string_view key) {
  // Without a separator find gives npos, and substr then takes the whole key.
  const std::size_t separator = key.find(proteinQuantityURISeparator(&context));
  std::string_view uri = key.substr(0, separator);
  PersistentStoreCoordinator* coordinator = context.persistentStoreCoordinator();
  // A key that starts with the separator has an empty first part and names nothing.
  if (coordinator == nullptr || uri.empty()) return nullptr;
  std::optional<ManagedObjectID> id = coordinator->managedObjectIDForURIRepresentation(std::string(uri));
  if (!id) return nullptr;
  Expected<ManagedObject*> object = context.existingObjectWithID(*id);
  return object ? *object : nullptr;
}

bool proteinQuantityByNormalizedPeptideSum() {
  return proteinQuantityDefaultIsOn("proteinQuantityByNormalizedPeptideSum");
}
bool referenceQuantityIsMedianOfRelativePeptideQuantities() {
  return proteinQuantityDefaultIsOn("referenceQuantityDisplayIsRelative");
}
bool displayNormalizedProteinQuantities() {
  return proteinQuantityDefaultIsOn("displayNormalizedProteinQuantities");
}

}  // namespace tessivane
