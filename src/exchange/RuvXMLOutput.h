// RuvXMLOutput - the XML writer of one ruvXML document and the sink its text streams to.
//
// Element writers write into writer() and call objectWritten() after each object's element; once
// the text held reaches the piece size it is handed to the sink, so that no more than about one
// piece of the document is ever held, however large the object. The first error of the sink is
// kept and the text after it is dropped; finish() answers it.
//
// Used on one thread: the thread of the context whose objects are written.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>

#include "platform/core/Error.h"
#include "platform/xml/XMLWriter.h"

namespace tessivane {

class RuvXMLOutput {
public:
  using Sink = std::function<Expected<void>(std::string_view)>;
  static constexpr std::size_t defaultPieceBytes = 256 * 1024;

  explicit RuvXMLOutput(Sink sink, std::size_t pieceBytes = defaultPieceBytes);

  XMLWriter& writer() { return writer_; }

  // Hands the text written so far to the sink when it has reached the piece size.
  void objectWritten();

  // Ends the element of an object. The element of the document's own object (directly inside the
  // root) ends on a line of its own, whatever it holds, so that every document ends with
  // "    </Entity>\n</ruvXML>".
  void endObjectElement();

  // Hands the rest of the text to the sink; answers the first error of the sink.
  [[nodiscard]] Expected<void> finish();

  // Characters left out so far because XML 1.0 does not allow them.
  std::uint64_t droppedCharacterCount() const { return writer_.droppedCharacterCount(); }

private:
  void handOn();

  Sink sink_;
  std::size_t pieceBytes_;
  XMLWriter writer_;
  std::optional<Error> error_;
};

}  // namespace tessivane
