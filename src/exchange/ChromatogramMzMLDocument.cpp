// ChromatogramMzMLDocument - the fixed part of a run's indexed mzML document.
#include "exchange/ChromatogramMzMLDocument.h"

#include <fmt/format.h>

#include <array>

#include "platform/core/Fatal.h"
#include "stored/runs/MzMLSpectrumElements.h"

#ifndef TESSIVANE_SHORT_VERSION
// This fallback ends up as the version attribute of the software element. A build that defines the
// macro itself must define it as a string literal, since it is used directly as an attribute
// value.
#define TESSIVANE_SHORT_VERSION "0"
#endif

namespace tessivane {
namespace {

constexpr std::string_view schemaInstanceNamespace = "http://www.w3.org/2001/XMLSchema-instance";
constexpr std::string_view indexedSchemaLocation = "http://psidev.info/files/ms/mzML/xsd/mzML1.1.1_idx.xsd";
constexpr std::string_view mzMLSchemaLocation = "http://psidev.info/files/ms/mzML/xsd/mzML1.1.0.xsd";
constexpr std::string_view psiMSOntologyURI =
    "https://raw.githubusercontent.com/HUPO-PSI/psi-ms-CV/master/psi-ms.obo";
constexpr std::string_view unitOntologyURI = "http://ontologies.berkeleybop.org/uo.obo";

// Shared by nearly all builders here. Attributes are set in the order listed, so the order in a
// caller's braces is the order in which they are handed to the element.
XMLElement mzMLDocumentElement(std::string_view name, std::initializer_list<XMLElement::Attribute> attributes) {
  XMLElement made{std::string(name)};
  for (const XMLElement::Attribute& attribute : attributes) made.setAttribute(attribute.name, attribute.value);
  return made;
}

// The cvRef is fixed to "MS", so a term of the unit ontology cannot be made with this helper.
// Without a value the attribute is still set, as an empty string.
XMLElement mzMLDocumentTerm(std::string_view accession, std::string_view name, std::string value = {}) {
  return mzMLDocumentElement("cvParam", {{"cvRef", "MS"},
                                         {"accession", std::string(accession)},
                                         {"name", std::string(name)},
                                         {"value", std::move(value)}});
}

// The count is taken on trust and not derived from children: a caller that adds or drops a child
// must change the number it passes here as well.
XMLElement mzMLDocumentList(std::string_view name, std::size_t count) {
  return mzMLDocumentElement(name, {{"count", fmt::format("{}", count)}});
}

// An xsi:schemaLocation value is a pair, the namespace and then the schema's address, separated by
// a space. Both indexedmzML and the mzML inside it use the same namespace and differ only in the
// schema they name.
XMLElement mzMLNamespacedElement(std::string_view name, std::string_view schemaLocation) {
  return mzMLDocumentElement(name, {{"xmlns", std::string(ChromatogramMzMLDocument::mzMLNamespace)},
                                    {"xmlns:xsi", std::string(schemaInstanceNamespace)},
                                    {"xsi:schemaLocation",
                                     fmt::format("{} {}", ChromatogramMzMLDocument::mzMLNamespace, schemaLocation)}});
}

// The ids "MS" and "UO" are what cvRef attributes point to. runID keeps the run from taking either
// of them, so a vocabulary added here needs its id added there too.
XMLElement mzMLCVList() {
  XMLElement list = mzMLDocumentList("cvList", 2);
  list.addChild(mzMLDocumentElement("cv", {{"id", "MS"},
                                           {"fullName", "Proteomics Standards Initiative Mass Spectrometry Ontology"},
                                           {"version", "3.25.0"},
                                           {"URI", std::string(psiMSOntologyURI)}}));
  list.addChild(mzMLDocumentElement(
      "cv", {{"id", "UO"}, {"fullName", "Unit Ontology"}, {"version", "12:10:2011"}, {"URI", std::string(unitOntologyURI)}}));
  return list;
}

XMLElement mzMLFileDescription(const MzMLRunDescription& run) {
  XMLElement content{"fileContent"};
  // Both content terms are written whatever the run holds; the run description carries no count of
  // fragment spectra from which to choose.
  content.addChild(mzMLDocumentTerm("MS:1000579", "MS1 spectrum"));
  content.addChild(mzMLDocumentTerm("MS:1000580", "MSn spectrum"));

  // The store is the source: its spectra are named "scan=N", its format is written out as mzML.
  // The PSI mapping requires a checksum term of every source file; a run in the store is no file
  // that has one, so the term stands with an empty value, as other writers leave an unknown one.
  XMLElement sourceFile = mzMLDocumentElement("sourceFile", {{"id", std::string(ChromatogramMzMLDocument::sourceFileID)},
                                                             {"name", run.chromatogramName.value_or("")},
                                                             {"location", run.sourceFileLocation}});
  sourceFile.addChild(mzMLDocumentTerm("MS:1000776", "scan number only nativeID format"));
  sourceFile.addChild(mzMLDocumentTerm("MS:1000584", "mzML format"));
  sourceFile.addChild(mzMLDocumentTerm("MS:1000569", "SHA-1"));
  XMLElement sourceFiles = mzMLDocumentList("sourceFileList", 1);
  // Children are moved into their parents, so each element must be complete before it is handed
  // over; a term added to sourceFile after this line would not reach the document.
  sourceFiles.addChild(std::move(sourceFile));

  XMLElement description{"fileDescription"};
  description.addChild(std::move(content));
  description.addChild(std::move(sourceFiles));
  return description;
}

XMLElement mzMLSoftwareList() {
  XMLElement software = mzMLDocumentElement(
      "software", {{"id", std::string(ChromatogramMzMLDocument::softwareID)}, {"version", TESSIVANE_SHORT_VERSION}});
  software.addChild(mzMLDocumentTerm("MS:1000799", "custom unreleased software tool", "Tessivane"));
  XMLElement list = mzMLDocumentList("softwareList", 1);
  list.addChild(std::move(software));
  return list;
}

// mzML requires an instrument configuration; the store records no instrument, so the generic term.
XMLElement mzMLInstrumentConfigurationList() {
  XMLElement configuration = mzMLDocumentElement(
      "instrumentConfiguration", {{"id", std::string(ChromatogramMzMLDocument::instrumentConfigurationID)}});
  configuration.addChild(mzMLDocumentTerm("MS:1000031", "instrument model"));
  XMLElement list = mzMLDocumentList("instrumentConfigurationList", 1);
  list.addChild(std::move(configuration));
  return list;
}

XMLElement mzMLDataProcessingList() {
  // The softwareRef must equal the id given in mzMLSoftwareList; both use softwareID, so they
  // change together.
  XMLElement method = mzMLDocumentElement(
      "processingMethod", {{"order", "0"}, {"softwareRef", std::string(ChromatogramMzMLDocument::softwareID)}});
  method.addChild(mzMLDocumentTerm("MS:1000544", "Conversion to mzML"));
  XMLElement processing =
      mzMLDocumentElement("dataProcessing", {{"id", std::string(ChromatogramMzMLDocument::dataProcessingID)}});
  processing.addChild(std::move(method));
  XMLElement list = mzMLDocumentList("dataProcessingList", 1);
  list.addChild(std::move(processing));
  return list;
}

// Only ASCII is covered, as runID replaces all other bytes before it asks. The colon is left out
// because an NCName may not contain one.
bool isASCIINameStart(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
}

bool isASCIINameCharacter(unsigned char c) {
  return isASCIINameStart(c) || (c >= '0' && c <= '9') || c == '-' || c == '.';
}

// Cuts text at the first occurrence of marker; a missing marker is a fault of this file.
std::pair<std::string, std::string> cutAt(std::string text, std::string_view marker) {
  const std::size_t at = text.find(marker);
  if (at == std::string::npos) fatalError("the serialised mzML document lacks a section end tag");
  // The rest is copied out before the text is shortened, and it keeps the marker at its start:
  // cutting "ab</x>c" at "</x>" gives "ab" and "</x>c".
  std::string rest = text.substr(at);
  text.resize(at);
  return {std::move(text), std::move(rest)};
}

}  // namespace

// The first line of a part gets no tabs from this format, so the caller writes them. At baseLevel
// 4 each later line begins with four tabs plus the writer's own indentation. Empty elements must
// keep a separate end tag, because fixedTexts cuts at that of the empty spectrumList.
XMLWriter::Format ChromatogramMzMLDocument::format(std::size_t baseLevel) {
  // Every line after the first starts with the part's own depth: the line end carries its tabs.
  return XMLWriter::Format{.indentation = "\t", .lineEnd = "\n" + std::string(baseLevel, '\t'), .emptyElementTags = false};
}

std::string ChromatogramMzMLDocument::runID(const std::optional<std::string>& chromatogramName) {
  // An absent name and an empty one are treated alike.
  const std::string_view name = chromatogramName ? std::string_view(*chromatogramName) : std::string_view();
  if (name.empty()) return "run";
  std::string id;
  id.reserve(name.size() + 1);
  for (std::size_t i = 0; i < name.size(); ++i) {
    const auto c = static_cast<unsigned char>(name[i]);
    // For "é", the bytes C3 A9, the lead byte C3 masked with C0 gives C0 and yields "_", while A9
    // gives 80 and yields nothing.
    if (c >= 0x80) {
      // One "_" for the whole UTF-8 sequence: its lead byte and the continuation bytes after it.
      if ((c & 0xC0) != 0x80) id.push_back('_');
      continue;
    }
    id.push_back(isASCIINameCharacter(c) ? static_cast<char>(c) : '_');
  }
  // Digits, "-" and "." are allowed inside the name but not at its start: "7 days#2" has become
  // "7_days_2" by now and leaves as "_7_days_2".
  if (!isASCIINameStart(static_cast<unsigned char>(id.front()))) id.insert(id.begin(), '_');
  // The comparison comes after the replacements, since these can create a clash: "Tessivane
  // sourceFile" turns into "Tessivane_sourceFile" and so becomes "Tessivane_sourceFile_run". One
  // suffix is enough, as no id in the list ends in "_run". A new fixed id in the document belongs
  // in this list.
  for (std::string_view taken : {std::string_view("MS"), std::string_view("UO"), softwareID, sourceFileID,
                                 dataProcessingID, instrumentConfigurationID})
    if (id == taken) return id + "_run";
  return id;
}

// The spectrum count has to be final at this point, because the export writes the start tag before
// it builds any spectrum. It counts the elements to be written, without the skipped spectra.
XMLElement ChromatogramMzMLDocument::rootElementStructure(const MzMLRunDescription& run, std::int64_t spectrumCount) {
  XMLElement spectrumList = mzMLDocumentElement(
      "spectrumList",
      {{"count", fmt::format("{}", spectrumCount)}, {"defaultDataProcessingRef", std::string(dataProcessingID)}});
  XMLElement runElement = mzMLDocumentElement(
      "run", {{"id", runID(run.chromatogramName)},
              {"defaultInstrumentConfigurationRef", std::string(instrumentConfigurationID)},
              {"defaultSourceFileRef", std::string(sourceFileID)}});
  runElement.addChild(std::move(spectrumList));

  XMLElement mzML = mzMLNamespacedElement("mzML", mzMLSchemaLocation);
  // The mzML id takes the name unaltered, unlike the run's id, which must be an xs:ID.
  mzML.setAttribute("id", run.chromatogramName.value_or(""));
  mzML.setAttribute("version", "1.1.0");
  // The schema prescribes the order of these children, with the run last; rearranging the calls
  // would make the document invalid.
  mzML.addChild(mzMLCVList());
  mzML.addChild(mzMLFileDescription(run));
  mzML.addChild(mzMLSoftwareList());
  mzML.addChild(mzMLInstrumentConfigurationList());
  mzML.addChild(mzMLDataProcessingList());
  mzML.addChild(std::move(runElement));

  XMLElement root = mzMLNamespacedElement("indexedmzML", indexedSchemaLocation);
  root.addChild(std::move(mzML));
  return root;
}

XMLElement ChromatogramMzMLDocument::chromatogramListElement(const MzMLRunDescription& run) {
  XMLElement list = mzMLDocumentElement(
      "chromatogramList", {{"count", "1"}, {"defaultDataProcessingRef", std::string(dataProcessingID)}});
  // The id "TIC" is repeated as the idRef in indexListElement and must stay the same in both.
  list.addChild(mzMLTotalIonCurrentChromatogramElement(run.ticTimes, run.ticIntensities, {{"index", "0"}, {"id", "TIC"}}));
  return list;
}

// Offsets are written as given, so they must already count from the start of the file. An entry
// with number 7 and offset 5120 becomes an offset element with idRef "scan=7" and the text 5120.
// With no spectra the spectrum index is still added, empty, so the list's count of 2 holds.
XMLElement ChromatogramMzMLDocument::indexListElement(std::span<const MzMLIndexEntry> spectra,
                                                      std::int64_t chromatogramOffset) {
  XMLElement spectrumIndex = mzMLDocumentElement("index", {{"name", "spectrum"}});
  for (const MzMLIndexEntry& entry : spectra) {
    XMLElement offset{"offset", fmt::format("{}", entry.offset)};
    offset.setAttribute("idRef", fmt::format("scan={}", entry.spectrumNumber));
    spectrumIndex.addChild(std::move(offset));
  }
  XMLElement chromatogramIndex = mzMLDocumentElement("index", {{"name", "chromatogram"}});
  XMLElement offset{"offset", fmt::format("{}", chromatogramOffset)};
  offset.setAttribute("idRef", "TIC");
  chromatogramIndex.addChild(std::move(offset));

  XMLElement list = mzMLDocumentList("indexList", 2);
  list.addChild(std::move(spectrumIndex));
  list.addChild(std::move(chromatogramIndex));
  return list;
}

MzMLFixedTexts ChromatogramMzMLDocument::fixedTexts(const MzMLRunDescription& run, std::int64_t spectrumCount) {
  XMLElement root = rootElementStructure(run, spectrumCount);
  // Both lookups are dereferenced unchecked, relying on rootElementStructure having put an mzML
  // with a run into the root. The reference points into root, so the chromatogram list, appended
  // after the spectrum list, becomes part of what is written below.
  XMLElement& runElement = *root.firstChild("mzML")->firstChild("run");
  runElement.addChild(chromatogramListElement(run));

  XMLWriter writer(format());
  writer.writeDeclaration(true);
  writer.writeElement(root);
  // The empty spectrum list is written "<spectrumList ...></spectrumList>": the cut falls between.
  auto [head, rest] = cutAt(writer.takeText(), "</spectrumList>");
  // The second cut works on the rest of the first, so the middle begins directly with the spectrum
  // list's end tag. The export therefore writes a line break and three tabs before it, and adds
  // these to the chromatogram's offset.
  auto [middle, tail] = cutAt(std::move(rest), "</indexedmzML>");
  return MzMLFixedTexts{std::move(head), std::move(middle), std::move(tail)};
}

}  // namespace tessivane
