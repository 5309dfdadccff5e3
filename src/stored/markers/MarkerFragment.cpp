// MarkerFragment - one fragment ion of a marker fragment group: values, correlation times, archive.
#include "stored/markers/MarkerFragment.h"

#include <algorithm>

#include <fmt/format.h>

#include "foundations/ProcessAlias.h"
#include "foundations/ProcessDelegateProtocol.h"
#include "platform/archive/KeyedArchiver.h"
#include "platform/archive/KeyedUnarchiver.h"
#include "platform/core/Log.h"
#include "platform/store/ManagedObjectContext.h"
#include "stored/Chromatogram.h"
#include "stored/LogCategory.h"
#include "stored/MarkerFragmentGroup.h"
#include "stored/groups/ArchivedObjectURIs.h"

namespace tessivane {
namespace {

// Keeps a fragment's m/z and its correlation times per chromatogram, and carries both through a
// keyed archive. Chromatograms are matched by the URI string of their object ID; the group is held
// as an ID and looked up in the context when needed. Changing the m/z or a single chromatogram's
// time ends in refreshGroupFragments, without which the group would not learn that its archived
// set is out of date. In the archive the entries are two parallel lists, URI strings and time
// lists, matched by index.
constexpr std::string_view fragmentIdKey = "id";
constexpr std::string_view fragmentMzValueKey = "mzValue";
constexpr std::string_view fragmentURIStringsKey = "correlationBasedTimeInChromatograms_chromatogramURIString";
constexpr std::string_view fragmentTimesKey = "correlationBasedTimeInChromatograms_correlationBasedTimes";
constexpr std::string_view fragmentGroupURIKey = "markerFragmentGroupURI";

// Entries are compared by this exact text, so setting and looking up must both build it here.
std::string chromatogramURIString(const Chromatogram& chromatogram) {
  return chromatogram.objectID().uriRepresentation();
}

// The lists of an archived fragment: strings, and lists of numbers; nullopt for anything else.
std::optional<std::vector<std::string>> archivedURIStrings(const ArchiveValue& value) {
  const ArchiveValue::Array* array = value.arrayValue();
  if (array == nullptr) return std::nullopt;
  std::vector<std::string> strings;
  strings.reserve(array->size());
  for (const ArchiveValue& element : *array) {
    const std::string* text = element.stringValue();
    // One wrong element voids the whole list: skipping it would shift the later strings against
    // their time lists.
    if (text == nullptr) return std::nullopt;
    strings.push_back(*text);
  }
  return strings;
}

// Inner lists may differ in length or be empty: [[1.5, 1.7], []] reads as two lists, the second
// without times. A single element that is no number voids everything.
std::optional<std::vector<std::vector<double>>> archivedTimeLists(const ArchiveValue& value) {
  const ArchiveValue::Array* array = value.arrayValue();
  if (array == nullptr) return std::nullopt;
  std::vector<std::vector<double>> lists;
  lists.reserve(array->size());
  for (const ArchiveValue& element : *array) {
    const ArchiveValue::Array* times = element.arrayValue();
    if (times == nullptr) return std::nullopt;
    // The reference stays valid while it is filled, because lists gets no further element until
    // the next round.
    std::vector<double>& list = lists.emplace_back();
    list.reserve(times->size());
    for (const ArchiveValue& time : *times) {
      std::optional<double> number = time.doubleValue();
      if (!number) return std::nullopt;
      list.push_back(*number);
    }
  }
  return lists;
}

}  // namespace

MarkerFragment::MarkerFragment(double mzValue, ManagedObjectContext* context, const Uuid& id,
                               std::optional<ManagedObjectID> markerFragmentGroupID)
    : id_(id), mzValue_(mzValue), context_(context), groupID_(std::move(markerFragmentGroupID)) {}

std::shared_ptr<MarkerFragment> MarkerFragment::copy() const {
  // Passes the context in effect, not context_: a fragment that relied on the process's main
  // context yields a copy bound to it.
  return std::make_shared<MarkerFragment>(mzValue_, managedObjectContext(), Uuid::random(), groupID_);
}

std::shared_ptr<MarkerFragment> MarkerFragment::exactCopy() const {
  auto copied = std::make_shared<MarkerFragment>(mzValue_, managedObjectContext(), id_, groupID_);
  // The constructor takes no entries, so they are assigned afterwards; the group is not told of
  // the new object.
  copied->entries_ = entries_;
  return copied;
}

ManagedObjectContext* MarkerFragment::managedObjectContext() const {
  // A context of its own takes precedence over the process's. The result can be null, so callers
  // have to test it.
  if (context_ != nullptr) return context_;
  if (ProcessDelegateProtocol* delegate = ProcessAlias::delegate()) return &delegate->managedObjectContext();
  return nullptr;
}

void MarkerFragment::setMzValue(double mz) {
  // Assigned before the group is told, so the group hears of a change already in place. An equal
  // value is reported as well.
  mzValue_ = mz;
  refreshGroupFragments();
}

std::optional<std::string> MarkerFragment::markerFragmentGroupURI() const {
  if (!groupID_) return std::nullopt;
  return groupID_->uriRepresentation();
}

// The group

MarkerFragmentGroup* MarkerFragment::markerFragmentGroup() const {
  ManagedObjectContext* context = managedObjectContext();
  // A fragment without group or context is an ordinary state and passes without a log line, unlike
  // a failed lookup.
  if (!groupID_ || context == nullptr) return nullptr;
  Expected<ManagedObject*> object = context->existingObjectWithID(*groupID_);
  if (!object) {
    logWarning(storedLogCategory,
               "Internal error. The marker fragment group of a marker fragment could not be retrieved.");
    return nullptr;
  }
  return dynamic_cast<MarkerFragmentGroup*>(*object);
}

// Object IDs are permanent from insert on, so the group's ID can be recorded as it is.
void MarkerFragment::setMarkerFragmentGroup(const MarkerFragmentGroup* group) {
  // Since null is ignored, an existing link is removed through setMarkerFragmentGroupID instead.
  if (group == nullptr) return;
  groupID_ = group->objectID();
}

// Only the attribute is marked changed: the member objects stay those their holders have, so a
// later change made through the same fragment is stored too.
void MarkerFragment::refreshGroupFragments() const {
  MarkerFragmentGroup* group = markerFragmentGroup();
  // Without a reachable group the change stays in this object alone and nobody is told.
  if (group != nullptr) group->markerFragmentDidChange();
}

// Correlation times

const FragmentCorrelationEntry* MarkerFragment::entryFor(const Chromatogram* chromatogram) const {
  if (chromatogram == nullptr) return nullptr;
  const std::string key = chromatogramURIString(*chromatogram);
  auto found = std::ranges::find(entries_, key, &FragmentCorrelationEntry::chromatogramURIString);
  // Points into entries_, so it is valid only until the list changes. Should a URI occur twice,
  // the first entry counts.
  return found != entries_.end() ? &*found : nullptr;
}

std::optional<double> MarkerFragment::correlationBasedTimeIn(const Chromatogram* chromatogram) const {
  const FragmentCorrelationEntry* entry = entryFor(chromatogram);
  // An entry may exist with no times, for instance when read from an archive; it then answers like
  // a missing one, and front() is not called on an empty list.
  if (entry == nullptr || entry->correlationBasedTimes.empty()) return std::nullopt;
  return entry->correlationBasedTimes.front();
}

std::vector<double> MarkerFragment::correlationBasedTimesIn(const Chromatogram* chromatogram) const {
  const FragmentCorrelationEntry* entry = entryFor(chromatogram);
  return entry != nullptr ? entry->correlationBasedTimes : std::vector<double>{};
}

void MarkerFragment::setCorrelationBasedTimeIn(std::optional<double> time, const Chromatogram* chromatogram) {
  // Without a chromatogram there is no key, so neither the entries nor the group are touched.
  if (chromatogram == nullptr) return;
  const std::string key = chromatogramURIString(*chromatogram);
  auto found = std::ranges::find(entries_, key, &FragmentCorrelationEntry::chromatogramURIString);
  if (found != entries_.end()) {
    // The whole entry is replaced, further times included: {4.2, 4.8} set to 4.5 becomes {4.5}.
    // The entry keeps its place in the list.
    if (time) *found = FragmentCorrelationEntry{key, {*time}};
    else entries_.erase(found);
  } else if (time) {
    entries_.push_back(FragmentCorrelationEntry{key, {*time}});
  }
  // Reached on each path with a chromatogram, even when a time is cleared that had no entry.
  refreshGroupFragments();
}

bool MarkerFragment::isCorrelatedWithMarkerIn(const Chromatogram* chromatogram) const {
  std::optional<double> time = correlationBasedTimeIn(chromatogram);
  // A stored 0 means no correlation although the entry exists: 12.3 answers true, 0 and a missing
  // time answer false.
  return time.has_value() && *time != 0;
}

// Key-value access

std::optional<ArchiveValue> MarkerFragment::valueForKey(std::string_view key) const {
  if (key == fragmentMzValueKey) return ArchiveValue(mzValue_);
  return std::nullopt;
}

void MarkerFragment::setValueForKey(const ArchiveValue& value, std::string_view key) {
  if (key != fragmentMzValueKey) return;
  // Only the two number kinds pass, which is what allows the optional to be dereferenced on the
  // next line.
  if (value.kind() != ArchiveValue::Kind::integer && value.kind() != ArchiveValue::Kind::real) return;
  mzValue_ = *value.doubleValue();
  refreshGroupFragments();
}

// Archive

void MarkerFragment::encodeWithCoder(KeyedArchiver& archiver) const {
  archiver.encodeString(fragmentIdKey, id_.string());
  archiver.encodeDouble(fragmentMzValueKey, mzValue_);
  ArchiveValue::Array uriStrings;
  ArchiveValue::Array timeLists;
  uriStrings.reserve(entries_.size());
  timeLists.reserve(entries_.size());
  // Both lists are filled in the same pass, so index i of one belongs to index i of the other. An
  // entry without times still adds an empty list, or the lengths would differ and the decoder
  // would drop all entries.
  for (const FragmentCorrelationEntry& entry : entries_) {
    uriStrings.emplace_back(entry.chromatogramURIString);
    ArchiveValue::Array times(entry.correlationBasedTimes.begin(), entry.correlationBasedTimes.end());
    timeLists.emplace_back(std::move(times));
  }
  archiver.encodeValue(fragmentURIStringsKey, ArchiveValue(std::move(uriStrings)));
  archiver.encodeValue(fragmentTimesKey, ArchiveValue(std::move(timeLists)));
  // Without a group the key is left out. decodeWithCoder refuses such an archive, while
  // decodeWithCoderForGroup can still read it.
  if (groupID_) archiver.encodeUrl(fragmentGroupURIKey, archivedObjectURI(*groupID_));
}

Expected<std::shared_ptr<Archivable>> MarkerFragment::decodeWithCoder(KeyedUnarchiver& unarchiver) {
  // Two layers are tested in turn: the outer one fails when the URI cannot be decoded, the inner
  // one is empty when no group is named. Only then is the double dereference below valid.
  Expected<std::optional<ManagedObjectID>> group = decodeArchivedObjectID(unarchiver, fragmentGroupURIKey);
  if (!group) return unexpected(group.error());
  if (!*group)
    return unexpected(Error::malformedInput(
        fmt::format("{}: the marker fragment names no fragment group of this store", unarchiver.currentPath())));
  return decodeWithCoderForGroup(unarchiver, **group);
}

Expected<std::shared_ptr<Archivable>> MarkerFragment::decodeWithCoderForGroup(KeyedUnarchiver& unarchiver,
                                                                              const ManagedObjectID& group) {
  // A missing, undecodable or malformed id is no error. The fragment gets a random one, so
  // decoding the same bytes again gives another id.
  std::optional<Uuid> read;
  if (unarchiver.containsValueForKey(fragmentIdKey))
    if (Expected<std::string> text = unarchiver.decodeString(fragmentIdKey)) read = Uuid::fromString(*text);
  const Uuid id = read ? *read : Uuid::random();
  // Stricter than the id: a missing m/z reads as 0, but one that is present and unreadable fails
  // the whole fragment.
  double mz = 0;
  if (unarchiver.containsValueForKey(fragmentMzValueKey)) {
    Expected<double> read = unarchiver.decodeDouble(fragmentMzValueKey);
    if (!read) return unexpected(read.error());
    mz = *read;
  }
  // Made without a context, so it uses the process's main context until its group sets one.
  auto fragment = std::make_shared<MarkerFragment>(mz, nullptr, id, group);
  if (unarchiver.containsValueForKey(fragmentURIStringsKey) && unarchiver.containsValueForKey(fragmentTimesKey)) {
    Expected<ArchiveValue> strings = unarchiver.decodeValue(fragmentURIStringsKey, {});
    Expected<ArchiveValue> times = unarchiver.decodeValue(fragmentTimesKey, {});
    // Correlation entries are optional: an undecodable list or a wrong element leaves the fragment
    // with none, and decoding still succeeds.
    std::optional<std::vector<std::string>> uris = strings ? archivedURIStrings(*strings) : std::nullopt;
    std::optional<std::vector<std::vector<double>>> lists = times ? archivedTimeLists(*times) : std::nullopt;
    // Pairing by index needs equal lengths: 3 URI strings with 2 time lists give no entries at
    // all, not 2.
    if (uris && lists && uris->size() == lists->size()) {
      fragment->entries_.reserve(uris->size());
      for (std::size_t i = 0; i < uris->size(); ++i)
        fragment->entries_.push_back(FragmentCorrelationEntry{std::move((*uris)[i]), std::move((*lists)[i])});
    }
  }
  return std::static_pointer_cast<Archivable>(fragment);
}

}  // namespace tessivane
