// IncompatibleStoreQuestion - the alert about old data that cannot be migrated.
#include "tessivane/application/IncompatibleStoreQuestion.h"

#include <string_view>

namespace tessivane {
namespace {

// Builds the critical alert about data that cannot be migrated, with a download hint as its
// accessory text. Without a site address the hint is one plain sentence; with one it is cut into
// three runs, and the middle one carries the link. Nothing is shown or removed here: the request
// is only returned, and the caller acts on the answer.
constexpr std::string_view accessoryText = "The Tessivane version 3.3 can be downloaded from here.";
constexpr std::string_view linkedWord = "here";

AttributedText downloadText(const std::optional<std::string>& siteAddress) {
  if (!siteAddress) return AttributedText(accessoryText);
  TextAttributes plain;
  plain.fontSize = IncompatibleStoreQuestion::accessoryFontSize;
  plain.bold = true;
  TextAttributes linked = plain;
  linked.link = *siteAddress + IncompatibleStoreQuestion::downloadPage;
  // The linked word has to occur in the sentence: without a match, find gives npos and the second
  // substr below throws. The first match is taken, so the word must not appear earlier in the
  // sentence either.
  std::size_t at = accessoryText.find(linkedWord);
  AttributedText text(accessoryText.substr(0, at), plain);
  text.append(accessoryText.substr(at, linkedWord.size()), linked);
  text.append(accessoryText.substr(at + linkedWord.size()), plain);
  return text;
}

}  // namespace

AlertRequest IncompatibleStoreQuestion::alert(const std::optional<std::string>& siteAddress) {
  // The order of the buttons carries meaning, because removeOldDataResponse is the return code of
  // the second one. Swapping them would make the stop button remove the data.
  return AlertRequest{
      .style = ReportStyle::critical,
      .messageText = "The current data can not be migrated to the new version of Tessivane.",
      .informativeText =
          "The data needs to be read with the older version 3.3 and exported in text formats to be importable.",
      .buttons = {"Stop the new Tessivane", "Remove the old data"},
      .accessoryText = downloadText(siteAddress),
  };
}

}  // namespace tessivane
