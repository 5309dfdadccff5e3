// RawforgeManagerProtocol - the methods the application exports to the MS data import service.
#include "foundations/protocols/RawforgeManagerProtocol.h"

#include <string>

#include "foundations/protocols/MessageBounds.h"

namespace tessivane {

// Builds the table of methods the application exports: two calls that answer with the store and
// the defaults, and three one-way messages for the progress window. Each entry joins a name with
// the value types it may carry and a bound on its messages.
InterfaceDescription RawforgeManagerProtocol::interface() { return InterfaceDescription(std::string(name), methods()); }

std::vector<MethodDescription> RawforgeManagerProtocol::methods() {
  using T = Value::Type;
  ValueSchema modelVersion = ValueSchema::of({T::null, T::string});
  ValueSchema storeReference = ValueSchema::of({T::null, T::dictionary}, {T::string, T::integer});
  // Defaults may nest, so arrays and dictionaries are allowed inside as well as plain values.
  ValueSchema defaults = ValueSchema::of({T::dictionary}, {T::data, T::date, T::array, T::dictionary, T::string,
                                                           T::boolean, T::integer, T::real});
  // Progress is flat: no arrays, data or dictionaries inside. A new progress key with a value of
  // such a kind would need its type added here.
  ValueSchema progress = ValueSchema::of({T::dictionary}, {T::string, T::boolean, T::integer, T::real});
  return {
      MethodDescription::call(std::string(sendObjectModelAndStoreURL), {}, {modelVersion, storeReference})
          .bounded(MessageBounds::noArguments, MessageBounds::storeReply),
      MethodDescription::call(std::string(sendUserDefaultsDictionary), {}, {defaults})
          .bounded(MessageBounds::noArguments, MessageBounds::defaultsReply),
      MethodDescription::oneWay(std::string(openProgressManager)).bounded(MessageBounds::noArguments),
      MethodDescription::oneWay(std::string(updateProgressManager), {progress}).bounded(MessageBounds::progressUpdate),
      MethodDescription::oneWay(std::string(closeProgressManager)).bounded(MessageBounds::noArguments),
  };
}

// Uses the same name constants as methods(), so what a sender calls and what the table exports
// can't drift apart.
ProgressMethods RawforgeManagerProtocol::progressMethods() {
  return ProgressMethods{std::string(openProgressManager), std::string(updateProgressManager),
                         std::string(closeProgressManager)};
}

}  // namespace tessivane
