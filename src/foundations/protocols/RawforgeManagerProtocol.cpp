// RawforgeManagerProtocol - the methods the application exports to the MS data import service.
#include "foundations/protocols/RawforgeManagerProtocol.h"

#include <string>

namespace tessivane {

InterfaceDescription RawforgeManagerProtocol::interface() { return InterfaceDescription(std::string(name), methods()); }

std::vector<MethodDescription> RawforgeManagerProtocol::methods() {
  using T = Value::Type;
  ValueSchema modelVersion = ValueSchema::of({T::null, T::string});
  ValueSchema storeReference = ValueSchema::of({T::null, T::dictionary}, {T::string, T::integer});
  ValueSchema defaults = ValueSchema::of({T::dictionary}, {T::data, T::date, T::array, T::dictionary, T::string,
                                                           T::boolean, T::integer, T::real});
  ValueSchema progress = ValueSchema::of({T::dictionary}, {T::string, T::boolean, T::integer, T::real});
  return {
      MethodDescription::call(std::string(sendObjectModelAndStoreURL), {}, {modelVersion, storeReference}),
      MethodDescription::call(std::string(sendUserDefaultsDictionary), {}, {defaults}),
      MethodDescription::oneWay(std::string(openProgressManager)),
      MethodDescription::oneWay(std::string(updateProgressManager), {progress}),
      MethodDescription::oneWay(std::string(closeProgressManager)),
  };
}

ProgressMethods RawforgeManagerProtocol::progressMethods() {
  return ProgressMethods{std::string(openProgressManager), std::string(updateProgressManager),
                         std::string(closeProgressManager)};
}

}  // namespace tessivane
