/*
 * Checks the in-memory XML element on a small tree of three levels that a helper builds anew for
 * each test. One test follows the order of attributes through replacing, adding and removing; the
 * other changes a copy below its root and compares the original, also as XML text.
 */
#include "platform/xml/XMLElement.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace tessivane {
namespace {

XMLElement spectrumElement() {
  XMLElement spectrum("spectrum");
  spectrum.setAttribute("index", "0");
  spectrum.setAttribute("id", "scan=1");
  spectrum.setAttribute("defaultArrayLength", "20");
  // The returned reference is to the child inside the tree, so what is added through it shows up
  // in spectrum.
  XMLElement& list = spectrum.addChild(XMLElement("binaryDataArrayList"));
  list.setAttribute("count", "1");
  list.addChild(XMLElement("binary", "AAAA"));
  return spectrum;
}

TEST(XMLElement, KeepsAttributeOrderAndReplacesInPlace) {
  XMLElement spectrum = spectrumElement();
  // A new value for a known name keeps its place, while a new name goes to the end. With "index"
  // removed, "id" therefore comes first.
  spectrum.setAttribute("id", "scan=2");
  spectrum.setAttribute("dataProcessingRef", "dp");
  EXPECT_TRUE(spectrum.removeAttribute("index"));
  EXPECT_FALSE(spectrum.removeAttribute("index"));
  std::vector<std::string> names;
  for (const XMLElement::Attribute& attribute : spectrum.attributes()) names.push_back(attribute.name);
  EXPECT_THAT(names, ::testing::ElementsAre("id", "defaultArrayLength", "dataProcessingRef"));
  EXPECT_EQ(spectrum.attribute("id"), "scan=2");
  EXPECT_EQ(spectrum.attribute("index"), std::nullopt);
}

TEST(XMLElement, CopiesAreDeepAndSerialiseLikeTheWriter) {
  XMLElement original = spectrumElement();
  XMLElement copy = original;
  // Changes lie one and two levels below the root, where a copy that shared its children would
  // alter the original too.
  copy.firstChild("binaryDataArrayList")->firstChild("binary")->setText("BBBB");
  copy.firstChild("binaryDataArrayList")->setAttribute("count", "2");
  EXPECT_EQ(original.firstChild("binaryDataArrayList")->firstChild("binary")->text(), "AAAA");
  EXPECT_EQ(original.firstChild("binaryDataArrayList")->attribute("count"), "1");
  EXPECT_NE(copy, original);
  EXPECT_EQ(original.firstChild("missing"), nullptr);

  // Four blanks indent each level, an element with text stays on one line, and neither an XML
  // declaration nor a final line break is written.
  EXPECT_EQ(original.xmlString(),
            "<spectrum index=\"0\" id=\"scan=1\" defaultArrayLength=\"20\">\n"
            "    <binaryDataArrayList count=\"1\">\n"
            "        <binary>AAAA</binary>\n"
            "    </binaryDataArrayList>\n"
            "</spectrum>");
}

}  // namespace
}  // namespace tessivane
