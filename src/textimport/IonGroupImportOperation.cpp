// IonGroupImportOperation - ion profile tables into new ion groups.
#include "textimport/IonGroupImportOperation.h"

#include <algorithm>
#include <memory>
#include <string>
#include <string_view>

#include "platform/core/Log.h"
#include "platform/store/ManagedObjectContext.h"
#include "platform/text/NumberParsing.h"
#include "stored/IonGroup.h"
#include "stored/ions/ChromatographicIon.h"
#include "textimport/IonProfileAnalysis.h"
#include "textimport/LogCategory.h"
#include "textimport/TextTableText.h"

namespace tessivane {
namespace {

// Turns ion profile tables into ion groups in two stages: the static analysis finds the separator
// and the m/z and time columns, and the import uses that description to cut the lines and make an
// ion of each accepted one. makeGroup, importFileIntoGroup and fileStepSaveError fit these steps
// into TextImportOperation. The reading itself is in importChromatographicIonsIntoIonGroup, which
// gathers the ions of a file first, then adds them to the group and saves. The counter of imported
// ions grows only after that save has succeeded.
constexpr std::string_view ionsNotSavedMessage = "Failure to save the store after import of chromatographic ions.";
constexpr std::string_view ionLibraryNotSavedMessage = "Error after import of chromatographic ions.";

// Removes the space character wherever it stands, so "1 234.5" becomes "1234.5"; tabs and other
// white space stay.
std::string withoutBlanks(std::string_view field) {
  std::string text(field);
  std::erase(text, ' ');
  return text;
}

// The characters that are no decimal digits (a character beyond ASCII counts once).
std::size_t nonDigitCharacterCount(std::string_view text) {
  std::size_t count = 0;
  for (char c : text) {
    if ((static_cast<unsigned char>(c) & 0xC0) == 0x80) continue;  // a continuation byte
    if (!isTableDigit(c)) ++count;
  }
  return count;
}

// Where the scanned number ends is not looked at, so text after a leading number does not matter.
bool readsAsNumber(std::string_view text) { return scanDouble(text).has_value(); }

// A first data line: both texts of at least 2 characters, at most 2 of them no digits, and numbers.
bool isFirstIonDataLine(std::string_view mzText, std::string_view timeText) {
  auto looksNumeric = [](std::string_view text) {
    // The limit on other characters keeps header words out. "412.25" has one and "-12.5" two, but
    // "1.5e-3" has three and cannot start the data, and a lone "5" is too short.
    return text.size() >= 2 && nonDigitCharacterCount(text) <= 2 && readsAsNumber(text);
  };
  return looksNumeric(mzText) && looksNumeric(timeText);
}

// The text cut at every single line end: a CR LF pair gives an empty line between them.
template <typename LineVisitor>
void visitEveryIonFileLine(std::string_view text, LineVisitor&& visit) {
  std::size_t start = 0;
  for (std::size_t at = 0; at < text.size(); ++at) {
    if (!isTableLineEnd(text[at])) continue;
    visit(text.substr(start, at - start));
    start = at + 1;
  }
  // What follows the last line end is visited too, even when it is empty, so a text without line
  // ends still gives one line.
  visit(text.substr(start));
}

}  // namespace

IonGroupImportOperation::IonGroupImportOperation(ProcessServices services)
    : TextImportOperation(std::move(services),
                          {.missingStoreMessage = missingStoreMessage, .cancellationHandlerBeforeStoreCheck = true}) {}

std::vector<TextFileDescription> IonGroupImportOperation::analyzeFilesForImport(
    const std::vector<std::filesystem::path>& urls) {
  std::vector<TextFileDescription> descriptions;
  descriptions.reserve(urls.size());
  for (const std::filesystem::path& url : urls) descriptions.push_back(analyzeIonProfileFile(url));
  return descriptions;
}

TextFileDescription IonGroupImportOperation::analyzeIonProfileFile(const std::filesystem::path& url) {
  return IonProfileAnalysis::analyzeFile(url);
}

// Inserts the group into context and names it, without saving; a failed insertion is passed on to
// the caller.
Expected<ManagedObject*> IonGroupImportOperation::makeGroup(ManagedObjectContext& context, const std::string& name) {
  Expected<IonGroup*> group = context.insertNewObject<IonGroup>("IonGroup");
  if (!group) return unexpected(group.error());
  (*group)->setIonGroupName(name);
  return *group;
}

// The cast is unchecked, so group has to be an IonGroup, as makeGroup makes it.
bool IonGroupImportOperation::importFileIntoGroup(const TextFileDescription& description, ManagedObject& group) {
  return importChromatographicIonsIntoIonGroup(description, static_cast<IonGroup*>(&group));
}

// The log line carries the description of reason, while the returned error keeps the plain message
// and is handed reason separately.
Error IonGroupImportOperation::fileStepSaveError(const Error& reason) const {
  logError(textImportLogCategory, std::string(ionLibraryNotSavedMessage) + " Reason: " + reason.description());
  return textImportError(libraryNotSavedCode, std::string(ionLibraryNotSavedMessage), &reason);
}

bool IonGroupImportOperation::importChromatographicIonsIntoIonGroup(const TextFileDescription& description,
                                                                    IonGroup* group) {
  if (group == nullptr || group->managedObjectContext() == nullptr) return false;
  ManagedObjectContext& context = *group->managedObjectContext();
  // Column numbers count from 1, so 0 stands for a column the description lacks; no line is read
  // then, and the group is saved without new ions.
  const std::int64_t mzColumn = description.columnNumberOfMZValues.value_or(0);
  const std::int64_t timeColumn = description.columnOfRetentionTimeValues.value_or(0);
  const std::string separator = description.columnSeparationString.value_or(std::string());
  const std::filesystem::path url = description.fileURL.value_or(std::filesystem::path());
  // Refused before the group is changed, and without adding an error.
  if (!isReachableRegularFile(url)) return false;

  Expected<std::string> read = readTextTableFile(url);
  // This is a view into read, and the fields below are cut from it, so read has to outlive the
  // visit of the lines.
  const std::string_view text = read ? std::string_view(*read) : std::string_view();
  ChromatographicIonSet ions;
  bool dataStarted = false;
  if (mzColumn >= 1 && timeColumn >= 1) {
    visitEveryIonFileLine(text, [&](std::string_view line) {
      const std::vector<std::string_view> fields = splitTableFields(line, separator);
      const auto fieldCount = static_cast<std::int64_t>(fields.size());
      // Has to come before the indexing: with the time in column 3, a line of two fields is passed
      // over.
      if (mzColumn > fieldCount || timeColumn > fieldCount) return;
      const std::string mzText = withoutBlanks(fields[static_cast<std::size_t>(mzColumn - 1)]);
      const std::string timeText = withoutBlanks(fields[static_cast<std::size_t>(timeColumn - 1)]);
      // The strict test applies only until one line has passed it. After that a short value such
      // as "7" is accepted, and an unreadable line is skipped without ending the data.
      if (!dataStarted) {
        if (!isFirstIonDataLine(mzText, timeText)) return;
        dataStarted = true;
      } else if (!readsAsNumber(mzText) || !readsAsNumber(timeText)) {
        return;
      }
      ions.push_back(std::make_shared<ChromatographicIon>(leadingDouble(mzText), 0, leadingDouble(timeText)));
    });
  }
  group->addIons(ions);
  // Counted from the group's own set after the addition, not from ions, so the number agrees with
  // what the group holds.
  group->setNumberOfIons(static_cast<std::int64_t>(group->ionSet().size()));
  // When the save fails the counter stays as it was, and false tells the caller that the group is
  // not to stay.
  if (Expected<void> saved = saveWorkingContext(context); !saved) {
    logError(textImportLogCategory, std::string(ionsNotSavedMessage) + " Reason: " + saved.error().description());
    addError(textImportError(fileNotSavedCode, std::string(ionsNotSavedMessage), &saved.error()));
    return false;
  }
  numberOfImportedIons_ += static_cast<std::uint64_t>(group->ionSet().size());
  return true;
}

}  // namespace tessivane
