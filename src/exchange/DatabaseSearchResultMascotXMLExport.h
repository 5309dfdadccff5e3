// DatabaseSearchResultMascotXMLExport - writes a stored search result as a Mascot search results
// XML 2.0 document, the format the search result import reads back, streamed: the head (the root
// element and its header) is written on the calling thread, then one background operation builds
// the hit elements (proteins by ascending score, numbered from 1) and the query elements (peptide
// identifications by ascending query number) in chunks of 200, each chunk fetched by ID into a
// private context that is reset after it, and hands each chunk's text to a serial writer; the
// tail closes the file on the main queue. The elements come from ProteinID::mascotXMLElementWithCount
// and PeptideID::mascotQueryXMLElement; the document never holds more than one of them at a time.
//
// Between the parts it joins the writer puts a line feed and tabs: "\n\t\t" before each hit
// and query element, "\n\t" before "</hits>", "<queries>" and "</queries>", and a tab before the
// tail. Empty elements are written with start and end tag. Peptide identifications stored without
// a query number (those of mzIdentML imports) are numbered after the highest stored one, so that
// each stays a query of its own for a reader, which keys queries by number.
//
// Call on the main thread with a result of the main context. Sudden and automatic termination stay
// disabled (the services' delegate's activity counter) from the queuing of the work until the file
// is closed. The completion is called exactly once: on the calling thread when the file cannot be
// prepared (errors 28, 29), else on the main queue. A chunk that cannot be fetched or built, or a
// write that fails, makes the export fail (the number of such chunks is in the error) and removes
// the partial file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>

#include "exchange/ErrorCodes.h"
#include "foundations/protocols/ProgressUpdater.h"
#include "platform/core/Error.h"
#include "platform/xml/XMLElement.h"

namespace tessivane {

class DatabaseSearchResult;
class ProcessServices;

// (success, error, hits written, the result's peptide identifications); (false, error, 0, 0) on failure.
using MascotXMLExportCompletion =
    std::function<void(bool success, std::optional<Error> error, std::int64_t hits, std::int64_t peptides)>;

struct MascotXMLExportErrors {
  static constexpr std::int64_t fileNotRemovedCode = ExchangeErrorCodes::code("mascotXMLFileNotRemoved");
  static constexpr std::int64_t fileNotCreatedCode = ExchangeErrorCodes::code("mascotXMLFileNotCreated");
};

struct MascotXMLExportOptions {
  std::size_t chunkSize = 200;                        // proteins or peptides fetched and built at a time
  std::size_t writerByteCapacity = 64 * 1024 * 1024;  // bytes waiting at the writer before the worker waits
};

// The namespaces of the document.
inline constexpr std::string_view mascotXMLSchemaInstanceNamespace = "http://www.w3.org/2001/XMLSchema-instance";
inline constexpr std::string_view mascotSearchResultsNamespace =
    "http://www.matrixscience.com/xmlns/schema/mascot_search_results_2";

// The root element mascot_search_results (namespaces, schema location, version 2.0) with the filled
// header: URI (resultURLString), FORMAT "Mascot generic", SEARCH "MIS", NumQueries (the number of
// peptide identifications). On the result's context's queue.
XMLElement mascotXMLRootElement(const DatabaseSearchResult& result);

// The worker runs on the services' default queue. With an empty file path nothing happens and the
// completion is not called. The progress updater
// hears "Writing hits data" with the number of proteins, every 30th hit "%li Protein
// Identifications exported" (+30), "Writing queries data" with the number of peptides, and after
// every 30th query of a chunk "%li query data sets exported" (+30).
void saveAsMascotXMLToFileWithProgressUpdaterAndCompletionBlock(const ProcessServices& services,
                                                                DatabaseSearchResult& result,
                                                                const std::filesystem::path& file,
                                                                ProgressUpdater progressUpdater,
                                                                MascotXMLExportCompletion completion,
                                                                MascotXMLExportOptions options = {});

}  // namespace tessivane
