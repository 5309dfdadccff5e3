// AttributedTextHtml - attributed text as the HTML that Qt's rich-text widgets show: each run in
// a span with its font, weight, colour and raise, links as anchors. Text is escaped.
#pragma once

#include <QtCore/QString>

#include "platform/text/AttributedText.h"

namespace tessivane {

QString attributedTextToHtml(const AttributedText& text);

}  // namespace tessivane
