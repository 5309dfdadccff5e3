// ImportResultText - the texts of the alert after an import of mass data files or search results.
#include "tessivane/windows/import/rules/ImportResultText.h"

#include <fmt/format.h>

#include "foundations/ErrorSupport.h"

namespace tessivane {

ImportResultText ImportResultText::forMassDataImport(std::size_t spectra, std::size_t chromatograms,
                                                     const std::vector<std::string>& errorDescriptions,
                                                     bool cancelled) {
  if (errorDescriptions.size() == 1)
    return {"An error occurred while importing mass data files.", "Reason: " + errorDescriptions.front(),
            ReportStyle::warning};
  if (errorDescriptions.size() > 1)
    return {"Multiple errors occurred while importing mass data files.", errorList(errorDescriptions),
            ReportStyle::warning};
  if (cancelled) return {"The import was canceled.", {}};
  if (spectra + chromatograms == 0) return {"No mass data files imported.", {}};
  return {"Mass data files successfully imported.", createdText(spectra, chromatograms)};
}

ImportResultText ImportResultText::forSearchImport(std::size_t searches, std::size_t peptides, std::size_t proteins,
                                                  const std::vector<std::string>& errorDescriptions, bool cancelled) {
  if (errorDescriptions.size() == 1)
    return {"An error occurred while importing database search results.", "Reason: " + errorDescriptions.front(),
            ReportStyle::warning};
  if (errorDescriptions.size() > 1)
    return {"Multiple errors occurred while importing search results.", errorList(errorDescriptions),
            ReportStyle::warning};
  if (cancelled)
    return {"The import was canceled.", searches == 0 ? std::string() : searchesCreatedText(searches, peptides, proteins)};
  if (searches == 0) return {"No database search files imported.", {}};
  return {"Database search files successfully imported.", searchesCreatedText(searches, peptides, proteins)};
}

std::string ImportResultText::errorList(const std::vector<std::string>& errorDescriptions) {
  return numberedErrorList(errorDescriptions, listedErrorLimit);
}

std::string ImportResultText::createdText(std::size_t spectra, std::size_t chromatograms) {
  std::string text;
  if (chromatograms == 1) text += "One chromatogram ";
  else if (chromatograms > 1) text += fmt::format("{} chromatograms ", chromatograms);
  if (spectra >= 1) {
    if (chromatograms >= 1) text += "and ";
    if (spectra == 1) text += chromatograms >= 1 ? "one spectrum " : "One spectrum ";
    else text += fmt::format("{} spectra ", spectra);
  }
  return text + "created.";
}

std::string ImportResultText::searchesCreatedText(std::size_t searches, std::size_t peptides, std::size_t proteins) {
  std::string text = searches == 1 ? std::string("One search ") : fmt::format("{} searches ", searches);
  return text + fmt::format("with {} peptides for {} proteins created.", peptides, proteins);
}

}  // namespace tessivane
