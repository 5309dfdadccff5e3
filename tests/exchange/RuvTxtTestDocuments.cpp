// Small ruvTxt documents of the exchange test model, and its readers.
#include "RuvTxtTestDocuments.h"

#include <memory>

#include "foundations/ProcessServices.h"
#include "exchange/RuvTxtEntityReader.h"
#include "exchange/RuvTxtReaderRegistry.h"

namespace tessivane::testing {

// Builds the texts the reader tests import and registers the readers that restore them. Each line
// gets a carriage return, the last included: "a" and "b" become "a\rb\r", which splits into a
// third, empty line.
std::string ruvTxtDocumentOf(std::initializer_list<std::string_view> lines) {
  std::string text;
  for (std::string_view line : lines) text += std::string(line) + "\r";
  return text;
}

void registerTestRuvTxtReaders(const ProcessServices& services) {
  using Containment = RuvTxtEntityReader::Containment;
  RuvTxtReaderRegistry& registry = services.registry<RuvTxtReaderRegistry>();
  registry.registerReader("Specimen", std::make_shared<const RuvTxtEntityReader>());
  // When P2 follows P1, P1 leaves the stack first, so the specimen is on top again when P2 is
  // linked.
  registry.registerReader("Part", std::make_shared<const RuvTxtEntityReader>(RuvTxtEntityReader::Options{
                                      .containment = Containment::linkedAndPushed, .popsWhenNextObjectIs = {"Part"}}));
  registry.registerReader("Fragment", std::make_shared<const RuvTxtEntityReader>(RuvTxtEntityReader::Options{
                                          .containment = Containment::linked, .popsWhenNextObjectIs = {"Part"}}));
}

}  // namespace tessivane::testing
