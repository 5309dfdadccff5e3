// RuvXMLDocumentWriter - the ruvXML document of one stored object.
#include "exchange/RuvXMLDocumentWriter.h"

#include <fmt/core.h>

#include "exchange/LogCategory.h"
#include "platform/core/Log.h"
#include "platform/io/AtomicFileWriter.h"
#include "platform/store/ManagedObject.h"
#include "exchange/ExchangeRegistry.h"
#include "exchange/RuvXMLElementWriter.h"

namespace tessivane {

// Streams one object's document through a RuvXMLOutput into a sink, and builds the file form on
// top of that. The path overload first lets the entity's own document writer take over; otherwise
// it opens an atomic file, passes its write as the sink and commits last. Element content comes
// from writeAsXML, which may hand on pieces before the root is closed.
Expected<void> writeRuvXMLDocument(ManagedObject& object, const RuvXMLOutput::Sink& sink, std::size_t pieceBytes) {
  RuvXMLOutput output(sink, pieceBytes);
  XMLWriter& writer = output.writer();
  writer.writeDeclaration(true);
  writer.startElement(ruvXMLRootElementName);
  writer.writeAttribute(ruvXMLDocumentTypeAttribute, ruvXMLDocumentType);
  writeAsXML(object, output);
  writer.endElement();
  if (std::uint64_t dropped = output.droppedCharacterCount(); dropped > 0) {
    logWarning(exchangeLogCategory,
               fmt::format("{}: {} characters that XML does not allow were left out of its ruvXML document",
                           object.objectID().uriRepresentation(), dropped));
  }
  // The closing tags may still be held in the output, so only this answer tells whether the whole
  // document reached the sink.
  return output.finish();
}

Expected<void> writeRuvXMLDocument(ManagedObject& object, const std::filesystem::path& destination) {
  const ExchangeEntity* entry = ExchangeRegistry::of(object.managedObjectContext()).entry(object.entity());
  if (entry != nullptr && entry->ruvXMLDocumentWriter) return entry->ruvXMLDocumentWriter(object, destination);
  Expected<AtomicFileWriter> file = AtomicFileWriter::open(destination);
  if (!file) return unexpected(file.error());
  RuvXMLOutput::Sink toFile = [&file](std::string_view piece) { return file->write(piece); };
  // Returning before commit leaves the destination untouched.
  if (Expected<void> written = writeRuvXMLDocument(object, toFile); !written) return written;
  return file->commit();
}

}  // namespace tessivane
