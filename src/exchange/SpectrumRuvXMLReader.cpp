// SpectrumRuvXMLReader - a spectrum's element and the points it carries.
#include "exchange/SpectrumRuvXMLReader.h"

#include <string>
#include <vector>

#include <fmt/format.h>

#include "exchange/LogCategory.h"
#include "platform/core/Log.h"
#include "stored/SpectrumSingle.h"
#include "exchange/SpectrumDataBaseName.h"
#include "exchange/SpectrumExchangePoints.h"

namespace tessivane {
namespace {

constexpr std::string_view spectrumPointsImportFailure = "Error when importing points into the imported spectrum";

}  // namespace

void SpectrumRuvXMLReader::logPointsImportFailure(const Error& reason) {
  logWarning(exchangeLogCategory, spectrumPointsImportFailure);
  logInfo(exchangeLogCategory, fmt::format("The points were not stored: {}", reason.message()));
}

XYValues SpectrumRuvXMLReader::takeDocumentPointValues(SpectrumSingle& spectrum) {
  Expected<PropertyValue> value = spectrum.valueForKey(SpectrumSingle::Keys::dataArray);
  XYValues values;
  if (value)
    if (const Data* bytes = std::get_if<Data>(&*value)) values = decodedExchangePointValues(*bytes);
  (void)spectrum.setValueForKey(SpectrumSingle::Keys::dataArray, PropertyValue());  // nil is always accepted
  spectrum.setDataArray({});
  return values;
}

void SpectrumRuvXMLReader::storeImportedSpectrum(SpectrumSingle& spectrum) {
  const XYValues values = takeDocumentPointValues(spectrum);
  const std::string name = spectrum.descriptiveName();
  const std::string baseName = safeSpectrumDataBaseName(name);
  Expected<NewSpectrumDataPath> path = makeNewSpectrumDataPath(spectrum, baseName);
  if (!path) {
    logPointsImportFailure(path.error());
    return;
  }
  if (Expected<void> stored = storePointsAtNewSpectrumDataPath(spectrum, *path, values.xValues, values.yValues); !stored)
    logPointsImportFailure(stored.error());
  spectrum.setIsPermanent(true);
  if (spectrum.spectrumName().value_or(std::string()).empty()) spectrum.setSpectrumName(name);
}

void SpectrumRuvXMLReader::endOwnElement(XMLParser& parser) {
  if (auto* spectrum = dynamic_cast<SpectrumSingle*>(&object()); spectrum != nullptr && spectrum->managedObjectContext() != nullptr)
    storeImportedSpectrum(*spectrum);
  RuvXMLEntityReader::endOwnElement(parser);
}

}  // namespace tessivane
