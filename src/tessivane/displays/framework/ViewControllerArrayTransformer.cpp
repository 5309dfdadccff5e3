/*
 * Packs rows of display managers into nested archives and unpacks them again. Each level is
 * archived on its own and stored in the one above as an opaque byte string, so opening a level
 * does not parse the levels inside it. byteStrings is the shared gate for both array levels;
 * decodedList then hands each string to the environment, and decodedRows filters what comes back.
 */
#include "tessivane/displays/framework/ViewControllerArrayTransformer.h"

#include <algorithm>
#include <any>

#include "platform/archive/KeyedArchiver.h"
#include "platform/archive/KeyedUnarchiver.h"
#include "platform/core/Log.h"
#include "tessivane/displays/LogCategory.h"
#include "tessivane/displays/framework/DisplayPane.h"
#include "tessivane/displays/framework/DisplayPane_DisplayManager.h"
#include "tessivane/displays/framework/PaneKindRegistry.h"

namespace tessivane {

Data ViewControllerArrayTransformer::encodedList(const Row& managers) const {
  ArchiveValue::Array items;
  items.reserve(managers.size());
  for (const Manager& manager : managers)
    if (manager != nullptr) items.emplace_back(environment_.kinds().encode(*manager));
  return KeyedArchiver::archivedData(ArchiveValue(std::move(items)));
}

// A row holding just null managers is not empty here, so it is stored as an empty list;
// decodedRows drops it when reading.
Data ViewControllerArrayTransformer::encodedRows(const Rows& rows) const {
  ArchiveValue::Array items;
  items.reserve(rows.size());
  for (const Row& row : rows)
    if (!row.empty()) items.emplace_back(encodedList(row));
  return KeyedArchiver::archivedData(ArchiveValue(std::move(items)));
}

Expected<std::vector<Data>> ViewControllerArrayTransformer::byteStrings(std::span<const std::uint8_t> archive) {
  DecodeLimits limits = KeyedUnarchiver::defaultLimits();
  limits.maxBytes = maxArchiveBytes;
  // Few levels suffice because the inner archives are plain bytes at this point; each gets its own
  // limits when it is opened in turn.
  limits.maxDepth = 4;
  limits.maxElements = maxItems + 16;
  Expected<ArchiveValue> root = KeyedUnarchiver::unarchivedValue(archive, AllowedTypes{}, ArchiveRegistry::shared(), limits);
  if (!root) return unexpected(root.error());
  const ArchiveValue::Array* items = root->arrayValue();
  if (items == nullptr) return unexpected(Error::invalidArgument("the archive is not an array"));
  // The element limit above is slightly looser than maxItems, so this check sets the exact cap.
  if (items->size() > maxItems) return unexpected(Error::invalidArgument("the archive holds too many items"));
  std::vector<Data> strings;
  strings.reserve(items->size());
  for (const ArchiveValue& item : *items) {
    const Data* bytes = item.dataValue();
    if (bytes == nullptr) return unexpected(Error::invalidArgument("an item of the archive is not a byte string"));
    strings.push_back(*bytes);
  }
  return strings;
}

Expected<ViewControllerArrayTransformer::Row> ViewControllerArrayTransformer::decodedList(std::span<const std::uint8_t> archive) const {
  Expected<std::vector<Data>> items = byteStrings(archive);
  if (!items) return unexpected(items.error());
  Row managers;
  managers.reserve(items->size());
  // Results are kept even when null or not restored, so that position i in the row still matches
  // item i of the archive.
  for (const Data& item : *items) managers.push_back(environment_.decodePane(item));
  return managers;
}

ViewControllerArrayTransformer::Rows ViewControllerArrayTransformer::decodedRows(std::span<const std::uint8_t> archive,
                                                                               std::size_t* lost) const {
  std::size_t lostHere = 0;
  Rows rows;
  // No bytes means nothing was stored: no rows, no warning, and lost is not written.
  if (archive.empty()) return rows;
  Expected<std::vector<Data>> rowArchives = byteStrings(archive);
  if (!rowArchives) {
    logWarning(displaysLogCategory, "First level error when unpacking visible view controllers. Reason: " + rowArchives.error().message());
    // The number of rows inside is unknown here, so the whole archive counts as one loss.
    if (lost != nullptr) *lost = 1;
    return rows;
  }
  for (const Data& rowArchive : *rowArchives) {
    Expected<Row> row = decodedList(rowArchive);
    if (!row) {
      logWarning(displaysLogCategory, "Second level error when unpacking visible view controllers. Reason: " + row.error().message());
      ++lostHere;
      continue;
    }
    // erase_if returns how many it removed. With one unreadable row and another that loses two of
    // its three managers, lost becomes 3: an unreadable row counts once, whatever it held.
    lostHere += std::erase_if(*row, [](const Manager& manager) { return manager == nullptr || manager->couldNotBeRestored(); });
    if (!row->empty()) rows.push_back(std::move(*row));
  }
  if (lost != nullptr) *lost = lostHere;
  return rows;
}

Expected<Data> ViewControllerArrayTransformer::transformedValue(const std::any& value) const {
  // The pointer form of any_cast gives nullptr for another type instead of throwing, so a wrong
  // value becomes an error result.
  const Rows* rows = std::any_cast<Rows>(&value);
  if (rows == nullptr) return unexpected(Error::invalidArgument("the visible panes are not rows of display managers"));
  return encodedRows(*rows);
}

Expected<std::any> ViewControllerArrayTransformer::reverseTransformedValue(std::span<const std::uint8_t> bytes) const {
  return std::any(decodedRows(bytes));
}

}  // namespace tessivane
