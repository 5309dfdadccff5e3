// ImportResultText - the message and informative text of the alert that ends an import of mass
// data files: its errors, its cancellation or what it created.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "platform/core/ReportSink.h"

namespace tessivane {

struct ImportResultText {
  // After the sixth error line, "..." ends the list.
  static constexpr std::size_t listedErrorLimit = 6;

  std::string messageText;
  std::string informativeText;  // empty: none
  // Errors are told with the warning icon.
  ReportStyle style = ReportStyle::informational;

  // The alert after an import that created `spectra` spectra and `chromatograms` chromatograms,
  // with the descriptions of its errors.
  static ImportResultText forMassDataImport(std::size_t spectra, std::size_t chromatograms,
                                            const std::vector<std::string>& errorDescriptions, bool cancelled);

  // "1 : first\r2 : second\r", one line per error up to the sixth, then "...".
  static std::string errorList(const std::vector<std::string>& errorDescriptions);
  // "One chromatogram and 250 spectra created." and the like.
  static std::string createdText(std::size_t spectra, std::size_t chromatograms);

  friend bool operator==(const ImportResultText&, const ImportResultText&) = default;
};

}  // namespace tessivane
