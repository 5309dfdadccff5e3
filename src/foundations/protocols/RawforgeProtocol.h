// RawforgeProtocol - the methods the MS data import service exports and the application calls,
// with the types each argument and reply may hold. The one table both sides build their connection
// from.
//
// Files travel as file references (FileReference::toValue), imported objects as the URIs of their
// object IDs, errors as error values (ErrorValue). The file dictionaries are MassDataFileDictionary.
#pragma once

#include <string_view>

#include "platform/ipc/InterfaceDescription.h"

namespace tessivane {

struct RawforgeProtocol {
  static constexpr std::string_view name = "RawforgeProtocol";

  // (array of file references) -> (array of analysis dictionaries)
  static constexpr std::string_view analyzeFilesForImport = "analyzeFilesForImportWithReplyBlock";
  // (array of import request dictionaries) -> (spectrum URIs, chromatogram URIs, errors, cancelled)
  static constexpr std::string_view importMassDataFiles = "importMassDataFilesWithReplyBlock";
  // One way: stops the running import.
  static constexpr std::string_view cancelImportOperation = "cancelImportOperation";
  // (model, store) -> (true), whatever the arguments; the application never sends it.
  static constexpr std::string_view executeTest = "executeTestWithModelURLDataAndStoreURLDataWithReplyBlock";

  static InterfaceDescription interface();
};

}  // namespace tessivane
