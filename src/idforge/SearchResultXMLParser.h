// SearchResultXMLParser - the XML parser the search result readers share, with what the readers ask
// of it besides the events: its identifier, which tells them which format they read ("Tessivane
// XML", "MZIdent XML", none for Mascot XML), and the import manager that an import attaches to it
// for the time of a parse, to which the readers report progress.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/xml/XMLParser.h"

namespace tessivane {

class ImportManager;

class SearchResultXMLParser {
public:
  static constexpr std::string_view tessivaneXMLIdentifier = "Tessivane XML";
  static constexpr std::string_view mzIdentXMLIdentifier = "MZIdent XML";

  SearchResultXMLParser(XMLParserHandler& handler, std::optional<std::string> identifier,
                        ImportManager* importManager = nullptr, XMLParser::Options options = {})
      : parser_(handler, std::move(options)), identifier_(std::move(identifier)), importManager_(importManager) {}

  XMLParser& parser() { return parser_; }
  const std::optional<std::string>& identifier() const { return identifier_; }
  // Whether the readers read Mascot XML: no identifier, or one of no other format.
  bool readsMascotXML() const {
    return !identifier_ || (*identifier_ != tessivaneXMLIdentifier && *identifier_ != mzIdentXMLIdentifier);
  }
  // Null when none is attached.
  ImportManager* importManager() const { return importManager_; }

private:
  XMLParser parser_;
  std::optional<std::string> identifier_;
  ImportManager* importManager_;
};

}  // namespace tessivane
