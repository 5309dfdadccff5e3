// CentroidCharacteristics - whether the MS1 spectra and the fragment spectra of an mzML, mzXML or
// mzData file are centroided, as the file declares it.
//
// The spectra of each level are what the first spectrum of that level in a window of the file
// declares ("centroid spectrum" or "profile spectrum" in mzML, the scan's centroided="1" or "0" in
// mzXML, the spectrum type "discrete" or "continuous" in mzData). A level whose spectra in the
// window declare nothing follows the file's header: mzML's file content of centroid spectra,
// mzXML's data processing with centroided="1", mzData's data processing of centroid mass spectra;
// where the header declares nothing either, the points of the level's spectra in the window
// decide (CentroidedData), and a level that none of them tells of is profile.
//
// The window lies in the middle of the file: with the file size F it starts at F / 3, or at
// F - windowBytes when that leaves less than windowBytes to the end, but not before 0, and holds
// windowBytes bytes or what is left; a file smaller than the window is read whole. The header is
// taken from the file's first headBytes. Texts are searched as bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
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
  static constexpr std::size_t headBytes = 1'000'000;
  // The most spectra of a level whose points are looked at.
  static constexpr std::int64_t samplesPerLevel = 20;

  struct Window {
    std::uint64_t start = 0;
    std::size_t length = 0;
  };
  static Window windowOfFile(std::uint64_t fileSize, std::size_t windowBytes = defaultWindowBytes);

  // The start of a file (head, its first headBytes) and its window; the head is the window
  // itself when the window begins the file and holds all the head would. None for a path that is
  // not a regular file, an empty file or a file that cannot be read.
  struct FileText {
    std::string head;
    std::string window;
  };
  static std::optional<FileText> textOfFile(const std::filesystem::path& path,
                                            std::size_t windowBytes = defaultWindowBytes);

  // The flags of each format from the start of the file (head, of which the part before the first
  // spectrum is the header) and a window of its spectra.
  static CentroidFlags ofMZMLText(std::string_view head, std::string_view window);
  static CentroidFlags ofMZXMLText(std::string_view head, std::string_view window);
  static CentroidFlags ofMZDataText(std::string_view head, std::string_view window);

  // The same from the file; none for a path that is not a regular file, an empty file or a file
  // that cannot be read.
  static std::optional<CentroidFlags> ofMZMLFile(const std::filesystem::path& path,
                                                 std::size_t windowBytes = defaultWindowBytes);
  static std::optional<CentroidFlags> ofMZXMLFile(const std::filesystem::path& path,
                                                  std::size_t windowBytes = defaultWindowBytes);
  static std::optional<CentroidFlags> ofMZDataFile(const std::filesystem::path& path,
                                                   std::size_t windowBytes = defaultWindowBytes);
};

}  // namespace tessivane
