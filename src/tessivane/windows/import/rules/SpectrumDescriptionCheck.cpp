// SpectrumDescriptionCheck - spectrum description files in the MS data import window.
#include "tessivane/windows/import/rules/SpectrumDescriptionCheck.h"

#include <fmt/format.h>

#include "foundations/protocols/MassDataFileDictionary.h"

namespace tessivane {
namespace {

using Keys = MassDataFileDictionary;

constexpr std::string_view downloadNoteText = "Some spectrum descriptions files can be downloaded from here.";
constexpr std::string_view linkedWord = "here";

bool saysYes(const Value::Dictionary& row, std::string_view key) {
  auto found = row.find(key);
  if (found == row.end()) return false;
  const std::string* text = found->second.stringValue();
  return text != nullptr && *text == Keys::yes;
}

AttributedText downloadNote(const std::optional<std::string>& siteAddress) {
  if (!siteAddress) return AttributedText(downloadNoteText);
  TextAttributes plain;
  plain.fontSize = SpectrumDescriptionCheck::accessoryFontSize;
  plain.bold = true;
  TextAttributes linked = plain;
  linked.link = *siteAddress + std::string(SpectrumDescriptionCheck::downloadPage);
  const std::size_t at = downloadNoteText.find(linkedWord);
  AttributedText text(downloadNoteText.substr(0, at), plain);
  text.append(downloadNoteText.substr(at, linkedWord.size()), linked);
  text.append(downloadNoteText.substr(at + linkedWord.size()), plain);
  return text;
}

}  // namespace

std::optional<SpectrumDescriptionCheck::Warning> SpectrumDescriptionCheck::warningForModels(
    bool spectrumModelPresent, bool fragmentSpectrumModelPresent) {
  if (spectrumModelPresent && fragmentSpectrumModelPresent) return std::nullopt;
  if (!spectrumModelPresent && !fragmentSpectrumModelPresent)
    return Warning{"The file does not contain a spectrum model.", {}, false};
  if (spectrumModelPresent)
    return Warning{"The file does not contain a complete spectrum model.",
                   "A fragment spectrum model is missing. The MS spectrum model is present.", true};
  return Warning{"The file does not contain a complete spectrum model.",
                 "A MS spectrum model is missing. The fragment spectrum model is present.", true};
}

std::optional<std::size_t> SpectrumDescriptionCheck::firstRowLackingDescription(
    const std::vector<Value::Dictionary>& rows, const DescriptionFileCheck& namesRegularFile) {
  for (std::size_t index = 0; index < rows.size(); ++index) {
    const Value::Dictionary& row = rows[index];
    if (!saysYes(row, Keys::isMSCentroided) && !saysYes(row, Keys::isMSMSCentroided)) continue;
    auto reference = row.find(spectrumModelFileURLData);
    if (reference == row.end() || !namesRegularFile(reference->second)) return index;
  }
  return std::nullopt;
}

AlertRequest SpectrumDescriptionCheck::missingDescriptionAlert(std::string_view fileName,
                                                               const std::optional<std::string>& siteAddress) {
  return AlertRequest{
      .style = ReportStyle::critical,
      .messageText = fmt::format(
          "The file \"{}\" contains centroided data but has no valid spectrum description file assigned.", fileName),
      .informativeText = "Centroided data files can only be imported if a spectrum description file is assigned to "
                         "them. You should generated one from uncentroided data.",
      .buttons = {"OK"},
      .accessoryText = downloadNote(siteAddress),
  };
}

}  // namespace tessivane
