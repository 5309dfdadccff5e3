// ErrorSupport - the system's errors made from a message, an underlying error or a list, and the
// alerts that show them.
#include "foundations/ErrorSupport.h"

#include <algorithm>

#include <fmt/core.h>

namespace tessivane {
namespace {

// Counts how many reasons customErrorFromErrorsCodeErrorMessage writes out. Because
// numberedErrorList compares with >=, exactly six errors already end in "...", although none was
// left out.
constexpr std::size_t maxErrorReasons = 6;
// Read only by the alert's own loop, which compares with >, so exactly four errors are listed
// without "...".
constexpr std::size_t maxAlertReasons = 4;

// Callers return before this for an empty span; with no errors it would yield the bare heading
// "Reasons:\r".
std::string reasonsText(std::span<const Error> errors) {
  if (errors.size() == 1) return "Reason: " + errors.front().message();
  return "Reasons:\r" + numberedErrorList(errors, maxErrorReasons);
}

std::string activitySuffix(const std::optional<std::string>& activityMessage) {
  return activityMessage.value_or("") + ".";
}

// An absent activity and an empty one count alike, so neither alert text ends in a dangling blank
// and full stop.
bool hasActivity(const std::optional<std::string>& activityMessage) {
  return activityMessage && !activityMessage->empty();
}

}  // namespace

std::string numberedErrorList(std::span<const std::string> texts, std::size_t lineLimit) {
  std::string list;
  for (std::size_t i = 0; i < texts.size() && i < lineLimit; ++i) list += fmt::format("{} : {}\r", i + 1, texts[i]);
  // With a limit of 6, five texts give five lines and nothing more, while six or seven give six
  // lines and "...". A limit of 0 with texts present gives "..." alone.
  if (!texts.empty() && texts.size() >= lineLimit) list += "...";
  return list;
}

// Copies no more messages than can be printed, then leaves the numbering and the ending to the
// overload for strings.
std::string numberedErrorList(std::span<const Error> errors, std::size_t lineLimit) {
  std::vector<std::string> texts;
  texts.reserve(std::min(errors.size(), lineLimit));
  for (std::size_t i = 0; i < errors.size() && i < lineLimit; ++i) texts.push_back(errors[i].message());
  // Texts beyond the limit are never written; one stands for them all, so that the list still ends
  // with "...".
  if (errors.size() > lineLimit) texts.emplace_back();
  // The extra empty text decides the result only for a limit of 0: without it the list of texts
  // would be empty and no "..." would be written.
  return numberedErrorList(texts, lineLimit);
}

Error customErrorWithDomainCodeErrorMessage(std::string domain, std::int64_t code, std::string errorMessage) {
  return Error(std::move(domain), code, std::move(errorMessage));
}

Error customErrorWithDomainCodeErrorMessage(const Error& underlying, std::string domain, std::int64_t code,
                                            std::string errorMessage) {
  const std::string& reason = underlying.message();
  // An empty message yields the bare reason without the "Reason: " label; if both are empty, the
  // error has an empty text but keeps its domain and code.
  if (errorMessage.empty()) return Error(std::move(domain), code, reason);
  if (reason.empty()) return Error(std::move(domain), code, std::move(errorMessage));
  return Error(std::move(domain), code, errorMessage + "\rReason: " + reason);
}

std::optional<Error> customErrorFromErrorsCodeErrorMessage(std::span<const Error> errors, std::int64_t code,
                                                           std::string errorMessage) {
  if (errors.empty()) return std::nullopt;
  std::string reasons = reasonsText(errors);
  // For example, "Fit failed" with one error "no peak" becomes "Fit failed\rReason: no peak". The
  // domains and codes of the errors after the first are not carried over.
  std::string text = errorMessage.empty() ? reasons : errorMessage + "\r" + reasons;
  return Error(errors.front().domain(), code, std::move(text));
}

void presentErrorWithMessage(const Error& error, const std::optional<std::string>& errorMessage, ReportSink& sink) {
  // The default title replaces only an absent message; an empty string is passed on as an empty
  // title. The error itself goes along with its text, so the sink receives its domain and code
  // too.
  sink.report(Report{ReportStyle::critical, errorMessage.value_or("An Error Occurred."), error.message(), error});
}

std::optional<Report> alertForWithActivityMessage(std::span<const Error> errors,
                                                  const std::optional<std::string>& activityMessage) {
  if (errors.empty()) return std::nullopt;
  Report alert;
  alert.style = ReportStyle::warning;  // it reports errors
  if (errors.size() == 1) {
    alert.messageText = hasActivity(activityMessage) ? "An error ocurred  " + activitySuffix(activityMessage)
                                                     : "An error occurred.";
    alert.informativeText = "Error: " + errors.front().message();
    return alert;
  }
  alert.messageText = hasActivity(activityMessage) ? "Several errors ocurred " + activitySuffix(activityMessage)
                                                   : "Several error occurred.";
  alert.informativeText = "Errors:\n";
  // Written out here rather than through numberedErrorList, since alert lines have a tab, a full
  // stop after the number and a line feed.
  for (std::size_t i = 0; i < errors.size() && i < maxAlertReasons; ++i) {
    alert.informativeText += fmt::format("\t{}. {} \n", i + 1, errors[i].message());
  }
  if (errors.size() > maxAlertReasons) alert.informativeText += "...";
  return alert;
}

void presentAlert(std::string messageText, std::optional<std::string> informativeText, ReportStyle style,
                  ReportSink& sink) {
  // No error object is attached, unlike in presentErrorWithMessage; absent informative text
  // becomes an empty string.
  sink.report(Report{style, std::move(messageText), informativeText.value_or(""), std::nullopt});
}

}  // namespace tessivane
