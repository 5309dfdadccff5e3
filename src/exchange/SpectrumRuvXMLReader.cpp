// SpectrumRuvXMLReader - a spectrum's element and the points it carries.
#include "exchange/SpectrumRuvXMLReader.h"

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "exchange/LogCategory.h"
#include "platform/core/Log.h"
#include "platform/core/ResultIntent.h"
#include "platform/xml/XMLParser.h"
#include "stored/FragmentSpectrum.h"
#include "stored/Spectrum.h"
#include "stored/SpectrumSingle.h"
#include "stored/spectra/SpectrumValueChecks.h"
#include "exchange/SpectrumDataBaseName.h"
#include "exchange/SpectrumExchangePoints.h"

namespace tessivane {
namespace {

// Finishes a spectrum when its own XML element closes. The points are first moved out of the
// spectrum's attribute, then checked together with its times and m/z range, and then written to a
// new data file. A value that fails the check aborts the parse, whereas a failure to store is
// logged and the parse goes on. Taking the points has to come first, because it also empties the
// attribute they arrived in.
constexpr std::string_view spectrumPointsImportFailure = "Error when importing points into the imported spectrum";

}  // namespace

void SpectrumRuvXMLReader::logPointsImportFailure(const Error& reason) {
  logWarning(exchangeLogCategory, spectrumPointsImportFailure);
  logInfo(exchangeLogCategory, fmt::format("The points were not stored: {}", reason.message()));
}

XYValues SpectrumRuvXMLReader::takeDocumentPointValues(SpectrumSingle& spectrum) {
  Expected<PropertyValue> value = spectrum.valueForKey(SpectrumSingle::Keys::dataArray);
  XYValues values;
  // A failed lookup or a value that is not Data leaves the values empty; that is not reported
  // here.
  if (value)
    if (const Data* bytes = std::get_if<Data>(&*value)) values = decodedExchangePointValues(*bytes);
  // Emptied whether or not points were decoded.
  mustSucceed(spectrum.setValueForKey(SpectrumSingle::Keys::dataArray, PropertyValue()));  // nil is always accepted
  spectrum.setDataArray({});
  return values;
}

Expected<void> SpectrumRuvXMLReader::checkDocumentValues(const SpectrumSingle& spectrum, const XYValues& values) {
  std::vector<std::pair<std::optional<double>, std::string_view>> numbers{{spectrum.startX(), "lowest m/z"},
                                                                          {spectrum.endX(), "highest m/z"}};
  // Times are added just for the types that have them; an absent number is skipped in the loop
  // below.
  if (const auto* acquired = dynamic_cast<const Spectrum*>(&spectrum)) {
    numbers.emplace_back(acquired->startX2(), "start time");
    numbers.emplace_back(acquired->endX2(), "end time");
  }
  if (const auto* fragment = dynamic_cast<const FragmentSpectrum*>(&spectrum))
    numbers.emplace_back(fragment->time(), "time");
  Expected<void> checked;
  // Once a check has failed the rest are skipped, so the first failure is the one reported: with a
  // lowest m/z of -1 and a highest of -5, the error is about the lowest.
  for (const auto& [number, what] : numbers)
    if (number && checked) checked = SpectrumValueChecks::checkNonNegative(*number, what);
  if (checked) checked = SpectrumValueChecks::checkPoints(values.xValues, values.yValues);
  if (checked) return {};
  return unexpected(checked.error().withContext(fmt::format("spectrum \"{}\"", spectrum.descriptiveName())));
}

void SpectrumRuvXMLReader::storeImportedSpectrum(SpectrumSingle& spectrum, const XYValues& values) {
  // Read once up front, so the folder's name and the name set at the end come from the same text.
  const std::string name = spectrum.descriptiveName();
  const std::string baseName = safeSpectrumDataBaseName(name);
  Expected<NewSpectrumDataPath> path = makeNewSpectrumDataPath(spectrum, baseName);
  if (!path) {
    logPointsImportFailure(path.error());
    return;
  }
  // No return here, unlike above: with the folder made, a failed write still leaves the spectrum
  // named and permanent.
  if (Expected<void> stored = storePointsAtNewSpectrumDataPath(spectrum, *path, values.xValues, values.yValues); !stored)
    logPointsImportFailure(stored.error());
  spectrum.setIsPermanent(true);
  if (spectrum.spectrumName().value_or(std::string()).empty()) spectrum.setSpectrumName(name);
}

void SpectrumRuvXMLReader::endOwnElement(XMLParser& parser) {
  // A spectrum outside a managed object context is passed over, and just the generic end runs.
  if (auto* spectrum = dynamic_cast<SpectrumSingle*>(&object());
      spectrum != nullptr && spectrum->managedObjectContext() != nullptr) {
    const XYValues values = takeDocumentPointValues(*spectrum);
    if (Expected<void> checked = checkDocumentValues(*spectrum, values); !checked) parser.abortParsing(checked.error());
    else storeImportedSpectrum(*spectrum, values);
  }
  // Runs last on each path, also after an abort.
  RuvXMLEntityReader::endOwnElement(parser);
}

}  // namespace tessivane
