// XMLParserHandler - receives the events of an XMLParser; readers derive one handler per element.
#pragma once

#include <string_view>

namespace tessivane {

class XMLAttributes;
class XMLParser;

// Each call may swap the parser's handler (setHandler) or stop it (abortParsing); the views it
// receives are valid only during the call. Characters of one text may arrive in several calls.
class XMLParserHandler {
public:
  virtual ~XMLParserHandler() = default;

  virtual void startElement(XMLParser& /*parser*/, std::string_view /*name*/, const XMLAttributes& /*attributes*/) {}
  virtual void characters(XMLParser& /*parser*/, std::string_view /*text*/) {}
  virtual void endElement(XMLParser& /*parser*/, std::string_view /*name*/) {}
};

}  // namespace tessivane
