// AlertRequest - an alert as the application's Qt-free half asks for one: its style, texts and
// buttons, and an optional text shown beneath in a small text view (with a link, for instance).
// The GUI shows it and answers with the code of the button chosen: firstButtonReturn for the
// first, one more for each following button. A link of the text opens its web address, unless the
// alert has its own handler of links: a link then ends the alert as its first button would, and the
// handler gets the link.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/ReportSink.h"
#include "platform/text/AttributedText.h"

namespace tessivane {

struct AlertRequest {
  static constexpr std::int64_t firstButtonReturn = 1000;
  static constexpr std::int64_t secondButtonReturn = 1001;

  ReportStyle style = ReportStyle::warning;
  std::string messageText{};
  std::string informativeText{};       // empty: none
  std::vector<std::string> buttons{};  // empty: a single "OK"
  std::optional<AttributedText> accessoryText{};
  std::function<void(const std::string& link)> linkActivated{};

  // The alert that shows a report of the report sink.
  static AlertRequest fromReport(const Report& report) {
    return AlertRequest{.style = report.style, .messageText = report.messageText,
                        .informativeText = report.informativeText};
  }
};

}  // namespace tessivane
