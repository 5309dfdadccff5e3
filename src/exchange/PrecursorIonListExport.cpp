// PrecursorIonListExport - the precursor ions of fragment spectra as text.
#include "exchange/PrecursorIonListExport.h"

#include <algorithm>

#include "exchange/LogCategory.h"
#include "platform/core/Log.h"
#include "platform/io/AtomicFile.h"
#include "platform/store/ManagedObjectContext.h"
#include "platform/text/NumberFormatter.h"
#include "stored/FragmentSpectrum.h"
#include "stored/PrecursorSelection.h"

namespace tessivane {
namespace {

// Builds the whole list as one string in memory and then hands it to the atomic file writer.
// precursorIonListText sorts a copy of the spectra by startX2, formats the cells through three
// formatters made by listFormatter, and passes each spectrum to releaseLoadedData once its lines
// are in the text. The caller's vector keeps its order, but producing the text has a side effect:
// the spectra in it without unsaved changes are refreshed.
constexpr std::string_view headerLine =
    "Precursor m/z\tSelection lower Offset\t Selection upper Offset\tIntensity\tRetention Time\n";

// The minimum pads and the maximum cuts: with 1 and 3 digits and "." as separator, 500 becomes
// "500.0". One integer digit keeps the zero of "0.25".
NumberFormatter listFormatter(int minimumFractionDigits, int maximumFractionDigits, const PrecursorIonListFormat& format) {
  NumberFormatter formatter;
  formatter.setUsesGroupingSeparator(false);
  formatter.setMinimumIntegerDigits(1);
  formatter.setMaximumFractionDigits(maximumFractionDigits);
  formatter.setMinimumFractionDigits(minimumFractionDigits);
  formatter.setDecimalSeparator(format.decimalSeparator);
  return formatter;
}

std::string cell(const NumberFormatter& formatter, std::optional<double> value) {
  return value ? formatter.stringFromNumber(*value) : std::string();
}

void releaseLoadedData(FragmentSpectrum& spectrum) {
  ManagedObjectContext* context = spectrum.managedObjectContext();
  // A spectrum outside a context has nothing to refresh it, and one with unsaved changes stays
  // loaded. A refresh that fails is only logged, so the list is still written in full.
  if (context == nullptr || spectrum.hasChanges()) return;
  if (Expected<void> refreshed = context->refreshObject(&spectrum); !refreshed)
    logWarning(exchangeLogCategory, "precursor ion list: a spectrum stays loaded: " + refreshed.error().description());
}

}  // namespace

std::string precursorIonListText(const std::vector<FragmentSpectrum*>& spectra, const PrecursorIonListFormat& format) {
  const NumberFormatter mzValues = listFormatter(1, 3, format);
  // A negative digit count is taken as 0, so -2 gives whole numbers like 0 does.
  const NumberFormatter intensities = listFormatter(0, std::max(format.intensityFractionDigits, 0), format);
  NumberFormatter times = listFormatter(1, 4, format);
  // Times alone round up in the last digit: 12.34561 gives 12.3457, where rounding to the nearest
  // would give 12.3456.
  times.setRoundingMode(NumberRoundingMode::up);
  std::vector<FragmentSpectrum*> sorted = spectra;
  std::ranges::stable_sort(sorted, {}, [](const FragmentSpectrum* spectrum) { return spectrum->startX2(); });
  std::string text(headerLine);
  for (FragmentSpectrum* spectrum : sorted) {
    std::vector<PrecursorSelection*> selections = spectrum->precursorSelections();
    std::ranges::stable_sort(selections, {}, [](const PrecursorSelection* selection) { return selection->mz(); });
    const std::string time = cell(times, spectrum->startX2());
    for (std::size_t index = 0; index < selections.size(); ++index) {
      const PrecursorSelection& selection = *selections[index];
      // The break goes before every line but the first, and the one after the loop closes the
      // last: two selections give "a\nb\n", none give "\n".
      if (index > 0) text += '\n';
      text += cell(mzValues, selection.mz()) + '\t' + cell(mzValues, selection.selectionLowerOffset()) + '\t' +
              cell(mzValues, selection.selectionUpperOffset()) + '\t' + cell(intensities, selection.intensity()) +
              '\t' + time;
    }
    text += '\n';
    // The refresh comes last because the selections and the start time are read from the loaded
    // spectrum.
    releaseLoadedData(*spectrum);
  }
  return text;
}

Expected<void> savePrecursorIons(const std::vector<FragmentSpectrum*>& spectra, const std::filesystem::path& file,
                                 const PrecursorIonListFormat& format) {
  // Returns before the text is built, so an empty path also leaves the spectra loaded.
  if (file.empty()) return {};
  return writeFileAtomically(file, precursorIonListText(spectra, format));
}

}  // namespace tessivane
