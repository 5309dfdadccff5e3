// DataStorageType - the kinds of data folders in the data library: extension, document icon name and
// the folder below "MassSpectrometry Data" that holds them.
#pragma once

#include <string_view>

namespace tessivane {

enum class DataStorageType { spectrum, chromatogramSpectrum, chromatogram };

struct DataStorageTypeInfo {
  std::string_view name;          // "Spectrum", "ChromatogramSpectrum", "Chromatogram"
  std::string_view extension;     // "specData", "chromSpecData", "chromData"
  std::string_view iconName;      // the document icon of the folder
  std::string_view parentFolder;  // "Spectra" or "Chromatograms"
};

constexpr DataStorageTypeInfo dataStorageTypeInfo(DataStorageType type) {
  switch (type) {
    case DataStorageType::spectrum:
      return {"Spectrum", "specData", "Spectrum Document", "Spectra"};
    case DataStorageType::chromatogramSpectrum:
      return {"ChromatogramSpectrum", "chromSpecData", "ChromatogramSpectrum Document", "Spectra"};
    case DataStorageType::chromatogram:
      return {"Chromatogram", "chromData", "ChromatogramDocument", "Chromatograms"};
  }
  return {};
}

}  // namespace tessivane
