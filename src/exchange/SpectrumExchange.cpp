// SpectrumExchange - spectra and chromatogram traces in the exchange formats.
#include "exchange/SpectrumExchange.h"

#include <array>
#include <memory>
#include <string>

#include "numerics/spectrum/SpectrumModel.h"
#include "platform/core/Base64.h"
#include "platform/xml/XMLWriter.h"
#include "stored/ChromatogramSpectrum.h"
#include "stored/FragmentSpectrum.h"
#include "stored/SpectrumSingle.h"
#include "exchange/AcquiredSpectrumRuvXMLReader.h"
#include "exchange/ExchangeNumbers.h"
#include "exchange/ExchangeRegistry.h"
#include "exchange/FragmentSpectrumExchange.h"
#include "exchange/RuvTxtBlocks.h"
#include "exchange/RuvTxtReaderRegistry.h"
#include "exchange/RuvTxtRowProvider.h"
#include "exchange/RuvXMLElementBuilder.h"
#include "exchange/RuvXMLElementWriter.h"
#include "exchange/RuvXMLOutput.h"
#include "exchange/SpectrumExchangePoints.h"
#include "exchange/SpectrumRuvTxtReader.h"
#include "exchange/SpectrumRuvXMLReader.h"

namespace tessivane {
namespace {

// The object element of a document lies directly inside its root.
constexpr std::size_t documentObjectWriterDepth = 1;

// The tab-separated header of the data lines, under the columns registered for "dataArray".
constexpr std::string_view spectrumDataHeaderRow = "m/z\tintensity";

// The model whose archive goes with the spectrum; nullptr when none should.
std::shared_ptr<const SpectrumModel> exportedSpectrumModel(SpectrumSingle& spectrum, bool documentObject) {
  // The order decides: a model of the spectrum's own goes along wherever the spectrum is written.
  // Without one, a trace always asks for the model it answers, while another spectrum does so only
  // as the document's sole object and with a chromatogram. Inside a larger document such a
  // spectrum is written without a model.
  if (std::shared_ptr<const SpectrumModel> own = spectrum.mySpectrumModel()) return own;
  const bool trace = dynamic_cast<ChromatogramSpectrum*>(&spectrum) != nullptr;
  if (trace || (documentObject && spectrum.chromatogram() != nullptr)) return spectrum.spectrumModel();
  return nullptr;
}

void writeSpectrumElement(ManagedObject& object, RuvXMLOutput& output) {
  auto* spectrum = dynamic_cast<SpectrumSingle*>(&object);
  if (spectrum == nullptr) {
    // An object that is no SpectrumSingle still gets its generic element, so the export goes on
    // without the point data.
    writeGenericAsXML(object, nullptr, output);
    return;
  }
  // The depth must be read before startObjectElement opens the spectrum's own element, since that
  // would add a level. At depth 1 only the root is open, so the spectrum is the document's object.
  const bool documentObject = output.writer().depth() == documentObjectWriterDepth;
  // The element is built complete in memory, points included, and then written as an open element
  // that endObjectElement closes. The two calls must stay paired.
  startObjectElement(spectrumXMLElement(*spectrum, documentObject), output.writer());
  output.endObjectElement();
}

}  // namespace

// Ties the two directions together: writeSpectrumElement and appendSpectrumRuvTxtRows write, and
// makeReader picks the class that reads an element back. Each call returns a fresh value, so a
// sub-entity can change its copy without touching the one registered here.
ExchangeEntity spectrumExchangeEntity() {
  // The stored name is optional; a spectrum without one is reported with an empty string, as is an
  // object of another class.
  const auto spectrumName = [](ManagedObject& object) {
    auto* spectrum = dynamic_cast<SpectrumSingle*>(&object);
    return spectrum != nullptr ? spectrum->spectrumName().value_or(std::string()) : std::string();
  };
  const auto kindOfObject = [](ManagedObject& object) {
    auto* spectrum = dynamic_cast<SpectrumSingle*>(&object);
    return spectrum != nullptr ? spectrum->kindOfObject() : std::string();
  };
  return ExchangeEntity{
      .ruvXMLReading =
          RuvXMLEntityReading{
              .displayName = spectrumName,
              .makeReader = [](XMLImporter& importer, ManagedObject& object,
                               const RuvXMLEntityReading& reading) -> std::unique_ptr<RuvXMLEntityReader> {
                // The choice is made per object, not per entity name, and this test has to come
                // first because SpectrumRuvXMLReader takes everything left over.
                if (AcquiredSpectrumRuvXMLReader::readsObject(object))
                  return std::make_unique<AcquiredSpectrumRuvXMLReader>(importer, object, reading);
                return std::make_unique<SpectrumRuvXMLReader>(importer, object, reading);
              }},
      .elementWriter = &writeSpectrumElement,
      .rowProvider = &appendSpectrumRuvTxtRows,
      .exportable = XMLExportable{.objectName = spectrumName, .kindOfObject = kindOfObject},
  };
}

void registerSpectrumExchange(ExchangeRegistry& exchange, RuvTxtReaderRegistry& readers) {
  exchange.registerEntity(std::string(SpectrumSingle::entityName), spectrumExchangeEntity());
  // One reader class serves both entities, set up differently by its factories spectra() and
  // traces().
  readers.registerReader(std::string(SpectrumSingle::entityName),
                         std::make_shared<const SpectrumRuvTxtReader>(SpectrumRuvTxtReader::spectra()));
  readers.registerReader("ChromatogramSpectrum",
                         std::make_shared<const SpectrumRuvTxtReader>(SpectrumRuvTxtReader::traces()));
}

XMLElement spectrumXMLElement(SpectrumSingle& spectrum, bool documentObject) {
  // These three children are the spectrum's own, added below.
  constexpr std::array<std::string_view, 3> ownChildren{SpectrumSingle::Keys::dataArray, SpectrumSingle::Keys::dataFileRelativePath,
                                                        SpectrumSingle::Keys::mySpectrumModelData};
  // The generic element leaves these keys out; otherwise each would appear twice, once from the
  // attribute and once from the children added here. The order of the calls below is the order of
  // the children in the document.
  XMLElement element = ruvXMLElement(spectrum, ownChildren);
  if (std::shared_ptr<const SpectrumModel> model = exportedSpectrumModel(spectrum, documentObject))
    element.addChild(XMLElement(std::string(SpectrumSingle::Keys::mySpectrumModelData), encodeBase64(model->archivedData())));
  element.addChild(XMLElement(std::string(SpectrumSingle::Keys::dataFileRelativePath)));
  // Three points make 48 bytes, which become 64 Base64 characters. A spectrum without points still
  // gets the child, with empty text.
  element.addChild(XMLElement(std::string(SpectrumSingle::Keys::dataArray),
                              encodeBase64(encodedExchangePoints(spectrum.dataArray()))));
  // Only a fragment spectrum can have this child, and it is left out when precursorsXMLElement
  // answers nullopt.
  if (auto* fragment = dynamic_cast<FragmentSpectrum*>(&spectrum))
    if (std::optional<XMLElement> precursors = precursorsXMLElement(*fragment)) element.addChild(std::move(*precursors));
  return element;
}

void appendSpectrumRuvTxtRows(ManagedObject& object, RuvTxtContainment containment, RuvTxtBlocks& blocks) {
  // The object's line goes first, so that the data lines after it belong to this spectrum.
  appendRuvTxtObjectLine(object, nullptr, containment, blocks);
  // Merged ahead of the cast and the loop, so the columns do not depend on there being points.
  blocks.mergeHeaderRow(spectrumDataHeaderRow, SpectrumRuvTxtReader::dataRowName);
  auto* spectrum = dynamic_cast<SpectrumSingle*>(&object);
  if (spectrum == nullptr) return;
  const std::string_view entityName = exchangeEntityName(object.entity());
  for (const XYPoint& point : spectrum->dataArray()) {
    // Both numbers travel as one string whose tab has to match the one in spectrumDataHeaderRow: a
    // point at 400.5 with intensity 1200 fills the "m/z" cell with 400.5 and the "intensity" cell
    // with 1200.
    std::string cells = exchangeNumberText(point.x);
    cells += '\t';
    cells += exchangeNumberText(point.y);
    blocks.appendLine(SpectrumRuvTxtReader::dataRowName, entityName, "", SpectrumRuvTxtReader::dataRowName,
                      spectrumDataHeaderRow, std::move(cells));
  }
}

}  // namespace tessivane
