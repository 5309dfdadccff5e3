// XMLParser - an event-driven XML reader for outside files, on expat.
//
// Safe for untrusted input: no DTD or external entity is ever loaded; an external DTD, an external
// parameter entity, a parameter entity reference (in a document that is not standalone) and a
// reference to an external or undeclared entity are errors; entity expansion is bounded by expat's
// amplification limit, set well below its default; element depth and the size of any piece of
// markup held in memory are bounded by Options.
// Names are compared raw (prefix included) unless namespace processing is asked for.
//
// One parser reads one document, from one thread. Handlers are not owned and must outlive their
// use; the handler may be swapped and parsing aborted from inside any handler call.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Error.h"

namespace tessivane {

class XMLParserHandler;

class XMLParser {
public:
  struct Options {
    // When on, names arrive as "<namespace URI>|<local name>" (just the local name when the
    // element has no namespace) and xmlns attributes are not reported.
    bool processNamespaces = false;
    std::size_t maxDepth = 1024;
    // The largest piece of markup (a start tag with its attributes, a comment...) held while
    // waiting for its end; text is handed on as it arrives and does not count.
    std::size_t maxPendingBytes = std::size_t{64} << 20;
    // The size of each read from a file or stream, and the least that expat is handed at a time:
    // smaller pieces given to parseChunk wait until enough have come (or the document ends).
    std::size_t readChunkBytes = std::size_t{1} << 20;
    // The encoding of the bytes, in place of the one the document declares: for extracts of a file
    // that are read without its XML declaration. Any encoding XMLEncodings reads.
    std::optional<std::string> encoding{};
    // Elements whose text may be handed on without expat reading it byte by byte, as one call of
    // characters(): where such an element's start tag and its closing tag lie in the same piece of
    // input and the text between them is plain (printable ASCII, tabs and line feeds; no '<', '&'
    // or ']'), the handler gets exactly what expat would give, and positions after it stay exact.
    // For the long encoded arrays of data formats. Only without namespace processing, and only
    // for documents in an encoding whose ASCII bytes are ASCII.
    std::vector<std::string> plainTextElements{};
  };

  explicit XMLParser(XMLParserHandler& handler);
  XMLParser(XMLParserHandler& handler, Options options);
  ~XMLParser();
  XMLParser(const XMLParser&) = delete;
  XMLParser& operator=(const XMLParser&) = delete;

  // Whole documents. Errors say what went wrong and give the line and column (and the file).
  [[nodiscard]] Expected<void> parseBytes(std::string_view document);
  [[nodiscard]] Expected<void> parseStream(std::istream& stream);
  [[nodiscard]] Expected<void> parseFile(const std::filesystem::path& path);

  // One document in pieces, e.g. a prefix, a window of a file and a suffix. Events of a piece may
  // come with a later call, when pieces are smaller than Options::readChunkBytes.
  [[nodiscard]] Expected<void> parseChunk(std::string_view bytes);
  [[nodiscard]] Expected<void> finish();

  // For handlers: the next event goes to this handler.
  void setHandler(XMLParserHandler& handler);
  // For handlers: stop after the current event. Parsing then answers a cancelled error, or the
  // given reason with the position added.
  void abortParsing();
  void abortParsing(Error reason);
  bool wasAborted() const;

  // The position of the current event (1-based line and column, 0-based byte offset).
  std::uint64_t lineNumber() const;
  std::uint64_t columnNumber() const;
  std::int64_t byteOffset() const;
  // The number of open elements, counting the one whose start is being reported.
  std::size_t depth() const;

private:
  class Implementation;
  std::unique_ptr<Implementation> implementation_;
};

}  // namespace tessivane
