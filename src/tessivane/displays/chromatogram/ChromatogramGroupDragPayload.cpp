#include "tessivane/displays/chromatogram/ChromatogramGroupDragPayload.h"

#include "platform/archive/ArchiveValue.h"
#include "platform/archive/KeyedArchiver.h"
#include "platform/archive/KeyedUnarchiver.h"

namespace tessivane {

namespace {

constexpr std::string_view groupKey = "chromatogramGroupURI";
constexpr std::string_view chromatogramsKey = "chromatogramURIs";

}  // namespace

Data ChromatogramGroupDragPayload::archivedData() const {
  ArchiveValue::Array runs;
  for (const std::string& uri : chromatogramURIs) runs.emplace_back(Url{uri});
  ArchiveValue::Dictionary root;
  root.emplace(std::string(groupKey), ArchiveValue(Url{chromatogramGroupURI}));
  root.emplace(std::string(chromatogramsKey), ArchiveValue(std::move(runs)));
  return KeyedArchiver::archivedData(ArchiveValue(std::move(root)));
}

std::optional<ChromatogramGroupDragPayload> ChromatogramGroupDragPayload::fromArchivedData(
    std::span<const std::uint8_t> bytes) {
  const Expected<ArchiveValue> root = KeyedUnarchiver::unarchivedValue(bytes, AllowedTypes{});
  const ArchiveValue::Dictionary* dictionary = root ? root->dictionaryValue() : nullptr;
  if (dictionary == nullptr) return std::nullopt;
  const auto group = dictionary->find(groupKey);
  const Url* groupURI = group != dictionary->end() ? group->second.urlValue() : nullptr;
  if (groupURI == nullptr) return std::nullopt;
  ChromatogramGroupDragPayload payload{.chromatogramGroupURI = groupURI->absoluteString, .chromatogramURIs = {}};
  const auto runs = dictionary->find(chromatogramsKey);
  const ArchiveValue::Array* list = runs != dictionary->end() ? runs->second.arrayValue() : nullptr;
  if (list != nullptr)
    for (const ArchiveValue& entry : *list)
      if (const Url* uri = entry.urlValue()) payload.chromatogramURIs.push_back(uri->absoluteString);
  return payload;
}

}  // namespace tessivane
