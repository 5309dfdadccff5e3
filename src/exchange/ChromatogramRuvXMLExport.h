// ChromatogramRuvXMLExport - a run leaves the system as one ruvXML file holding the run's element
// and, inside it, the elements of all its MS1 spectra and fragment spectra with their points and
// precursor selections. Such a file can run to gigabytes, so it is written as a stream in three
// pieces:
//   head  the document of the run's generic element alone, pretty-printed (four blanks a level),
//         with "dataFolderRelativePath" emptied, cut before the run's end tag;
//   body  the spectrum elements, each serialised on its own, one directly after the other, in the
//         order the slices of ChromatogramExportOperation finish their batches;
//   tail  exactly "    </Chromatogram>\n</ruvXML>".
// Every body element begins with "<Spectrum" or "<FragmentSpectrum" and ends with its end tag;
// neither begins in the head. Readers order the spectra by their start times.
//
// The file is written beside the URL under a temporary name and put in place when complete: an
// export that is cancelled or fails leaves whatever was at the URL as it was.
//
// The exporter runs on the caller's thread with a run of the caller's context (saved: the operation
// reads the store through the main context). It writes the head and starts the operation on the
// default queue; the completion runs on the main queue after it, writes the tail and puts the file
// in place, or drops the file after a cancel or a failed write, and tells the user through the
// process's report sink (the errors met, one alert; a cancel). Called on the main thread the
// exporter returns once the work is queued, since the work needs the main thread; called elsewhere
// it returns once the completion has run.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "exchange/ErrorCodes.h"
#include "platform/core/Error.h"
#include "platform/xml/XMLElement.h"

namespace tessivane {

class Chromatogram;
class ChromatogramExportOperation;
class ExchangeRegistry;
class ReportSink;
class RuvXMLExportStream;

inline constexpr std::string_view chromatogramRuvXMLTail = "    </Chromatogram>\n</ruvXML>";

struct ChromatogramRuvXMLErrors {
  static constexpr std::int64_t fileNotCreatedCode = ExchangeErrorCodes::code("ruvXMLFileNotCreated");
  static constexpr std::int64_t fileNotWrittenCode = ExchangeErrorCodes::code("ruvXMLFileNotWritten");
  static constexpr std::int64_t fileNotFormedCode = ExchangeErrorCodes::code("ruvXMLFileNotFormed");
};

// What an export came to, once its completion has run.
struct ChromatogramRuvXMLExportOutcome {
  bool written = false;    // the complete file lies at the URL
  bool cancelled = false;  // the user cancelled, or a write failed: nothing was put at the URL
  std::vector<Error> errors;
  std::int64_t spectra = 0;
  std::int64_t fragmentSpectra = 0;
};

struct ChromatogramRuvXMLExportOptions {
  // Slices at most; unset: the process delegate's maximumNumberOfThreads.
  std::optional<std::int64_t> threads{};
  // Called on the main queue when the completion has run.
  std::function<void(const ChromatogramRuvXMLExportOutcome&)> finished{};
  // Where the completion tells the errors and a cancel; unset: the process's report sink. A caller
  // that tells the user itself from finished gives a sink that only logs.
  std::shared_ptr<ReportSink> reportSink{};
};

// The run's generic element with every child "dataFolderRelativePath" emptied (the folder of this
// library does not travel). Call on the run's context queue.
XMLElement exportHeadElement(Chromatogram& chromatogram);

// Writes the head and starts the export, as above. Errors before anything is started, and then no
// file is left: 149 when the document does not end with the tail, 150 when the file cannot be made
// or the head not written, 151 when the document is no valid UTF-8. Off the main thread it returns
// once the completion has run (150 when that wait could never end).
[[nodiscard]] Expected<void> exportAsRuvXML(Chromatogram& chromatogram, const std::filesystem::path& url,
                                            ChromatogramRuvXMLExportOptions options = {});

// The completion of one export (on the main queue): reports the operation's errors, then drops the
// file of a cancelled export (telling the user when the user cancelled), or writes tail and puts
// the file in place (error 150 when that fails, and the file is dropped).
ChromatogramRuvXMLExportOutcome finishRuvXMLExport(const ChromatogramExportOperation& operation,
                                                   RuvXMLExportStream& stream, std::string_view tail, ReportSink& sink);

// Registers the run entity as exportable on its own: its ruvXML document is the streamed file, read
// back by ChromatogramRuvXMLReader.
void registerChromatogramExchange(ExchangeRegistry& exchange);

}  // namespace tessivane
