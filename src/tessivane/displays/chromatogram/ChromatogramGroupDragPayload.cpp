// ChromatogramGroupDragPayload - the runs of a group in a drag, archived and read back.
#include "tessivane/displays/chromatogram/ChromatogramGroupDragPayload.h"

#include <QtCore/QByteArray>
#include <QtCore/QMimeData>

#include "platform/archive/ArchiveValue.h"
#include "platform/archive/KeyedArchiver.h"
#include "platform/archive/KeyedUnarchiver.h"
#include "platform/core/DecodeLimits.h"
#include "tessivane/ui/DragInfo.h"
#include "tessivane/ui/PasteboardType.h"

namespace tessivane {

namespace {

// Writer and reader share these two keys; a changed key makes payloads archived under the old one
// unreadable or empty of runs.
constexpr std::string_view groupKey = "chromatogramGroupURI";
constexpr std::string_view chromatogramsKey = "chromatogramURIs";

// What the archive of a group and its most runs can take: a URL object (its class and string) for
// each of them, in a root dictionary.
DecodeLimits payloadLimits() {
  // One more than the runs, for the group's own URL. Were maximumRuns 100, urls would be 101 and
  // maxElements 101 * 8 + 64 = 872. Raising either maximum widens all the limits but the depth.
  constexpr std::size_t urls = ChromatogramGroupDragPayload::maximumRuns + 1;
  constexpr std::size_t bytesPerURL = ChromatogramGroupDragPayload::maximumURIBytes + 64;
  return DecodeLimits{.maxBytes = urls * bytesPerURL + 4096,
                      .maxDepth = 8,
                      .maxElements = urls * 8 + 64,
                      .maxDecodedBytes = urls * 4 * bytesPerURL + (std::size_t{1} << 20)};
}

}  // namespace

// Keep within maximumRuns and maximumURIBytes, from which the reader derives its limits. Without
// runs an empty array is still written.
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
  const Expected<ArchiveValue> root =
      KeyedUnarchiver::unarchivedValue(bytes, AllowedTypes{}, ArchiveRegistry::shared(), payloadLimits());
  // Points into root, which therefore has to live until the strings are copied into the payload. A
  // failed decoding and a root of another type both end as null.
  const ArchiveValue::Dictionary* dictionary = root ? root->dictionaryValue() : nullptr;
  if (dictionary == nullptr) return std::nullopt;
  const auto group = dictionary->find(groupKey);
  const Url* groupURI = group != dictionary->end() ? group->second.urlValue() : nullptr;
  // The group is required, the runs are not: a missing list gives a payload without runs, and
  // entries that are not URLs are skipped, so URL, number, URL yields two runs.
  if (groupURI == nullptr) return std::nullopt;
  ChromatogramGroupDragPayload payload{.chromatogramGroupURI = groupURI->absoluteString, .chromatogramURIs = {}};
  const auto runs = dictionary->find(chromatogramsKey);
  const ArchiveValue::Array* list = runs != dictionary->end() ? runs->second.arrayValue() : nullptr;
  if (list != nullptr)
    for (const ArchiveValue& entry : *list)
      if (const Url* uri = entry.urlValue()) payload.chromatogramURIs.push_back(uri->absoluteString);
  return payload;
}

std::optional<ChromatogramGroupDragPayload> ChromatogramGroupDragPayload::fromDrag(const DragInfo& info) {
  const QString type = pasteboardType(pasteboardTypeName);
  // Only a drag that comes from a pane counts, even if the data has the right type.
  if (info.sourcePane == nullptr || info.mimeData == nullptr || !info.mimeData->hasFormat(type)) return std::nullopt;
  // Held in a local because the span below only refers to its bytes.
  const QByteArray bytes = info.mimeData->data(type);
  return fromArchivedData(
      std::span(reinterpret_cast<const std::uint8_t*>(bytes.constData()), static_cast<std::size_t>(bytes.size())));
}

}  // namespace tessivane
