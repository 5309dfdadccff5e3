// XMLWriter - writes XML text as a stream of calls, with indentation and line ends chosen by the
// caller to the byte.
//
// Layout: every element starts on a line of its own, indented one unit per level; an element
// holding only text stays on one line ("<mz>400.5</mz>"); the end tag of an element with child
// elements gets a line of its own. Nothing follows the last end tag. Text and attribute values
// are escaped, and characters that XML 1.0 forbids (control characters other than tab, line feed
// and carriage return) are left out and counted. Numbers are written in the C locale.
//
// The text collects in memory; a long document is written out in parts with takeText().
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tessivane {

class XMLElement;

class XMLWriter {
public:
  struct Format {
    std::string indentation = "    ";  // one level; empty for none
    std::string lineEnd = "\n";        // empty keeps everything on one line
    bool emptyElementTags = false;     // "<a/>" instead of "<a></a>" for elements without content
  };

  XMLWriter() = default;
  explicit XMLWriter(Format format) : format_(std::move(format)) {}

  // <?xml version="1.0" encoding="UTF-8"?> (with standalone="yes" when asked), then a line end.
  void writeDeclaration(bool standalone = false);
  // <!DOCTYPE root [ one declaration per line, indented ]> then a line end.
  void writeDocumentType(std::string_view rootName, std::span<const std::string> declarations);

  void startElement(std::string_view name);
  // Requires: directly after startElement or another attribute.
  void writeAttribute(std::string_view name, std::string_view value);
  void writeAttribute(std::string_view name, double value);  // shortest text that reads back
  void writeIntegerAttribute(std::string_view name, std::int64_t value);
  void writeCharacters(std::string_view text);
  // Requires: an open element.
  void endElement();
  // Ends the open element with its end tag on a line of its own, indented to the element's level,
  // also when the element holds no child elements. Requires: an open element without text.
  void endElementOnOwnLine();
  // startElement, writeCharacters, endElement.
  void writeTextElement(std::string_view name, std::string_view text);
  void writeElement(const XMLElement& element);
  // Writes element as writeElement does but leaves it open, so that more children can follow its
  // own before endElement: for a document too large to hold as one tree.
  void openElement(const XMLElement& element);
  // Bytes written as they are, e.g. separators between separately serialised elements.
  void writeRaw(std::string_view text);

  // The text not yet taken.
  const std::string& text() const { return text_; }
  std::string takeText();
  // Collects the text from now on in buffer's storage (its bytes are dropped, its capacity kept),
  // such as a string taken earlier and written out, so that writing in parts need not allocate anew.
  void reuseStorage(std::string&& buffer);
  // All bytes written so far, taken or not: the offset of the next byte in the whole document.
  std::uint64_t bytesWritten() const { return bytesTaken_ + text_.size(); }
  // The number of open elements.
  std::size_t depth() const { return open_.size(); }
  // The characters left out so far because XML 1.0 does not allow them.
  std::uint64_t droppedCharacterCount() const { return droppedCharacters_; }

private:
  struct OpenElement {
    std::string name;
    bool hasChildren = false;
    bool hasText = false;
  };

  void closeStartTag();
  void startLine(std::size_t level);
  void appendEscaped(std::string_view text, bool inAttribute);

  Format format_;
  std::string text_;
  std::uint64_t bytesTaken_ = 0;
  std::uint64_t droppedCharacters_ = 0;
  std::vector<OpenElement> open_;
  bool startTagOpen_ = false;
};

}  // namespace tessivane
