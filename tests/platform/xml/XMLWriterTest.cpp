/*
 * Drives an XML writer through small documents and compares the exact bytes it yields, since
 * layout, escaping and number format are all part of the result. The tests build their own writer,
 * open elements, add attributes straight after the start tag and before any content, then close
 * elements from the innermost out. The output is read with text(), or taken away in parts with
 * takeText() while the byte count runs on. Two tests also feed the output to XMLParser, which
 * shows that it is well formed and, for escaped text, that the values survive.
 */
#include "platform/xml/XMLWriter.h"

#include <clocale>
#include <string>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/xml/XMLParser.h"
#include "RecordingHandler.h"

namespace tessivane {
namespace {

using ::testing::ElementsAre;

// Nests four levels deep and includes an empty text element and an element holding just an
// attribute, the two cases where the choice of empty-element tags shows. Four startElement calls
// are matched by four endElement calls; writeTextElement closes its own element.
void writeSample(XMLWriter& writer) {
  writer.startElement("ruvXML");
  writer.writeAttribute("documentType", "Tessivane XML");
  writer.startElement("Chromatogram");
  writer.writeTextElement("chromatogramName", "run 1");
  writer.writeTextElement("dataFolderRelativePath", "");
  writer.startElement("info");
  writer.startElement("line");
  writer.writeIntegerAttribute("n", -3);
  writer.endElement();
  writer.endElement();
  writer.endElement();
  writer.endElement();
}

TEST(XMLWriter, WritesTheLayoutTheCallerChose) {
  struct Case {
    const char* what;
    // Takes the indent for one level, the line ending, and whether an element without content
    // becomes a single tag. The default {} gives four blanks, a line feed and a separate end tag.
    // No line ending follows the root's end tag in any layout.
    XMLWriter::Format format;
    std::string expected;
  };
  const Case cases[] = {
      {"four blanks and line feeds", {},
       "<ruvXML documentType=\"Tessivane XML\">\n"
       "    <Chromatogram>\n"
       "        <chromatogramName>run 1</chromatogramName>\n"
       "        <dataFolderRelativePath></dataFolderRelativePath>\n"
       "        <info>\n"
       "            <line n=\"-3\"></line>\n"
       "        </info>\n"
       "    </Chromatogram>\n"
       "</ruvXML>"},
      {"tabs and CR LF, empty-element tags", {"\t", "\r\n", true},
       "<ruvXML documentType=\"Tessivane XML\">\r\n"
       "\t<Chromatogram>\r\n"
       "\t\t<chromatogramName>run 1</chromatogramName>\r\n"
       "\t\t<dataFolderRelativePath/>\r\n"
       "\t\t<info>\r\n"
       "\t\t\t<line n=\"-3\"/>\r\n"
       "\t\t</info>\r\n"
       "\t</Chromatogram>\r\n"
       "</ruvXML>"},
      {"one line", {"", "", false},
       "<ruvXML documentType=\"Tessivane XML\"><Chromatogram><chromatogramName>run 1</chromatogramName>"
       "<dataFolderRelativePath></dataFolderRelativePath><info><line n=\"-3\"></line></info></Chromatogram></ruvXML>"},
  };
  for (const Case& c : cases) {
    XMLWriter writer(c.format);
    writeSample(writer);
    EXPECT_EQ(writer.text(), c.expected) << c.what;
  }
}

TEST(XMLWriter, WritesDeclarationAndInternalDocumentType) {
  XMLWriter writer;
  writer.writeDeclaration(true);
  // Entries are complete markup declarations, written unescaped, one to a line and indented one
  // level inside the brackets.
  const std::vector<std::string> declarations{"<!ELEMENT mzValue (#PCDATA)*>", "<!ATTLIST proteinQuantity chromatogram CDATA \"\">"};
  writer.writeDocumentType("proteinQuantifications", declarations);
  writer.startElement("proteinQuantifications");
  writer.writeAttribute("xmlns:ruv", "urn:x");
  writer.endElement();
  EXPECT_EQ(writer.text(),
            "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
            "<!DOCTYPE proteinQuantifications [\n"
            "    <!ELEMENT mzValue (#PCDATA)*>\n"
            "    <!ATTLIST proteinQuantity chromatogram CDATA \"\">\n"
            "]>\n"
            "<proteinQuantifications xmlns:ruv=\"urn:x\"></proteinQuantifications>");
  // The document reads back: the internal declarations are well formed.
  testing::RecordingHandler handler;
  EXPECT_TRUE(XMLParser(handler).parseBytes(writer.text()).has_value());
}

// Whatever text goes in comes back from a reader unchanged, except the characters XML forbids.
TEST(XMLWriter, EscapesTextAndAttributesSoThatTheyReadBack) {
  // Holds the markup characters, both quotes and the white space a parser alters. In an attribute,
  // tab, LF and CR must become references, because a parser turns the raw characters into blanks.
  // In text just the CR needs one, because a raw CR LF would be read as a single LF.
  const std::string awkward = "a<b>&c\"d'e\tf\ng\r\nh";
  XMLWriter writer;
  writer.startElement("name");
  // The control characters are appended here and not put in awkward, so the events below can be
  // compared with awkward alone.
  writer.writeAttribute("value", awkward + "\x01\x1f");
  writer.writeCharacters(awkward + "\x0b");
  writer.endElement();
  EXPECT_EQ(writer.text(),
            "<name value=\"a&lt;b&gt;&amp;c&quot;d'e&#9;f&#10;g&#13;&#10;h\">a&lt;b&gt;&amp;c\"d'e\tf\ng&#13;\nh</name>");
  testing::RecordingHandler handler;
  ASSERT_TRUE(XMLParser(handler).parseBytes(writer.text()).has_value());
  EXPECT_THAT(handler.events, ElementsAre("<name value=" + awkward, "text:" + awkward, "/name"));
}

TEST(XMLWriter, CountsTheCharactersItLeavesOut) {
  XMLWriter writer;
  writer.startElement("a");
  writer.writeAttribute("b", "\x01x\x02");
  // Of the control characters here only 0x1f is dropped, which with 0x01 and 0x02 from the
  // attribute makes 3. Tab, LF and CR are legal and do not count, even though the CR is written as
  // a reference.
  writer.writeCharacters("\x7f\x1fy\t\n\r");
  writer.endElement();
  EXPECT_EQ(writer.text(), "<a b=\"x\">\x7fy\t\n&#13;</a>") << "DEL is allowed in XML 1.0";
  EXPECT_EQ(writer.droppedCharacterCount(), 3u);
}

TEST(XMLWriter, EndsAnElementOnItsOwnLineWhenAsked) {
  XMLWriter writer;
  writer.startElement("root");
  for (const char* name : {"empty", "withAttribute", "withChild"}) {
    writer.startElement(name);
    if (std::string_view(name) == "withAttribute") writer.writeAttribute("a", "1");
    if (std::string_view(name) == "withChild") writer.writeTextElement("child", "text");
    // Puts the end tag on a new line at the indent of its start tag, even when the element is
    // empty. After a child element this adds no blank line.
    writer.endElementOnOwnLine();
  }
  writer.endElement();
  EXPECT_EQ(writer.text(),
            "<root>\n"
            "    <empty>\n"
            "    </empty>\n"
            "    <withAttribute a=\"1\">\n"
            "    </withAttribute>\n"
            "    <withChild>\n"
            "        <child>text</child>\n"
            "    </withChild>\n"
            "</root>");
}

TEST(XMLWriter, NumbersIgnoreTheProcessLocale) {
  // Where a locale with a decimal comma is installed, the writer runs under it.
  const char* previous = std::setlocale(LC_NUMERIC, nullptr);
  // Copied because a later setlocale call may overwrite the string it returned.
  std::string saved = previous != nullptr ? previous : "C";
  // If neither locale is installed, both calls fail and leave the current locale in place, so the
  // checks still hold.
  if (std::setlocale(LC_NUMERIC, "de_DE.UTF-8") == nullptr) std::setlocale(LC_NUMERIC, "fr_FR.UTF-8");
  XMLWriter writer;
  writer.startElement("cvParam");
  writer.writeAttribute("value", 1234.5);
  writer.writeAttribute("small", 1e-5);
  writer.endElement();
  std::setlocale(LC_NUMERIC, saved.c_str());
  EXPECT_EQ(writer.text(), "<cvParam value=\"1234.5\" small=\"1e-05\"></cvParam>");
}

// Exports write a head, then elements one at a time, and record each element's offset; a part once
// written out lends its storage to the next.
TEST(XMLWriter, CountsBytesAcrossTakenParts) {
  XMLWriter writer;
  writer.writeDeclaration();
  std::string file = writer.takeText();
  std::vector<std::uint64_t> offsets;
  for (int index : {0, 1}) {
    writer.writeRaw("\r\t\t");
    // Taken after the raw white space and before the start tag, so the offset points at the '<'
    // itself. It counts from the start of the whole output, including parts already taken.
    offsets.push_back(writer.bytesWritten());
    writer.startElement("spectrum");
    writer.writeIntegerAttribute("index", index);
    writer.endElement();
    std::string part = writer.takeText();
    file += part;
    // The part has to be appended to file first, since the move gives its buffer away.
    writer.reuseStorage(std::move(part));
  }
  EXPECT_EQ(writer.bytesWritten(), file.size());
  EXPECT_EQ(file.find("<spectrum index=\"1\""), file.rfind("<spectrum index=\"1\"")) << "a reused part starts empty";
  // "<spectrum index=" is 16 characters long.
  for (std::uint64_t offset : offsets) EXPECT_EQ(file.substr(offset, 16), "<spectrum index=");
}

TEST(XMLWriter, MixedContentKeepsItsOwnSpacing) {
  XMLWriter writer;
  writer.startElement("p");
  // Text comes first in the element, so the child that follows gets no line break or indent; added
  // white space would become part of the content.
  writer.writeCharacters("mass ");
  writer.writeTextElement("b", "1.0");
  writer.writeCharacters(" Da");
  writer.endElement();
  EXPECT_EQ(writer.text(), "<p>mass <b>1.0</b> Da</p>");
}

}  // namespace
}  // namespace tessivane
