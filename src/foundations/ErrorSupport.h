// ErrorSupport - the system's errors made from a message, from an underlying error or from a
// list of errors, and the alerts that show them.
//
// An error made here carries its whole text as its message and no underlying errors: an
// underlying error survives only as text. Error texts separate lines with a carriage return,
// alert texts with a line feed. Callable from any thread.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "foundations/ProcessReportSink.h"
#include "platform/core/Error.h"
#include "platform/core/ReportSink.h"

namespace tessivane {

// An error of domain and code whose text is errorMessage.
Error customErrorWithDomainCodeErrorMessage(std::string domain, std::int64_t code, std::string errorMessage);

// An error of domain and code whose text is errorMessage, "\r", "Reason: " and the underlying
// error's text (just one of the two when the other is empty).
Error customErrorWithDomainCodeErrorMessage(const Error& underlying, std::string domain, std::int64_t code,
                                            std::string errorMessage);

// The numbered list of error texts: one line "<n> : <text>\r" per text, counted from 1. Once the
// line numbered lineLimit has been written, "..." follows and the list ends, also when no text is
// left; with fewer texts all are listed and nothing follows.
std::string numberedErrorList(std::span<const std::string> texts, std::size_t lineLimit);
// The same over the errors' texts.
std::string numberedErrorList(std::span<const Error> errors, std::size_t lineLimit);

// One error summing up errors, in the domain of the first: errorMessage, "\r" and the reasons (at
// most six, then "..."). nullopt for no errors.
std::optional<Error> customErrorFromErrorsCodeErrorMessage(std::span<const Error> errors, std::int64_t code,
                                                           std::string errorMessage);

// Shows a critical alert with errorMessage ("An Error Occurred." when absent) and the error's
// text. The application's sink shows it after the current event, never during the call.
void presentErrorWithMessage(const Error& error, const std::optional<std::string>& errorMessage,
                             ReportSink& sink = processReportSink());

// The informational alert about errors met while doing activityMessage ("while quantifying
// ions"), listing at most four; the caller shows it. nullopt for no errors.
std::optional<Report> alertForWithActivityMessage(std::span<const Error> errors,
                                                  const std::optional<std::string>& activityMessage);

// Shows an alert of style; without a window it is shown on its own.
void presentAlert(std::string messageText, std::optional<std::string> informativeText, ReportStyle style,
                  ReportSink& sink = processReportSink());

}  // namespace tessivane
