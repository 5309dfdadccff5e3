// IdforgeProtocol - the methods of the search result import service.
#include "foundations/protocols/IdforgeProtocol.h"

#include <string>

#include "foundations/protocols/MessageBounds.h"

namespace tessivane {

InterfaceDescription IdforgeProtocol::interface() {
  using T = Value::Type;
  // A file reference is a dictionary of a path and two integers.
  ValueSchema fileReferences = ValueSchema::of({T::array}, {T::dictionary, T::string, T::integer});
  // Analysis and import dictionaries: texts, numbers, file references, ranges, the folder report
  // (an attributed text: runs of texts, flags, sizes and colours) and the text file dictionaries.
  ValueSchema fileDictionaries = ValueSchema::of(
      {T::array}, {T::dictionary, T::array, T::data, T::string, T::boolean, T::integer, T::real});
  ValueSchema objectURIs = ValueSchema::of({T::array}, {T::string});
  // An error value: domain, code, message and the underlying errors.
  ValueSchema errors = ValueSchema::of({T::array}, {T::dictionary, T::array, T::string, T::integer});
  return InterfaceDescription(
      std::string(name),
      {
          MethodDescription::call(std::string(analyzeFilesForImport), {fileReferences}, {fileDictionaries})
              .bounded(MessageBounds::chosenFiles),
          MethodDescription::call(std::string(importDatabaseSearchFiles), {fileDictionaries},
                                  {objectURIs, errors, ValueSchema::of({T::boolean})})
              .bounded(MessageBounds::importRequest),
          MethodDescription::oneWay(std::string(cancelImportOperation)).bounded(MessageBounds::noArguments),
      });
}

}  // namespace tessivane
