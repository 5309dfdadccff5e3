// CentroidCharacteristics - a guess, from a window of a file's text, whether the MS1 spectra and the
// fragment spectra of an mzML, mzXML or mzData file are centroided.
//
// The window lies in the middle of the file: with the file size F it starts at F / 3, or at
// F - windowBytes when that leaves less than windowBytes to the end, but not before 0, and holds
// windowBytes bytes or what is left. The text of the window is searched as bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>

namespace tessivane {

struct CentroidFlags {
  bool msCentroided = false;
  bool msmsCentroided = false;
  friend bool operator==(const CentroidFlags&, const CentroidFlags&) = default;
};

class CentroidCharacteristics {
public:
  static constexpr std::size_t defaultWindowBytes = 5'000'000;

  struct Window {
    std::uint64_t start = 0;
    std::size_t length = 0;
  };
  static Window windowOfFile(std::uint64_t fileSize, std::size_t windowBytes = defaultWindowBytes);

  // The guesses for each format, from a window's text; none when the window tells nothing (for
  // mzML: no centroided spectrum; for mzData: no discrete spectrum).
  static std::optional<CentroidFlags> ofMZMLText(std::string_view window);
  static std::optional<CentroidFlags> ofMZXMLText(std::string_view window);
  static std::optional<CentroidFlags> ofMZDataText(std::string_view window);

  // The same from the file's window; none for a path that is not a regular file, an empty window or
  // a file that cannot be read.
  static std::optional<CentroidFlags> ofMZMLFile(const std::filesystem::path& path,
                                                 std::size_t windowBytes = defaultWindowBytes);
  static std::optional<CentroidFlags> ofMZXMLFile(const std::filesystem::path& path,
                                                  std::size_t windowBytes = defaultWindowBytes);
  static std::optional<CentroidFlags> ofMZDataFile(const std::filesystem::path& path,
                                                   std::size_t windowBytes = defaultWindowBytes);
};

}  // namespace tessivane
