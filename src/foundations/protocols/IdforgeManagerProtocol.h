// IdforgeManagerProtocol - the methods the application exports on its connection to the search
// result import service: the same five as the MS data import service's manager protocol (the store
// and defaults, the progress window), under the protocol's own name. The one table both sides build
// their connection from.
#pragma once

#include <string_view>

#include "foundations/protocols/RawforgeManagerProtocol.h"
#include "platform/ipc/InterfaceDescription.h"

namespace tessivane {

struct IdforgeManagerProtocol : RawforgeManagerProtocol {
  static constexpr std::string_view name = "IdforgeManagerProtocol";

  static InterfaceDescription interface();
};

}  // namespace tessivane
