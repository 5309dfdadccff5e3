// ImportResultText - the message and informative text of the alert that ends an import of mass
// data files or of search results: its errors, its cancellation or what it created.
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

  // The alert after an import of search results that created `searches` search results with
  // `peptides` peptide and `proteins` protein identifications in all. A cancelled import that
  // created search results all the same says how many.
  static ImportResultText forSearchImport(std::size_t searches, std::size_t peptides, std::size_t proteins,
                                          const std::vector<std::string>& errorDescriptions, bool cancelled);

  // "1 : first\r2 : second\r", one line per error up to the sixth, then "...".
  static std::string errorList(const std::vector<std::string>& errorDescriptions);
  // "One chromatogram and 250 spectra created." and the like.
  static std::string createdText(std::size_t spectra, std::size_t chromatograms);
  // "One search with 120 peptides for 30 proteins created." and the like.
  static std::string searchesCreatedText(std::size_t searches, std::size_t peptides, std::size_t proteins);

  friend bool operator==(const ImportResultText&, const ImportResultText&) = default;
};

}  // namespace tessivane
