// DeletionInfoFile - what the deletion program leaves the application after a pass that deleted
// stored objects: the URIs of the deleted objects in the order they were deleted, and whether a
// chromatogram was among the objects marked for deletion. One file per such pass, in the store
// directory's temporary folder ("tidekeeper.info", else "tidekeeper_<n>.info"); the program then
// posts the distributed notification "remoteObjectsDelete" so that a running application reads them.
//
// The file is a keyed archive of ours whose root is a dictionary of exactly two data entries:
// "chromatogramDeleted", one byte 1 or 0, and "uriData", itself an archive whose root is the array
// of URIs. Decoding treats the bytes as outside input: any other shape is an error.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Error.h"
#include "platform/core/Url.h"
#include "platform/core/Value.h"

namespace tessivane {

struct DeletionInfoFile {
  static constexpr std::string_view chromatogramDeletedKey = "chromatogramDeleted";
  static constexpr std::string_view uriDataKey = "uriData";
  static constexpr std::string_view baseName = "tidekeeper";
  static constexpr std::string_view extension = "info";
  // The numbered names run from 0 to lastNumber.
  static constexpr int lastNumber = 999;
  static constexpr std::string_view notificationName = "remoteObjectsDelete";
  static constexpr std::string_view notificationObject = "Tidekeeper";

  bool chromatogramDeleted = false;
  std::vector<Url> uris{};

  // "tidekeeper.info" without a number, "tidekeeper_<number>.info" with one.
  static std::string fileName(std::optional<int> number = std::nullopt);
  // Whether name is one of the info files' names or any other "tidekeeper*.info".
  static bool isInfoFileName(std::string_view name);

  Data encode() const;
  [[nodiscard]] static Expected<DeletionInfoFile> decode(std::span<const std::uint8_t> bytes);

  friend bool operator==(const DeletionInfoFile&, const DeletionInfoFile&) = default;
};

}  // namespace tessivane
