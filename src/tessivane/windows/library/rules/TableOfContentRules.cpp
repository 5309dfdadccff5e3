// TableOfContentRules - the arithmetic of the library window's source list.
#include "tessivane/windows/library/rules/TableOfContentRules.h"

#include <fmt/format.h>

#include <algorithm>
#include <utility>

#include "foundations/ValueComparisons.h"

namespace tessivane {

// The strict less-than makes equal names answer false both ways, which a sort needs from its
// comparison.
bool collectionNameComesBefore(std::string_view name, std::string_view other) {
  return compareTextWithNumbers(name, other, false) < 0;
}

// Only the last path in the selection counts, whatever the paths before it hold. With 5
// collections and {1, 2} last, the new one goes to index 3; an outdated {1, 9} is held to 5, the
// end. A path of one index, or one outside group 1, also gives the end.
std::size_t collectionInsertionIndex(std::size_t collectionCount, const std::vector<TableOfContentPath>& selection) {
  if (collectionCount == 0) return 0;
  if (!selection.empty()) {
    const TableOfContentPath& last = selection.back();
    if (last.size() >= 2 && last[0] == 1) return std::min(last[1] + 1, collectionCount);
  }
  return collectionCount;
}

TableOfContentPath selectionAfterRemoval(std::size_t remainingCollections, std::size_t smallestRemovedIndex) {
  // This must come before the subtraction below, which would wrap around for an unsigned 0.
  if (remainingCollections == 0) return {0, 0};
  // With 3 collections left and 1 the smallest removed index, the result is {1, 1}; with 3 removed
  // it is {1, 2}, the last one.
  return {1, std::min(remainingCollections - 1, smallestRemovedIndex)};
}

std::string collectionRemovalQuestion(const std::vector<std::string>& names) {
  if (names.empty()) return {};
  if (names.size() > 1) return fmt::format("Really deleting {} data collections ?", names.size());
  // An unnamed collection gets its own wording, so that the question does not show an empty pair
  // of quotes.
  if (names.front().empty()) return "Really deleting a data collection ?";
  return fmt::format("Really deleting data collection \"{}\" ?", names.front());
}

std::optional<std::string> editedCollectionName(std::string_view typed) {
  std::string name(typed);
  // Doing this before the trim lets the trim look for spaces alone: "\tSet 1\n" becomes " Set 1 "
  // and then "Set 1".
  std::ranges::replace_if(name, [](char c) { return c == '\n' || c == '\r' || c == '\t'; }, ' ');
  const std::size_t first = name.find_first_not_of(' ');
  if (first == std::string::npos) return std::nullopt;
  name = name.substr(first, name.find_last_not_of(' ') - first + 1);
  if (name.size() > maximumCollectionNameLength) {
    // The text is longer than the limit here, so name[cut] is a valid byte, the first one to be
    // dropped. While it is a UTF-8 continuation byte (10xxxxxx) the cut moves back to the start of
    // that character. A two-byte character at bytes 1023 and 1024 moves the cut to 1023 and is
    // dropped whole.
    std::size_t cut = maximumCollectionNameLength;
    while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80) --cut;
    name.resize(cut);
  }
  return name;
}

std::string proposedCollectionName(std::string_view base, const std::vector<std::string>& names) {
  const auto taken = [&names](const std::string& name) { return std::ranges::find(names, name) != names.end(); };
  std::string name(base);
  // The bare base is tried first. With "Set" and "Set 3" taken, "Set" fails and "Set 2" is free,
  // so gaps are filled. The loop ends because names is finite.
  for (std::size_t number = 2; taken(name); ++number) name = fmt::format("{} {}", base, number);
  return name;
}

std::string_view tableOfContentRowToolTip(std::string_view identifier, bool isCollection, bool showInfoMessages) {
  if (!showInfoMessages) return {};
  // Tested before the table, so a collection that the user named "Spectra" still gets the
  // collection tip.
  if (isCollection) return "Displays the data objects of the data collection";
  static constexpr std::pair<std::string_view, std::string_view> tips[] = {
      {"LIBRARY", "Displays all imported data objects"},
      {"COLLECTIONS", "Displays all user created data collections"},
      {"Spectra", "Displays the imported spectra"},
      {"Chromatograms", "Displays the imported chromatograms"},
      {"Database Searches", "Displays the imported database searches"},
      {"Ion Groups", "Displays the imported ion groups"},
      {"Object Store", "Displays the stored work-objects"},
  };
  for (const auto& [entry, tip] : tips)
    if (entry == identifier) return tip;
  return {};
}

Value::Dictionary LibraryWindowState::encode() const {
  Value::Dictionary state;
  // Without a selection the key is left out, and decode answers {0, 0} for a missing key.
  if (selection) {
    Value::Array path;
    for (std::size_t index : *selection) path.emplace_back(static_cast<std::int64_t>(index));
    state.emplace(std::string(selectionKey), Value(std::move(path)));
  }
  state.emplace(std::string(styleButtonStateKey), Value(styleButtonEnabled.value_or(false)));
  state.emplace(std::string(styleButtonSelectionKey), Value(styleSegment));
  return state;
}

namespace {

// Takes a null pointer for a missing key, and refuses the whole path when one element is unfit
// instead of keeping the part before it.
std::optional<TableOfContentPath> decodedPath(const Value* value) {
  const Value::Array* array = value != nullptr ? value->arrayValue() : nullptr;
  if (array == nullptr || array->empty() || array->size() > 2) return std::nullopt;
  TableOfContentPath path;
  for (const Value& index : *array) {
    const std::optional<std::int64_t> number = index.integerValue();
    // The sign is checked before the cast, as -1 would turn into a huge index.
    if (!number || *number < 0) return std::nullopt;
    path.push_back(static_cast<std::size_t>(*number));
  }
  return path;
}

}  // namespace

LibraryWindowState LibraryWindowState::decode(const Value::Dictionary& state) {
  LibraryWindowState decoded;
  // The pointer leads into state itself, so it is used only within this call.
  const auto find = [&state](std::string_view key) -> const Value* {
    const auto found = state.find(key);
    return found != state.end() ? &found->second : nullptr;
  };
  decoded.selection = decodedPath(find(selectionKey)).value_or(TableOfContentPath{0, 0});
  if (const Value* enabled = find(styleButtonStateKey)) {
    if (const std::optional<bool> flag = enabled->boolValue()) decoded.styleButtonEnabled = *flag;
  }
  if (const Value* segment = find(styleButtonSelectionKey)) decoded.styleSegment = segment->integerValue().value_or(0);
  return decoded;
}

}  // namespace tessivane
