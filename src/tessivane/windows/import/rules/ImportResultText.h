// ImportResultText - the message and informative text of the alert that ends an import of mass
// data files or of search results: its errors, its cancellation or what it created, with the
// remarks of an import that succeeded as its notes (ImportRemarks).
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "platform/core/ReportSink.h"
#include "platform/core/Value.h"

namespace tessivane {

struct ImportResultText {
  // After the sixth error line, "..." ends the list.
  static constexpr std::size_t listedErrorLimit = 6;

  std::string messageText;
  std::string informativeText;  // empty: none
  // Errors are told with the warning icon.
  ReportStyle style = ReportStyle::informational;

  // The descriptions of a reply's errors, and of its remarks.
  struct Reply {
    std::vector<std::string> errorDescriptions{};
    std::vector<std::string> remarkDescriptions{};
    bool cancelled = false;
  };
  // The reply of a service whose errors (error values) and cancelled flag are these: remarks apart
  // from errors, and an import cancelled after some search results told as a cancellation.
  static Reply replyOf(const Value& errors, bool cancelled);

  // The alert after an import that created `spectra` spectra and `chromatograms` chromatograms.
  static ImportResultText forMassDataImport(std::size_t spectra, std::size_t chromatograms, const Reply& reply);

  // The alert after an import of search results that created `searches` search results with
  // `peptides` peptide and `proteins` protein identifications in all. A cancelled import that
  // created search results all the same says how many; search results without identifications are
  // no success.
  static ImportResultText forSearchImport(std::size_t searches, std::size_t peptides, std::size_t proteins,
                                          const Reply& reply);

  // "1 : first\r2 : second\r", one line per error up to the sixth, then "...".
  static std::string errorList(const std::vector<std::string>& errorDescriptions);
  // "Note: the remark", or "Notes:\r" and the list of remarks; empty without remarks.
  static std::string notesText(const std::vector<std::string>& remarkDescriptions);
  // "One chromatogram and 250 spectra created." and the like.
  static std::string createdText(std::size_t spectra, std::size_t chromatograms);
  // "One search with 120 peptides for 30 proteins created." and the like.
  static std::string searchesCreatedText(std::size_t searches, std::size_t peptides, std::size_t proteins);

  friend bool operator==(const ImportResultText&, const ImportResultText&) = default;
};

}  // namespace tessivane
