// ChromatogramGroupDragPayload - the runs dragged out of a run group, as a drag carries them under
// "ChromatogramGroupChromatograms": a keyed archive whose root dictionary names the group
// ("chromatogramGroupURI") and the runs ("chromatogramURIs") by the URIs of their object IDs.
// Only drags of this application are read, within bounds sized to what a payload holds.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Value.h"

namespace tessivane {

struct DragInfo;

struct ChromatogramGroupDragPayload {
  static constexpr std::string_view pasteboardTypeName = "ChromatogramGroupChromatograms";
  // The most runs a payload names, and the longest URI it holds for one.
  static constexpr std::size_t maximumRuns = 10'000;
  static constexpr std::size_t maximumURIBytes = 512;

  std::string chromatogramGroupURI;
  std::vector<std::string> chromatogramURIs;

  Data archivedData() const;
  // The payload of the bytes; none for bytes that are no such archive, name no group or lie beyond
  // what a payload holds. Entries of the run list that are no URL are left out.
  static std::optional<ChromatogramGroupDragPayload> fromArchivedData(std::span<const std::uint8_t> bytes);
  // The payload the drag carries; none for a drag of another program, which could name any object
  // of the store (it is not even decoded), or one without a payload.
  static std::optional<ChromatogramGroupDragPayload> fromDrag(const DragInfo& info);
};

}  // namespace tessivane
