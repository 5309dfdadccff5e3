// RawforgeManagerProtocol - the methods the application exports on its connection to the MS data
// import service, which the service calls back: the store and the defaults it is to work with, and
// the progress window of its import. The one table both sides build their connection from.
#pragma once

#include <string_view>
#include <vector>

#include "platform/ipc/InterfaceDescription.h"
#include "platform/ipc/ProgressSender.h"

namespace tessivane {

struct RawforgeManagerProtocol {
  static constexpr std::string_view name = "RawforgeManagerProtocol";

  // () -> (model version, store reference). The model is compiled into every program, so the
  // application names the version of its model (a string) and hands a file reference to its store
  // file; either is null when it has none.
  static constexpr std::string_view sendObjectModelAndStoreURL = "sendObjectModelAndStoreURL";
  // () -> (dictionary): the defaults the application registered, with the user's values.
  static constexpr std::string_view sendUserDefaultsDictionary = "sendUserDefaultsDictionary";
  // One way each: the progress window of the import (ProgressDictionary for the update's keys).
  static constexpr std::string_view openProgressManager = "openProgressManager";
  static constexpr std::string_view updateProgressManager = "updateProgressManager";
  static constexpr std::string_view closeProgressManager = "closeProgressManager";

  static InterfaceDescription interface();
  // The five methods, which the search result import service's manager protocol shares.
  static std::vector<MethodDescription> methods();
  // The three progress methods, for a ProgressSender.
  static ProgressMethods progressMethods();
};

}  // namespace tessivane
