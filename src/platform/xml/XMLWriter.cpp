// XMLWriter - writes XML text as a stream of calls, with byte-exact indentation and line ends.
#include "platform/xml/XMLWriter.h"

#include <utility>

#include "platform/core/Fatal.h"
#include "platform/text/NumberFormatting.h"
#include "platform/xml/XMLElement.h"

namespace tessivane {
namespace {

// Appends markup to one string, while a stack of open elements and a flag for a start tag still
// lacking its '>' decide what the next call must add first. Attributes are accepted only while
// that flag is set; content closes the tag before it is written. Each stacked element remembers
// whether it received text or children, and this decides which tags get a line of their own.
// Taking the text leaves stack and flag untouched, so a document can be drained in the middle of
// an element.
enum class Context { text, attribute };

// Control characters that XML 1.0 does not allow anywhere, not even as character references.
bool isForbidden(unsigned char c) { return c < 0x20 && c != '\t' && c != '\n' && c != '\r'; }

// An empty answer means that the character has no replacement and is written as it is.
std::string_view replacementFor(char c, Context context) {
  switch (c) {
    case '&': return "&amp;";
    case '<': return "&lt;";
    case '>': return "&gt;";
    case '"': return context == Context::attribute ? "&quot;" : "\"";
    // Readers fold line ends and blanks in attributes, and CR LF in text: references keep them.
    case '\r': return "&#13;";
    case '\n': return context == Context::attribute ? "&#10;" : "\n";
    case '\t': return context == Context::attribute ? "&#9;" : "\t";
    default: return {};
  }
}

// The cast to unsigned char matters where char is signed: without it the bytes of multi-byte UTF-8
// characters would be negative, count as below 0x20 and be dropped.
bool needsEscaping(char c) {
  return c == '&' || c == '<' || c == '>' || c == '"' || isForbidden(static_cast<unsigned char>(c)) || c == '\r' ||
         c == '\n' || c == '\t';
}

}  // namespace

void XMLWriter::writeDeclaration(bool standalone) {
  text_ += standalone ? R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)" : R"(<?xml version="1.0" encoding="UTF-8"?>)";
  text_ += format_.lineEnd;
}

void XMLWriter::writeDocumentType(std::string_view rootName, std::span<const std::string> declarations) {
  text_ += "<!DOCTYPE ";
  text_ += rootName;
  if (!declarations.empty()) {
    text_ += " [";
    for (const std::string& declaration : declarations) {
      text_ += format_.lineEnd;
      text_ += format_.indentation;
      text_ += declaration;
    }
    text_ += format_.lineEnd;
    text_ += "]";
  }
  text_ += ">";
  text_ += format_.lineEnd;
}

// The level is the stack size before the push: the root gets no line start, its child one unit of
// indentation, a grandchild two. The reference to the parent must not be used after push_back,
// which may move the stack's storage.
void XMLWriter::startElement(std::string_view name) {
  closeStartTag();
  if (!open_.empty()) {
    OpenElement& parent = open_.back();
    parent.hasChildren = true;
    if (!parent.hasText) startLine(open_.size());  // mixed content keeps its own spacing
  }
  text_ += '<';
  text_ += name;
  open_.push_back(OpenElement{std::string(name)});
  startTagOpen_ = true;
}

void XMLWriter::writeAttribute(std::string_view name, std::string_view value) {
  if (!startTagOpen_) fatalError("an XML attribute must follow its start tag");
  text_ += ' ';
  text_ += name;
  text_ += "=\"";
  appendEscaped(value, true);
  text_ += '"';
}

void XMLWriter::writeAttribute(std::string_view name, double value) { writeAttribute(name, formatShortest(value)); }

void XMLWriter::writeIntegerAttribute(std::string_view name, std::int64_t value) {
  writeAttribute(name, std::string_view(std::to_string(value)));
}

void XMLWriter::writeCharacters(std::string_view text) {
  if (open_.empty()) fatalError("XML text must be inside an element");
  // Returning before the start tag is closed keeps an element with empty text eligible for "<a/>"
  // and still open to attributes.
  if (text.empty()) return;
  closeStartTag();
  open_.back().hasText = true;
  appendEscaped(text, false);
}

void XMLWriter::endElement() {
  if (open_.empty()) fatalError("no XML element is open");
  // Popped first, so that the stack size is again the element's own level when its end tag is
  // indented; the name is still needed after the pop.
  OpenElement element = std::move(open_.back());
  open_.pop_back();
  if (startTagOpen_) {
    startTagOpen_ = false;
    if (format_.emptyElementTags) {
      text_ += "/>";
      return;
    }
    text_ += '>';
  } else if (element.hasChildren && !element.hasText) {
    startLine(open_.size());
  }
  text_ += "</";
  text_ += element.name;
  text_ += '>';
}

void XMLWriter::endElementOnOwnLine() {
  if (open_.empty()) fatalError("no XML element is open");
  if (open_.back().hasText) fatalError("an XML element holding text cannot end on a line of its own");
  // With the tag closed and hasChildren set, endElement takes its indenting branch; otherwise an
  // empty element would end as "<a/>" or "<a></a>".
  closeStartTag();
  open_.back().hasChildren = true;
  endElement();
}

void XMLWriter::writeTextElement(std::string_view name, std::string_view text) {
  startElement(name);
  writeCharacters(text);
  endElement();
}

void XMLWriter::writeElement(const XMLElement& element) {
  openElement(element);
  endElement();
}

void XMLWriter::openElement(const XMLElement& element) {
  startElement(element.name());
  for (const XMLElement::Attribute& attribute : element.attributes()) writeAttribute(attribute.name, attribute.value);
  writeCharacters(element.text());
  for (const XMLElement& child : element.children()) writeElement(child);
}

void XMLWriter::writeRaw(std::string_view text) {
  closeStartTag();
  text_ += text;
}

std::string XMLWriter::takeText() {
  // Counted before the exchange empties the string, so bytesWritten() does not change by taking.
  bytesTaken_ += text_.size();
  return std::exchange(text_, std::string());
}

void XMLWriter::reuseStorage(std::string&& buffer) {
  // Text not yet taken is copied into the buffer first, so nothing is lost when this is called
  // between takes.
  buffer.assign(text_);
  text_ = std::move(buffer);
}

void XMLWriter::closeStartTag() {
  if (!startTagOpen_) return;
  text_ += '>';
  startTagOpen_ = false;
}

void XMLWriter::appendEscaped(std::string_view text, bool inAttribute) {
  Context context = inAttribute ? Context::attribute : Context::text;
  std::size_t plainStart = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (!needsEscaping(c)) continue;
    // Plain runs are copied whole. For "a<b" the run "a" is appended at i = 1, then "&lt;", and
    // the tail "b" after the loop.
    text_.append(text.substr(plainStart, i - plainStart));
    plainStart = i + 1;
    if (isForbidden(static_cast<unsigned char>(c))) {
      ++droppedCharacters_;
      continue;
    }
    std::string_view replacement = replacementFor(c, context);
    if (replacement.empty()) text_ += c;
    else text_ += replacement;
  }
  text_.append(text.substr(plainStart));
}

void XMLWriter::startLine(std::size_t level) {
  text_ += format_.lineEnd;
  for (std::size_t i = 0; i < level; ++i) text_ += format_.indentation;
}

}  // namespace tessivane
