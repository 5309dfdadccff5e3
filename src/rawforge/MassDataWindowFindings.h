// MassDataWindowFindings - what the analysis sees in a window of an mzML, mzXML or mzData file
// that the import will not store as the file has it: spectra of MS level 3 or more, which are left
// out, and spectra whose retention time is the -1 s that writers put for a time they do not know,
// which are stored at time 0. The counts are of the window alone (the whole of a small file).
// Texts are searched as bytes.
#pragma once

#include <cstdint>
#include <string_view>

namespace tessivane {

struct MassDataWindowFindings {
  std::int64_t spectraAboveLevelTwo = 0;
  std::int64_t spectraOfUnknownTime = 0;
  friend bool operator==(const MassDataWindowFindings&, const MassDataWindowFindings&) = default;

  static MassDataWindowFindings ofMZMLText(std::string_view window);
  static MassDataWindowFindings ofMZXMLText(std::string_view window);
  static MassDataWindowFindings ofMZDataText(std::string_view window);
};

}  // namespace tessivane
