// IncompatibleDataRemoval - sets the data of a store the application cannot read aside, so that
// start-up can make a new store in its place: the store with its "-wal" and "-shm" companions and
// the folder "MassSpectrometry Data" move into a new folder "incompatible" beside the store, or
// "incompatible_0", "incompatible_1", ... when that name is taken.
//
// Nothing is deleted. When a move fails, whatever was moved is put back and the new folder is
// removed again. The store must not be open. Called on one thread at a time.
#pragma once

#include <filesystem>
#include <string_view>

#include "platform/core/Error.h"

namespace tessivane {

class IncompatibleDataRemoval {
public:
  static constexpr std::string_view folderBaseName = "incompatible";
  // More taken names than this means something else is wrong.
  static constexpr int maximumFolderCounter = 10'000;

  // Moves the store (and massSpectrometryDataFolder when it exists) into the new folder; answers
  // that folder. An error names what could not be made or moved.
  [[nodiscard]] static Expected<std::filesystem::path> moveAside(const std::filesystem::path& store,
                                                                 const std::filesystem::path& massSpectrometryDataFolder);

  // Makes the first free folder of the series "incompatible", "incompatible_0", ... in parent.
  [[nodiscard]] static Expected<std::filesystem::path> makeFreeFolder(const std::filesystem::path& parent);
};

}  // namespace tessivane
