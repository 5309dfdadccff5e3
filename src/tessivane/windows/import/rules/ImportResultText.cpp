// ImportResultText - the texts of the alert after an import of mass data files or search results.
#include "tessivane/windows/import/rules/ImportResultText.h"

#include <fmt/format.h>

#include <string_view>

#include "foundations/ErrorDomains.h"
#include "foundations/ErrorSupport.h"
#include "foundations/protocols/IdforgeProtocol.h"
#include "foundations/protocols/ImportRemarks.h"
#include "platform/ipc/ErrorValue.h"

namespace tessivane {
namespace {

// Text, and the notes after it when there are any.
std::string withNotes(std::string text, const std::vector<std::string>& remarkDescriptions) {
  // The separator is added only between two non-empty parts, so notes without a text before them
  // do not begin with an empty line.
  const std::string notes = ImportResultText::notesText(remarkDescriptions);
  if (notes.empty()) return text;
  return text.empty() ? notes : text + "\r" + notes;
}

// "... imported with a note." or "... with notes."
std::string importedWithNotes(std::string_view what, std::size_t remarks) {
  return fmt::format("{} imported with {}.", what, remarks == 1 ? "a note" : "notes");
}

}  // namespace

// Sorts each error value into cancellation, remark or error. The cancelled flag passed in is only
// ever raised here, never cleared, and the cancellation code is tested first so that it is not
// listed among the errors or remarks.
ImportResultText::Reply ImportResultText::replyOf(const Value& errors, bool cancelled) {
  Reply reply{.cancelled = cancelled};
  // A value that is no array means no errors and no remarks; the cancelled flag is kept.
  if (errors.arrayValue() == nullptr) return reply;
  for (const Value& value : *errors.arrayValue()) {
    Expected<Error> error = errorFromValue(value);
    // An unreadable value still counts as an error, so the alert cannot report a success because
    // of it.
    if (!error) reply.errorDescriptions.emplace_back("The import service reported an unreadable error.");
    else if (error->is(rawforgeErrorDomain, IdforgeProtocol::cancelledAfterResultsErrorCode)) reply.cancelled = true;
    else if (ImportRemarks::isRemark(*error)) reply.remarkDescriptions.push_back(error->description());
    else reply.errorDescriptions.push_back(error->description());
  }
  return reply;
}

// The first matching case wins: errors, then cancellation, then nothing created, then remarks,
// then plain success. An import that was cancelled and also had an error is thus told as an error,
// with its remarks below.
ImportResultText ImportResultText::forMassDataImport(std::size_t spectra, std::size_t chromatograms,
                                                     const Reply& reply) {
  const std::vector<std::string>& errors = reply.errorDescriptions;
  const std::vector<std::string>& remarks = reply.remarkDescriptions;
  // A single error is given as a reason in its own words; only several are numbered.
  if (errors.size() == 1)
    return {"An error occurred while importing mass data files.", withNotes("Reason: " + errors.front(), remarks),
            ReportStyle::warning};
  if (errors.size() > 1)
    return {"Multiple errors occurred while importing mass data files.", withNotes(errorList(errors), remarks),
            ReportStyle::warning};
  // Told without counts or remarks, even when spectra were created before the cancellation.
  if (reply.cancelled) return {"The import was canceled.", {}};
  // The sum is 0 only when neither kind was created. The empty text leaves the notes, if any, to
  // stand alone.
  if (spectra + chromatograms == 0) return {"No mass data files imported.", withNotes({}, remarks)};
  if (!remarks.empty())
    return {importedWithNotes("Mass data files", remarks.size()),
            withNotes(createdText(spectra, chromatograms), remarks)};
  return {"Mass data files successfully imported.", createdText(spectra, chromatograms)};
}

// Follows the same order of cases as forMassDataImport, with one more for searches that came
// without peptides.
ImportResultText ImportResultText::forSearchImport(std::size_t searches, std::size_t peptides, std::size_t proteins,
                                                  const Reply& reply) {
  const std::vector<std::string>& errors = reply.errorDescriptions;
  const std::vector<std::string>& remarks = reply.remarkDescriptions;
  if (errors.size() == 1)
    return {"An error occurred while importing database search results.",
            withNotes("Reason: " + errors.front(), remarks), ReportStyle::warning};
  if (errors.size() > 1)
    return {"Multiple errors occurred while importing search results.", withNotes(errorList(errors), remarks),
            ReportStyle::warning};
  // Also reached when replyOf met the code for a cancellation after results. With 2 searches, 120
  // peptides and 30 proteins the text reads "2 searches with 120 peptides for 30 proteins
  // created."; with no searches it stays empty.
  if (reply.cancelled)
    return {"The import was canceled.", searches == 0 ? std::string() : searchesCreatedText(searches, peptides, proteins)};
  if (searches == 0) return {"No database search files imported.", withNotes({}, remarks)};
  // Stands after the test for no searches and before the remarks, so that searches without
  // peptides get the warning style whether or not there are remarks. The protein count plays no
  // part.
  if (peptides == 0)
    return {"The imported search results hold no identifications.",
            withNotes(searchesCreatedText(searches, peptides, proteins), remarks), ReportStyle::warning};
  if (!remarks.empty())
    return {importedWithNotes("Database search files", remarks.size()),
            withNotes(searchesCreatedText(searches, peptides, proteins), remarks)};
  return {"Database search files successfully imported.", searchesCreatedText(searches, peptides, proteins)};
}

std::string ImportResultText::errorList(const std::vector<std::string>& errorDescriptions) {
  return numberedErrorList(errorDescriptions, listedErrorLimit);
}

std::string ImportResultText::notesText(const std::vector<std::string>& remarkDescriptions) {
  if (remarkDescriptions.empty()) return {};
  if (remarkDescriptions.size() == 1) return "Note: " + remarkDescriptions.front();
  // Several remarks are numbered under the same limit as errors; a single one needs no number.
  return "Notes:\r" + numberedErrorList(remarkDescriptions, listedErrorLimit);
}

// Each part ends in a blank, so the closing word can follow any of them: 2 chromatograms and 1
// spectrum give "2 chromatograms and one spectrum created." With both counts 0 only "created."
// would remain, which forMassDataImport avoids by returning earlier.
std::string ImportResultText::createdText(std::size_t spectra, std::size_t chromatograms) {
  std::string text;
  if (chromatograms == 1) text += "One chromatogram ";
  else if (chromatograms > 1) text += fmt::format("{} chromatograms ", chromatograms);
  if (spectra >= 1) {
    if (chromatograms >= 1) text += "and ";
    // Capitalized only when it opens the sentence.
    if (spectra == 1) text += chromatograms >= 1 ? "one spectrum " : "One spectrum ";
    else text += fmt::format("{} spectra ", spectra);
  }
  return text + "created.";
}

// Both calls in forSearchImport are reached only with at least one search, so "0 searches" does
// not appear there.
std::string ImportResultText::searchesCreatedText(std::size_t searches, std::size_t peptides, std::size_t proteins) {
  std::string text = searches == 1 ? std::string("One search ") : fmt::format("{} searches ", searches);
  return text + fmt::format("with {} peptides for {} proteins created.", peptides, proteins);
}

}  // namespace tessivane
