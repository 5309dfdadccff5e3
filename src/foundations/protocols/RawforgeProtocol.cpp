// RawforgeProtocol - the methods of the MS data import service.
#include "foundations/protocols/RawforgeProtocol.h"

#include <string>

#include "foundations/protocols/MessageBounds.h"

namespace tessivane {

InterfaceDescription RawforgeProtocol::interface() {
  using T = Value::Type;
  // A file reference is a dictionary of a path and two integers.
  ValueSchema fileReferences = ValueSchema::of({T::array}, {T::dictionary, T::string, T::integer});
  ValueSchema fileDictionaries =
      ValueSchema::of({T::array}, {T::dictionary, T::data, T::string, T::boolean, T::integer, T::real});
  ValueSchema objectURIs = ValueSchema::of({T::array}, {T::string});
  // An error value: domain, code, message and the underlying errors.
  ValueSchema errors = ValueSchema::of({T::array}, {T::dictionary, T::array, T::string, T::integer});
  ValueSchema opaque = ValueSchema::of({T::null, T::data, T::dictionary, T::string}, {T::string, T::integer});
  return InterfaceDescription(
      std::string(name),
      {
          MethodDescription::call(std::string(analyzeFilesForImport), {fileReferences}, {fileDictionaries})
              .bounded(MessageBounds::chosenFiles),
          MethodDescription::call(std::string(importMassDataFiles), {fileDictionaries},
                                  {objectURIs, objectURIs, errors, ValueSchema::of({T::boolean})})
              .bounded(MessageBounds::importRequest),
          MethodDescription::oneWay(std::string(cancelImportOperation)).bounded(MessageBounds::noArguments),
          MethodDescription::call(std::string(executeTest), {opaque, opaque}, {ValueSchema::of({T::boolean})})
              .bounded(MessageBounds::testArguments),
      });
}

}  // namespace tessivane
