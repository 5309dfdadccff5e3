// RecordingHandler - an XML parser handler that logs every event as a line, for comparisons.
#pragma once

#include <string>
#include <vector>

#include <fmt/core.h>

#include "platform/xml/XMLAttributes.h"
#include "platform/xml/XMLParser.h"
#include "platform/xml/XMLParserHandler.h"

namespace tessivane::testing {

class RecordingHandler : public XMLParserHandler {
public:
  void startElement(XMLParser&, std::string_view name, const XMLAttributes& attributes) override {
    std::string line = fmt::format("<{}", name);
    for (XMLAttribute attribute : attributes) line += fmt::format(" {}={}", attribute.name, attribute.value);
    events.push_back(line);
  }
  // Consecutive pieces of one text are joined, since the parser may split text anywhere.
  void characters(XMLParser&, std::string_view text) override {
    if (events.empty() || events.back().rfind("text:", 0) != 0) events.push_back("text:");
    events.back() += text;
  }
  void endElement(XMLParser&, std::string_view name) override { events.push_back(fmt::format("/{}", name)); }

  std::vector<std::string> events;
};

}  // namespace tessivane::testing
