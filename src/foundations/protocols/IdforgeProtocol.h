// IdforgeProtocol - the methods the search result import service exports and the application
// calls, with the types each argument and reply may hold. The one table both sides build their
// connection from.
//
// Files and folders travel as file references (FileReference::toValue), imported search results as
// the URIs of their object IDs, errors as error values (ErrorValue). The dictionaries are
// SearchResultFileDictionary.
#pragma once

#include <cstdint>
#include <string_view>

#include "foundations/ErrorCodes.h"
#include "platform/ipc/InterfaceDescription.h"

namespace tessivane {

struct IdforgeProtocol {
  static constexpr std::string_view name = "IdforgeProtocol";

  // (array of file or folder references) -> (array of analysis dictionaries)
  static constexpr std::string_view analyzeFilesForImport = "analyzeFilesForImportWithReplyBlock";
  // (array of import file dictionaries) -> (search result URIs, errors, cancelled)
  static constexpr std::string_view importDatabaseSearchFiles = "importDatabaseSearchFilesWithReplyBlock";
  // One way: stops the running import.
  static constexpr std::string_view cancelImportOperation = "cancelImportOperation";

  // The error (in rawforgeErrorDomain) of an import cancelled after some search results were made:
  // the reply carries those results and says how many folders they came from.
  static constexpr std::int64_t cancelledAfterResultsErrorCode =
      FoundationsErrorCodes::code("maxQuantCancelledAfterResults");

  static InterfaceDescription interface();
};

}  // namespace tessivane
