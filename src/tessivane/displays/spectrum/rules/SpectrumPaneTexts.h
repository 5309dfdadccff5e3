// SpectrumPaneTexts - the words of a spectrum pane: its title and the one pasteboard type under
// which it is dragged, chosen by the exact class of the shown spectrum.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tessivane {

// The exact class of a shown spectrum, as far as the pane tells them apart.
enum class ShownSpectrumClass { spectrumSingle, spectrum, chromatogramSpectrum, fragmentSpectrum };

struct TitleParts {
  std::string descriptiveName;
  std::optional<std::string> chromatogramName;  // when the spectrum belongs to a chromatogram
  bool chromatogramHasReferences = false;
  bool centroided = false;
};

// "S (C, Ref.), centroided" with the parts that apply.
std::string spectrumPaneTitle(const TitleParts& parts);

// "ChromatogramLinkage", "FragmentLinkage" or "SpectrumLinkage"; none for any other class.
std::optional<std::string_view> linkageTypeForSpectrumClass(ShownSpectrumClass shown);

}  // namespace tessivane
