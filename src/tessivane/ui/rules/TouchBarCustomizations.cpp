/*
 * Turns a stored list of item identifiers into the items a bar shows, and writes such lists back.
 * Reading is split in two: a static function sorts the entries and reports what it dropped, and
 * the member arrangement logs that report and hands on the items. shownItems then merges them into
 * the bar's defaults. Reading and writing apply the same filter, so a list just written loses
 * nothing when read for the same bar.
 */
#include "tessivane/ui/rules/TouchBarCustomizations.h"

#include <algorithm>
#include <set>

#include "platform/core/Log.h"
#include "platform/settings/UserDefaults.h"
#include "tessivane/ui/LogCategory.h"

namespace tessivane {

namespace {

bool contains(const std::vector<std::string>& list, std::string_view identifier) {
  return std::find(list.begin(), list.end(), identifier) != list.end();
}

std::string describeEntry(const Value& entry) {
  if (const std::string* text = entry.stringValue()) return "\"" + *text + "\"";
  return "an entry that is not a text";
}

}  // namespace

TouchBarCustomizations::ReadArrangement TouchBarCustomizations::arrangementFromValue(const std::optional<Value>& stored,
                                                                                    const TouchBar& bar) {
  ReadArrangement read;
  // Leaves items unset, which means the defaults. An empty array differs: it gives an empty
  // arrangement, which hides the bar's allowed items.
  if (!stored || stored->isNull()) return read;
  const Value::Array* entries = stored->arrayValue();
  if (entries == nullptr) {
    read.wrongType = true;
    return read;
  }
  std::vector<std::string> items;
  std::set<std::string, std::less<>> seen;
  for (const Value& entry : *entries) {
    const std::string* identifier = entry.stringValue();
    // The null test has to come first, as the later ones dereference the pointer. insert reports
    // false for an identifier already seen, so its first place counts.
    if (identifier == nullptr || !contains(bar.customizationAllowedItemIdentifiers, *identifier) || !seen.insert(*identifier).second) {
      read.dropped.push_back(describeEntry(entry));
      continue;
    }
    items.push_back(*identifier);
  }
  read.items = std::move(items);
  return read;
}

std::vector<std::string> TouchBarCustomizations::shownItems(const TouchBar& bar,
                                                            const std::optional<std::vector<std::string>>& arrangement) {
  if (!arrangement) return bar.defaultItemIdentifiers;
  std::vector<std::string> shown;
  bool placed = false;
  for (const std::string& identifier : bar.defaultItemIdentifiers) {
    if (!contains(bar.customizationAllowedItemIdentifiers, identifier)) {
      shown.push_back(identifier);
      continue;
    }
    // With defaults A, P, B, of which A and B are allowed, the arrangement B, C gives B, C, P: it
    // goes in at A, and the later B adds nothing.
    if (!placed) shown.insert(shown.end(), arrangement->begin(), arrangement->end());
    placed = true;
  }
  if (!placed) shown.insert(shown.begin(), arrangement->begin(), arrangement->end());
  return shown;
}

std::optional<std::vector<std::string>> TouchBarCustomizations::arrangement(const TouchBar& bar) const {
  ReadArrangement read = arrangementFromValue(defaults_.objectForKey(bar.customizationIdentifier), bar);
  if (read.wrongType)
    logWarning(uiLogCategory, "The touch strip arrangement \"" + bar.customizationIdentifier +
                                  "\" in the user defaults is not a list of items: the bar shows its default items");
  if (!read.dropped.empty()) {
    std::string names;
    for (const std::string& entry : read.dropped) names += (names.empty() ? "" : ", ") + entry;
    logWarning(uiLogCategory, "The touch strip arrangement \"" + bar.customizationIdentifier + "\" names items the bar does not offer: " +
                                  names + " left out");
  }
  // The move is written out because a member of a local variable is not moved by itself on return.
  return std::move(read.items);
}

Expected<void> TouchBarCustomizations::setArrangement(const TouchBar& bar, const std::vector<std::string>& items) {
  Value::Array entries;
  std::set<std::string, std::less<>> seen;
  // Refused identifiers are skipped without a message. If none is left, an empty array is stored,
  // which is not the same as reset.
  for (const std::string& identifier : items)
    if (contains(bar.customizationAllowedItemIdentifiers, identifier) && seen.insert(identifier).second) entries.emplace_back(identifier);
  return defaults_.setObject(bar.customizationIdentifier, Value(std::move(entries)));
}

Expected<void> TouchBarCustomizations::reset(std::string_view barIdentifier) { return defaults_.removeObjectForKey(barIdentifier); }

}  // namespace tessivane
