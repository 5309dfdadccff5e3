// SpectrumModelFile - a file holding the two spectrum models of a run, one for its MS1 spectra
// ("spectrumModel") and one for its fragment spectra ("fragmentSpectrumModel"): the application
// saves the models of a spectrum into one, and an import can take its models from one.
//
// The file is a keyed archive whose two entries hold each model's own archive (SpectrumModel::
// archivedData); either may be absent. A file is outside input: it is read within bounds, and
// each entry must decode as a spectrum model.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>

#include "numerics/spectrum/SpectrumModel.h"
#include "platform/core/Error.h"
#include "platform/core/Value.h"

namespace tessivane {

struct SpectrumModelFileContents {
  std::optional<SpectrumModel> spectrumModel;
  std::optional<SpectrumModel> fragmentSpectrumModel;
};

class SpectrumModelFile {
public:
  // A larger file is refused before it is read; two models take a few kilobytes.
  static constexpr std::uintmax_t maximumFileBytes = std::uintmax_t{16} << 20;

  static Data archivedData(const SpectrumModel* spectrumModel, const SpectrumModel* fragmentSpectrumModel);
  [[nodiscard]] static Expected<SpectrumModelFileContents> contentsWithArchivedData(std::span<const std::uint8_t> bytes);

  // Writes the file atomically.
  [[nodiscard]] static Expected<void> write(const std::filesystem::path& path, const SpectrumModel* spectrumModel,
                                            const SpectrumModel* fragmentSpectrumModel);
  // Errors name the file: not a regular file (a folder, say), empty, too large, unreadable, or
  // not an archive of spectrum models.
  [[nodiscard]] static Expected<SpectrumModelFileContents> read(const std::filesystem::path& path);
};

}  // namespace tessivane
