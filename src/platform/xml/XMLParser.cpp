// XMLParser - an event-driven XML reader for outside files, on expat.
#include "platform/xml/XMLParser.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <exception>
#include <istream>
#include <optional>
#include <string>
#include <utility>
#include <vector>

// The system's expat is built with DTD support; its header declares the amplification settings only
// when XML_DTD is defined.
#ifndef XML_DTD
#define XML_DTD
#endif
#include <expat.h>
#include <fmt/core.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/xml/XMLAttributes.h"
#include "platform/xml/XMLEncodings.h"
#include "platform/xml/XMLParserHandler.h"

namespace tessivane {
namespace {

// Entity expansion is refused beyond this many bytes of output per byte of input, once the output
// passes the activation size; expat's own defaults (100 and 8 MiB) let a 4 MiB document of
// attribute values full of entity references take hundreds of megabytes.
constexpr float maximumAmplification = 10.0f;
constexpr unsigned long long amplificationActivationBytes = 1ull << 20;

// The plain text at the start of bytes (printable ASCII, tabs and line feeds, but no '<', '&' or
// ']'): its length and line feeds. Sixteen bytes at a time where the processor has the instructions:
// the encoded arrays of data formats are most of their files.
struct PlainTextRun {
  std::size_t length = 0;
  std::size_t lineFeeds = 0;
};

bool isPlainTextByte(unsigned char c) {
  return (c >= 0x20 && c < 0x7F && c != '<' && c != '&' && c != ']') || c == '\n' || c == '\t';
}

PlainTextRun plainTextRun(std::string_view bytes) {
  PlainTextRun run;
  std::size_t at = 0;
#if defined(__SSE2__)
  const __m128i belowPrintable = _mm_set1_epi8(0x1F);
  const __m128i deleteByte = _mm_set1_epi8(0x7F);
  const __m128i lessThan = _mm_set1_epi8('<');
  const __m128i ampersand = _mm_set1_epi8('&');
  const __m128i bracket = _mm_set1_epi8(']');
  const __m128i tab = _mm_set1_epi8('\t');
  const __m128i lineFeed = _mm_set1_epi8('\n');
  for (; at + 16 <= bytes.size(); at += 16) {
    const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes.data() + at));
    // Signed: bytes from 0x80 are below 0x1F too, so printable is 0x20 to 0x7E.
    const __m128i printable = _mm_and_si128(_mm_cmpgt_epi8(chunk, belowPrintable), _mm_cmplt_epi8(chunk, deleteByte));
    const __m128i markup = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(chunk, lessThan), _mm_cmpeq_epi8(chunk, ampersand)),
                                        _mm_cmpeq_epi8(chunk, bracket));
    const __m128i lineFeeds = _mm_cmpeq_epi8(chunk, lineFeed);
    const __m128i plain = _mm_or_si128(_mm_andnot_si128(markup, printable), _mm_or_si128(lineFeeds, _mm_cmpeq_epi8(chunk, tab)));
    const auto notPlain = static_cast<unsigned>(~_mm_movemask_epi8(plain)) & 0xFFFFu;
    const auto feeds = static_cast<unsigned>(_mm_movemask_epi8(lineFeeds));
    if (notPlain != 0) {
      const auto first = static_cast<unsigned>(__builtin_ctz(notPlain));
      run.lineFeeds += static_cast<std::size_t>(__builtin_popcount(feeds & ((1u << first) - 1u)));
      run.length = at + first;
      return run;
    }
    run.lineFeeds += static_cast<std::size_t>(__builtin_popcount(feeds));
  }
#endif
  for (; at < bytes.size(); ++at) {
    const auto c = static_cast<unsigned char>(bytes[at]);
    if (!isPlainTextByte(c)) break;
    if (c == '\n') ++run.lineFeeds;
  }
  run.length = at;
  return run;
}

}  // namespace

class XMLParser::Implementation {
public:
  Implementation(XMLParser& owner, XMLParserHandler& handler, Options options)
      : owner_(owner), handler_(&handler), options_(options) {
    const XML_Char* encoding = options_.encoding ? options_.encoding->c_str() : nullptr;
    parser_ = options_.processNamespaces ? XML_ParserCreateNS(encoding, '|') : XML_ParserCreate(encoding);
    if (parser_ == nullptr) throw std::bad_alloc();
    XML_SetUserData(parser_, this);
    XML_SetElementHandler(parser_, &Implementation::onStart, &Implementation::onEnd);
    XML_SetCharacterDataHandler(parser_, &Implementation::onCharacters);
    XML_SetExternalEntityRefHandler(parser_, &Implementation::onExternalEntity);
    XML_SetSkippedEntityHandler(parser_, &Implementation::onSkippedEntity);
    XML_SetStartDoctypeDeclHandler(parser_, &Implementation::onDoctype);
    XML_SetEntityDeclHandler(parser_, &Implementation::onEntityDeclaration);
    XML_SetNotStandaloneHandler(parser_, &Implementation::onNotStandalone);
    XML_SetUnknownEncodingHandler(parser_, &Implementation::onUnknownEncoding, this);
    XML_SetParamEntityParsing(parser_, XML_PARAM_ENTITY_PARSING_NEVER);
    XML_SetBillionLaughsAttackProtectionMaximumAmplification(parser_, maximumAmplification);
    XML_SetBillionLaughsAttackProtectionActivationThreshold(parser_, amplificationActivationBytes);
    options_.readChunkBytes = std::clamp<std::size_t>(options_.readChunkBytes, 1, INT_MAX / 2);
    if (!options_.processNamespaces)
      for (const std::string& name : options_.plainTextElements)
        if (!name.empty()) plainTextOpenings_.push_back("<" + name);
  }
  ~Implementation() { XML_ParserFree(parser_); }
  Implementation(const Implementation&) = delete;
  Implementation& operator=(const Implementation&) = delete;

  Expected<void> feed(std::string_view bytes, bool isFinal);
  Expected<void> parsePiece(std::string_view piece, bool last);
  Expected<void> readAll(std::FILE* file);
  Expected<void> readAll(std::istream& stream);

  void setHandler(XMLParserHandler& handler) { handler_ = &handler; }
  void abort(std::optional<Error> reason);
  bool wasAborted() const { return aborted_; }
  std::uint64_t lineNumber() const { return XML_GetCurrentLineNumber(parser_) + passedOver_.lines; }
  std::uint64_t columnNumber() const;
  std::int64_t byteOffset() const {
    const std::int64_t index = XML_GetCurrentByteIndex(parser_);
    return index < 0 ? index : index + static_cast<std::int64_t>(passedOver_.bytes);
  }
  std::size_t depth() const { return depth_; }

private:
  static void XMLCALL onStart(void* data, const XML_Char* name, const XML_Char** attributes);
  static void XMLCALL onEnd(void* data, const XML_Char* name);
  static void XMLCALL onCharacters(void* data, const XML_Char* text, int length);
  static int XMLCALL onExternalEntity(XML_Parser parser, const XML_Char* context, const XML_Char* base,
                                      const XML_Char* systemId, const XML_Char* publicId);
  static void XMLCALL onSkippedEntity(void* data, const XML_Char* name, int isParameterEntity);
  static void XMLCALL onDoctype(void* data, const XML_Char* name, const XML_Char* systemId, const XML_Char* publicId,
                                int hasInternalSubset);
  static void XMLCALL onEntityDeclaration(void* data, const XML_Char* name, int isParameterEntity,
                                          const XML_Char* value, int valueLength, const XML_Char* base,
                                          const XML_Char* systemId, const XML_Char* publicId,
                                          const XML_Char* notationName);
  static int XMLCALL onNotStandalone(void* data);
  static int XMLCALL onUnknownEncoding(void* data, const XML_Char* name, XML_Encoding* info);

  template <typename Event>
  void dispatch(Event event);
  void fail(Error error);
  void stop();
  bool stopped() const { return failure_.has_value() || exception_ != nullptr; }
  std::string position() const { return fmt::format("line {}, column {}", lineNumber(), columnNumber()); }
  Expected<void> checkPendingBytes();
  Expected<void> parseExpat(std::string_view bytes, bool last);
  using PlainText = PlainTextRun;
  // The plain text that piece holds for the element whose start tag it begins after (up to its
  // closing tag), or none when the text cannot be passed over expat.
  static std::optional<PlainText> plainTextAtStart(std::string_view piece);
  // The text handed to the handler in place of expat; false when the handler failed or stopped.
  bool passOver(std::string_view tag, std::string_view text, std::size_t lineFeeds);
  Expected<void> failedResult();
  std::uint64_t heldBytes() const;
  std::size_t pieceBytes() const;

  XML_Parser parser_ = nullptr;
  XMLParser& owner_;
  XMLParserHandler* handler_;
  Options options_;
  std::size_t depth_ = 0;
  std::uint64_t bytesFed_ = 0;
  // Input too small to be worth a call of expat yet (see pieceBytes).
  std::string waiting_;
  bool insideParse_ = false;
  bool finished_ = false;
  bool aborted_ = false;
  // "<name" of each plain-text element, and whether the event expat reported last was the start of
  // one (with where expat saw its start tag begin).
  std::vector<std::string> plainTextOpenings_;
  bool plainTextOpened_ = false;
  std::uint64_t openedLine_ = 0;
  std::uint64_t openedColumn_ = 0;
  std::optional<bool> asciiCompatible_;  // decided by the document's first bytes
  // What was handed on without expat: its bytes and line feeds, and the columns by which expat's
  // count is short on the line of expat's where the last text passed over ended.
  struct PassedOver {
    std::uint64_t bytes = 0;
    std::uint64_t lines = 0;
    std::uint64_t columnLine = 0;
    std::int64_t columnShift = 0;
  } passedOver_;
  std::optional<Error> failure_;
  std::exception_ptr exception_;
};

void XMLParser::Implementation::onStart(void* data, const XML_Char* name, const XML_Char** attributes) {
  auto& self = *static_cast<Implementation*>(data);
  if (self.stopped()) return;
  if (++self.depth_ > self.options_.maxDepth) {
    self.fail(Error::limitExceeded(fmt::format("elements are nested more than {} deep", self.options_.maxDepth)));
    return;
  }
  XMLAttributes view(attributes);
  self.plainTextOpened_ = false;
  self.dispatch([&] { self.handler_->startElement(self.owner_, name, view); });
  if (!self.plainTextOpenings_.empty() && !self.stopped())
    for (const std::string& opening : self.plainTextOpenings_)
      if (std::string_view(opening).substr(1) == name) {
        self.plainTextOpened_ = true;
        self.openedLine_ = XML_GetCurrentLineNumber(self.parser_);
        self.openedColumn_ = XML_GetCurrentColumnNumber(self.parser_);
      }
}

void XMLParser::Implementation::onEnd(void* data, const XML_Char* name) {
  auto& self = *static_cast<Implementation*>(data);
  self.plainTextOpened_ = false;
  if (self.stopped()) return;
  self.dispatch([&] { self.handler_->endElement(self.owner_, name); });
  --self.depth_;
}

void XMLParser::Implementation::onCharacters(void* data, const XML_Char* text, int length) {
  auto& self = *static_cast<Implementation*>(data);
  self.plainTextOpened_ = false;
  if (self.stopped()) return;
  std::string_view view(text, static_cast<std::size_t>(length));
  self.dispatch([&] { self.handler_->characters(self.owner_, view); });
}

int XMLParser::Implementation::onExternalEntity(XML_Parser parser, const XML_Char* context, const XML_Char*,
                                                const XML_Char* systemId, const XML_Char*) {
  auto& self = *static_cast<Implementation*>(XML_GetUserData(parser));
  self.fail(Error::malformedInput(fmt::format("the external entity \"{}\" (\"{}\") is not read",
                                              context != nullptr ? context : "", systemId != nullptr ? systemId : "")));
  return XML_STATUS_ERROR;
}

void XMLParser::Implementation::onSkippedEntity(void* data, const XML_Char* name, int) {
  auto& self = *static_cast<Implementation*>(data);
  self.fail(Error::malformedInput(fmt::format("the entity \"{}\" is not declared in the document", name)));
}

// The external DTD subset, like external parameter entities, is never read: parameter entity
// parsing is off, so expat would skip it without a word. (A document that is not standalone meets
// onNotStandalone first.)
void XMLParser::Implementation::onDoctype(void* data, const XML_Char*, const XML_Char* systemId, const XML_Char*, int) {
  if (systemId == nullptr) return;
  static_cast<Implementation*>(data)->fail(
      Error::malformedInput(fmt::format("the external DTD \"{}\" is not read", systemId)));
}

void XMLParser::Implementation::onEntityDeclaration(void* data, const XML_Char* name, int isParameterEntity,
                                                    const XML_Char*, int, const XML_Char*, const XML_Char* systemId,
                                                    const XML_Char*, const XML_Char*) {
  if (!isParameterEntity || systemId == nullptr) return;
  static_cast<Implementation*>(data)->fail(
      Error::malformedInput(fmt::format("the external parameter entity \"%{}\" (\"{}\") is not read", name, systemId)));
}

// Called where a document that is not standalone names an external DTD or refers to a parameter
// entity: neither is read, and expat would then ignore the declarations after it.
int XMLParser::Implementation::onNotStandalone(void* data) {
  static_cast<Implementation*>(data)->fail(
      Error::malformedInput("the document refers to an external DTD or a parameter entity; neither is read"));
  return XML_STATUS_ERROR;
}

// Encodings other than expat's own are read through a table of their bytes (XMLEncodings).
int XMLParser::Implementation::onUnknownEncoding(void* data, const XML_Char* name, XML_Encoding* info) {
  auto& self = *static_cast<Implementation*>(data);
  std::optional<XMLEncodings::ByteTable> table = XMLEncodings::singleByteTable(name);
  if (!table) {
    if (!self.failure_)
      self.failure_ = Error::unsupported(fmt::format("the encoding \"{}\" cannot be read", name)).withContext(self.position());
    return XML_STATUS_ERROR;
  }
  std::copy(table->begin(), table->end(), info->map);
  info->data = nullptr;
  info->convert = nullptr;
  info->release = nullptr;
  return XML_STATUS_OK;
}

// Handlers are C++ called from C: an exception is held and rethrown once expat has returned.
template <typename Event>
void XMLParser::Implementation::dispatch(Event event) {
  try {
    event();
  } catch (...) {
    exception_ = std::current_exception();
    stop();
  }
}

void XMLParser::Implementation::fail(Error error) {
  if (!failure_) failure_ = error.withContext(position());
  stop();
}

void XMLParser::Implementation::stop() {
  if (insideParse_) XML_StopParser(parser_, XML_FALSE);
}

void XMLParser::Implementation::abort(std::optional<Error> reason) {
  aborted_ = true;
  fail(reason ? std::move(*reason) : Error::cancelled("XML parsing was aborted"));
}

Expected<void> XMLParser::Implementation::feed(std::string_view bytes, bool isFinal) {
  if (finished_) return unexpected(Error::invalidArgument("the XML parser has already read its document"));
  if (stopped()) return failedResult();
  if (!isFinal && waiting_.size() + bytes.size() < pieceBytes()) {
    waiting_.append(bytes);
    return {};
  }
  // What waits goes first as a piece of its own, so that a large piece that follows (a window of a
  // file) is handed on in place and never copied to join it.
  if (!waiting_.empty()) {
    const std::string pending = std::exchange(waiting_, {});
    const bool last = isFinal && bytes.empty();
    if (Expected<void> parsed = parsePiece(pending, last); !parsed || last) return parsed;
  }
  for (;;) {
    std::size_t piece = std::min(bytes.size(), pieceBytes());
    bool last = isFinal && piece == bytes.size();
    if (!last && piece < pieceBytes()) {
      waiting_.assign(bytes);
      return {};
    }
    if (Expected<void> parsed = parsePiece(bytes.substr(0, piece), last); !parsed || last) return parsed;
    bytes.remove_prefix(piece);
  }
}

// Hands one piece to expat; the document is finished after the last piece. The plain text of the
// plain-text elements is handed on past expat: expat reads the piece up to the end of such an
// element's start tag, the text goes to the handler, and expat reads on from the closing tag.
Expected<void> XMLParser::Implementation::parsePiece(std::string_view piece, bool last) {
  if (!asciiCompatible_ && !piece.empty())
    asciiCompatible_ = options_.encoding.has_value() ||
                       !(piece[0] == '\0' || (piece.size() > 1 && piece[1] == '\0') ||
                         static_cast<unsigned char>(piece[0]) >= 0xFE);
  std::size_t searched = 0;  // the bytes of piece searched for a plain-text element so far
  while (!plainTextOpenings_.empty() && asciiCompatible_.value_or(false)) {
    std::size_t tagStart = std::string_view::npos;
    for (const std::string& opening : plainTextOpenings_) {
      for (std::size_t at = piece.find(opening, searched); at != std::string_view::npos;
           at = piece.find(opening, at + 1)) {
        const std::size_t after = at + opening.size();
        if (after >= piece.size()) break;
        const char next = piece[after];
        if (next == '>' || next == ' ' || next == '\t' || next == '\n' || next == '\r' || next == '/') {
          tagStart = std::min(tagStart, at);
          break;
        }
      }
    }
    if (tagStart == std::string_view::npos) break;
    // The start tag ends at the first '>' outside a quoted attribute value.
    std::size_t tagEnd = tagStart + 1;
    char quote = 0;
    for (; tagEnd < piece.size(); ++tagEnd) {
      const char c = piece[tagEnd];
      if (quote != 0) {
        if (c == quote) quote = 0;
      } else if (c == '"' || c == '\'') {
        quote = c;
      } else if (c == '>') {
        break;
      }
    }
    if (tagEnd >= piece.size()) break;
    const std::size_t textStart = tagEnd + 1;
    plainTextOpened_ = false;
    if (Expected<void> parsed = parseExpat(piece.substr(0, textStart), false); !parsed) return parsed;
    const std::string_view tag = piece.substr(tagStart, textStart - tagStart);
    piece.remove_prefix(textStart);
    searched = 0;
    if (!plainTextOpened_ || heldBytes() != 0) continue;
    const std::optional<PlainText> text = plainTextAtStart(piece);
    if (!text || text->length == 0) continue;
    if (!passOver(tag, piece.substr(0, text->length), text->lineFeeds)) return failedResult();
    piece.remove_prefix(text->length);
  }
  return parseExpat(piece, last);
}

Expected<void> XMLParser::Implementation::parseExpat(std::string_view bytes, bool last) {
  insideParse_ = true;
  XML_Status status = XML_Parse(parser_, bytes.data(), static_cast<int>(bytes.size()), last ? XML_TRUE : XML_FALSE);
  insideParse_ = false;
  bytesFed_ += bytes.size();
  if (exception_ != nullptr) {
    finished_ = true;
    std::rethrow_exception(std::exchange(exception_, nullptr));
  }
  if (status != XML_STATUS_OK || stopped()) return failedResult();
  if (Expected<void> bounded = checkPendingBytes(); !bounded) return bounded;
  if (last) finished_ = true;
  return {};
}

std::optional<XMLParser::Implementation::PlainText> XMLParser::Implementation::plainTextAtStart(std::string_view piece) {
  const PlainText text = plainTextRun(piece);
  // Only the closing tag may end it: "</" and a name, which expat then reads (and checks) itself.
  if (text.length + 2 > piece.size() || piece[text.length] != '<' || piece[text.length + 1] != '/') return std::nullopt;
  return text;
}

bool XMLParser::Implementation::passOver(std::string_view tag, std::string_view text, std::size_t lineFeeds) {
  // Where expat counts the text to begin: the start tag's own line feeds and length moved it on.
  std::uint64_t line = openedLine_;
  std::uint64_t column = openedColumn_;
  for (char c : tag) {
    if (c == '\n') {
      ++line;
      column = 0;
    } else {
      ++column;
    }
  }
  dispatch([&] { handler_->characters(owner_, text); });
  if (exception_ != nullptr) {
    finished_ = true;
    std::rethrow_exception(std::exchange(exception_, nullptr));
  }
  if (stopped()) return false;
  const auto lines = static_cast<std::uint64_t>(lineFeeds);
  const std::int64_t shiftBefore = passedOver_.columnLine == line ? passedOver_.columnShift : 0;
  if (lines == 0) {
    passedOver_.columnShift = shiftBefore + static_cast<std::int64_t>(text.size());
  } else {
    const std::size_t tail = text.size() - text.rfind('\n') - 1;
    passedOver_.columnShift = static_cast<std::int64_t>(tail) - static_cast<std::int64_t>(column);
  }
  passedOver_.columnLine = line;
  passedOver_.lines += lines;
  passedOver_.bytes += text.size();
  return true;
}

std::uint64_t XMLParser::Implementation::columnNumber() const {
  const std::uint64_t line = XML_GetCurrentLineNumber(parser_);
  const std::int64_t column = static_cast<std::int64_t>(XML_GetCurrentColumnNumber(parser_)) +
                              (line == passedOver_.columnLine ? passedOver_.columnShift : 0);
  return static_cast<std::uint64_t>(std::max<std::int64_t>(column, 0)) + 1;
}

// Bytes that expat holds because the markup they start is not complete yet.
std::uint64_t XMLParser::Implementation::heldBytes() const {
  return bytesFed_ - static_cast<std::uint64_t>(std::max<std::int64_t>(XML_GetCurrentByteIndex(parser_), 0));
}

// Expat reads an unfinished token again from its start with every piece it is given, so a huge
// token fed in small pieces costs time quadratic in its length. Pieces are therefore at least
// readChunkBytes and at least as large as what expat holds: the reading again then costs no more
// than the reading. Smaller input waits in waiting_.
std::size_t XMLParser::Implementation::pieceBytes() const {
  std::uint64_t held = heldBytes();
  return static_cast<std::size_t>(
      std::clamp<std::uint64_t>(std::max<std::uint64_t>(options_.readChunkBytes, held), 1, INT_MAX / 2));
}

Expected<void> XMLParser::Implementation::checkPendingBytes() {
  if (heldBytes() <= options_.maxPendingBytes) return {};
  finished_ = true;
  return unexpected(Error::limitExceeded(
      fmt::format("{}: a piece of markup is longer than {} bytes", position(), options_.maxPendingBytes)));
}

Expected<void> XMLParser::Implementation::failedResult() {
  finished_ = true;
  if (failure_) return unexpected(*failure_);
  XML_Error code = XML_GetErrorCode(parser_);
  std::string message = fmt::format("{}: {}", position(), XML_ErrorString(code));
  if (code == XML_ERROR_AMPLIFICATION_LIMIT_BREACH) {
    return unexpected(Error::limitExceeded(message + " (entities expand too much)"));
  }
  return unexpected(Error::malformedInput(message));
}

Expected<void> XMLParser::Implementation::readAll(std::FILE* file) {
  std::vector<char> buffer(options_.readChunkBytes);
  for (;;) {
    std::size_t count = std::fread(buffer.data(), 1, buffer.size(), file);
    if (count < buffer.size() && std::ferror(file)) return unexpected(Error::io(fmt::format("read failed: {}", std::strerror(errno))));
    bool atEnd = count < buffer.size();
    if (Expected<void> fed = feed(std::string_view(buffer.data(), count), atEnd); !fed) return fed;
    if (atEnd) return {};
  }
}

Expected<void> XMLParser::Implementation::readAll(std::istream& stream) {
  std::vector<char> buffer(options_.readChunkBytes);
  for (;;) {
    stream.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
    bool atEnd = stream.eof();
    // A stream that failed without reaching its end (never opened, or a read error) reads nothing
    // more: waiting for its end would never stop.
    if (stream.bad() || (stream.fail() && !atEnd)) return unexpected(Error::io("reading the XML stream failed"));
    auto count = static_cast<std::size_t>(stream.gcount());
    if (Expected<void> fed = feed(std::string_view(buffer.data(), count), atEnd); !fed) return fed;
    if (atEnd) return {};
  }
}

XMLParser::XMLParser(XMLParserHandler& handler) : XMLParser(handler, Options{}) {}

XMLParser::XMLParser(XMLParserHandler& handler, Options options)
    : implementation_(std::make_unique<Implementation>(*this, handler, options)) {}

XMLParser::~XMLParser() = default;

Expected<void> XMLParser::parseBytes(std::string_view document) { return implementation_->feed(document, true); }

Expected<void> XMLParser::parseStream(std::istream& stream) { return implementation_->readAll(stream); }

Expected<void> XMLParser::parseFile(const std::filesystem::path& path) {
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "rb"), &std::fclose);
  if (!file) return unexpected(Error::io(fmt::format("cannot open \"{}\": {}", path.string(), std::strerror(errno))));
  Expected<void> parsed = implementation_->readAll(file.get());
  if (!parsed) return unexpected(parsed.error().withContext(path.string()));
  return parsed;
}

Expected<void> XMLParser::parseChunk(std::string_view bytes) { return implementation_->feed(bytes, false); }

Expected<void> XMLParser::finish() { return implementation_->feed({}, true); }

void XMLParser::setHandler(XMLParserHandler& handler) { implementation_->setHandler(handler); }
void XMLParser::abortParsing() { implementation_->abort(std::nullopt); }
void XMLParser::abortParsing(Error reason) { implementation_->abort(std::move(reason)); }
bool XMLParser::wasAborted() const { return implementation_->wasAborted(); }
std::uint64_t XMLParser::lineNumber() const { return implementation_->lineNumber(); }
std::uint64_t XMLParser::columnNumber() const { return implementation_->columnNumber(); }
std::int64_t XMLParser::byteOffset() const { return implementation_->byteOffset(); }
std::size_t XMLParser::depth() const { return implementation_->depth(); }

}  // namespace tessivane
