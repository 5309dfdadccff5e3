// SpectrumDescriptionCheck - spectrum description files in the MS data import window.
#include "tessivane/windows/import/rules/SpectrumDescriptionCheck.h"

#include <fmt/format.h>

#include "foundations/protocols/MassDataFileDictionary.h"

namespace tessivane {
namespace {

using Keys = MassDataFileDictionary;

// Finds the rows whose centroided data need a spectrum description and builds the texts that tell
// the user. firstRowLackingDescription joins needsDescription, which reads the row's flags through
// saysYes, with the caller's check of the assigned file; missingDescriptionAlert then words the
// alert and attaches the note of shippedDescriptionsNote. warningForModels stands apart and judges
// a description file by which of its two models are present.
constexpr std::string_view shippedNoteText =
    "Spectrum description files come with Tessivane: click here to choose one from their folder.";
constexpr std::string_view shippedNoteTextWithoutFolder =
    "Spectrum description files come with Tessivane, but their folder is not beside the program.";
// Must occur in shippedNoteText, and its first occurrence becomes the link; if it were absent,
// taking the substring at the failed position would throw.
constexpr std::string_view linkedWord = "here";

AttributedText shippedDescriptionsNote(bool folderFound) {
  TextAttributes plain;
  plain.fontSize = SpectrumDescriptionCheck::accessoryFontSize;
  plain.bold = true;
  // Without the folder the note carries no link.
  if (!folderFound) return AttributedText(shippedNoteTextWithoutFolder, plain);
  // Copied from the plain attributes, so the linked word keeps the same size and weight.
  TextAttributes linked = plain;
  linked.link = std::string(SpectrumDescriptionCheck::shippedDescriptionsLink);
  const std::size_t at = shippedNoteText.find(linkedWord);
  AttributedText text(shippedNoteText.substr(0, at), plain);
  text.append(shippedNoteText.substr(at, linkedWord.size()), linked);
  text.append(shippedNoteText.substr(at + linkedWord.size()), plain);
  return text;
}

}  // namespace

// Returns none only when both models are present. The last field of the warning is true when
// exactly one is there and false when both are missing.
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

// Only a string equal to Keys::yes counts; a missing entry, another kind of value or another
// spelling means no.
bool SpectrumDescriptionCheck::saysYes(const Value::Dictionary& row, std::string_view key) {
  auto found = row.find(key);
  if (found == row.end()) return false;
  const std::string* text = found->second.stringValue();
  return text != nullptr && *text == Keys::yes;
}

// One centroided kind is enough, even when the other is profile.
bool SpectrumDescriptionCheck::needsDescription(const Value::Dictionary& row) {
  return saysYes(row, Keys::isMSCentroided) || saysYes(row, Keys::isMSMSCentroided);
}

// Gives the index of the first offending row, so later ones come to light only once it is mended;
// none also results from an empty list.
std::optional<std::size_t> SpectrumDescriptionCheck::firstRowLackingDescription(
    const std::vector<Value::Dictionary>& rows, const DescriptionFileCheck& namesRegularFile) {
  for (std::size_t index = 0; index < rows.size(); ++index) {
    const Value::Dictionary& row = rows[index];
    if (!needsDescription(row)) continue;
    auto reference = row.find(spectrumModelFileURLData);
    // The order matters: the caller's check runs only on an entry that exists.
    if (reference == row.end() || !namesRegularFile(reference->second)) return index;
  }
  return std::nullopt;
}

// Only the accessory note depends on whether the folder was found; the message and the advice stay
// the same.
AlertRequest SpectrumDescriptionCheck::missingDescriptionAlert(std::string_view fileName, bool shippedDescriptionsFound) {
  return AlertRequest{
      .style = ReportStyle::critical,
      .messageText = fmt::format(
          "The file \"{}\" contains centroided data but has no valid spectrum description file assigned.", fileName),
      .informativeText = "Centroided data files can only be imported if a spectrum description file is assigned to "
                         "them. You should generate one from uncentroided data.",
      .buttons = {"OK"},
      .accessoryText = shippedDescriptionsNote(shippedDescriptionsFound),
  };
}

}  // namespace tessivane
