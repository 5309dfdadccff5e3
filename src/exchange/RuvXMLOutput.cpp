// RuvXMLOutput - the XML writer of one ruvXML document and the sink its text streams to.
#include "exchange/RuvXMLOutput.h"

#include <string>

namespace tessivane {
namespace {

// The root element and the element of the document's object.
constexpr std::size_t documentObjectDepth = 2;

}  // namespace

RuvXMLOutput::RuvXMLOutput(Sink sink, std::size_t pieceBytes) : sink_(std::move(sink)), pieceBytes_(pieceBytes) {}

void RuvXMLOutput::objectWritten() {
  if (writer_.text().size() >= pieceBytes_) handOn();
}

void RuvXMLOutput::endObjectElement() {
  if (writer_.depth() == documentObjectDepth) writer_.endElementOnOwnLine();
  else writer_.endElement();
}

Expected<void> RuvXMLOutput::finish() {
  handOn();
  if (error_) return unexpected(*error_);
  return {};
}

void RuvXMLOutput::handOn() {
  std::string piece = writer_.takeText();
  if (error_ || piece.empty()) return;
  if (Expected<void> written = sink_(piece); !written) error_ = written.error();
}

}  // namespace tessivane
