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
  std::uint64_t lineNumber() const { return XML_GetCurrentLineNumber(parser_); }
  std::uint64_t columnNumber() const { return XML_GetCurrentColumnNumber(parser_) + 1; }
  std::int64_t byteOffset() const { return XML_GetCurrentByteIndex(parser_); }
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
  self.dispatch([&] { self.handler_->startElement(self.owner_, name, view); });
}

void XMLParser::Implementation::onEnd(void* data, const XML_Char* name) {
  auto& self = *static_cast<Implementation*>(data);
  if (self.stopped()) return;
  self.dispatch([&] { self.handler_->endElement(self.owner_, name); });
  --self.depth_;
}

void XMLParser::Implementation::onCharacters(void* data, const XML_Char* text, int length) {
  auto& self = *static_cast<Implementation*>(data);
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

// Hands one piece to expat; the document is finished after the last piece.
Expected<void> XMLParser::Implementation::parsePiece(std::string_view piece, bool last) {
  insideParse_ = true;
  XML_Status status = XML_Parse(parser_, piece.data(), static_cast<int>(piece.size()), last ? XML_TRUE : XML_FALSE);
  insideParse_ = false;
  bytesFed_ += piece.size();
  if (exception_ != nullptr) {
    finished_ = true;
    std::rethrow_exception(std::exchange(exception_, nullptr));
  }
  if (status != XML_STATUS_OK || stopped()) return failedResult();
  if (Expected<void> bounded = checkPendingBytes(); !bounded) return bounded;
  if (last) finished_ = true;
  return {};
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
