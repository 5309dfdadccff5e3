/*
 * Builds a spectrum pane's title from the parts that apply and maps the shown spectrum's class to
 * its drag type name.
 */
#include "tessivane/displays/spectrum/rules/SpectrumPaneTexts.h"

namespace tessivane {

std::string spectrumPaneTitle(const TitleParts& parts) {
  std::string title = parts.descriptiveName;
  if (parts.chromatogramName) {
    title += " (" + *parts.chromatogramName;
    // The reference mark sits inside the parentheses, so the flag has no effect without a
    // chromatogram name.
    if (parts.chromatogramHasReferences) title += ", Ref.";
    title += ")";
  }
  if (parts.centroided) title += ", centroided";
  return title;
}

std::optional<std::string_view> linkageTypeForSpectrumClass(ShownSpectrumClass shown) {
  switch (shown) {
    case ShownSpectrumClass::chromatogramSpectrum: return "ChromatogramLinkage";
    case ShownSpectrumClass::fragmentSpectrum: return "FragmentLinkage";
    case ShownSpectrumClass::spectrum: return "SpectrumLinkage";
    case ShownSpectrumClass::spectrumSingle: return std::nullopt;
  }
  return std::nullopt;
}

}  // namespace tessivane
