// ChromatogramGroupDragPayload - the runs dragged out of a run group, as a drag carries them under
// "ChromatogramGroupChromatograms": a keyed archive whose root dictionary names the group
// ("chromatogramGroupURI") and the runs ("chromatogramURIs") by the URIs of their object IDs.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Value.h"

namespace tessivane {

struct ChromatogramGroupDragPayload {
  static constexpr std::string_view pasteboardTypeName = "ChromatogramGroupChromatograms";

  std::string chromatogramGroupURI;
  std::vector<std::string> chromatogramURIs;

  Data archivedData() const;
  // The payload of the bytes; none for bytes that are no such archive or name no group. Entries of
  // the run list that are no URL are left out.
  static std::optional<ChromatogramGroupDragPayload> fromArchivedData(std::span<const std::uint8_t> bytes);
};

}  // namespace tessivane
