// XPCInterfaceProvider - the interface of a service protocol by its name, for the code that sets up
// either side of a connection.
#pragma once

#include <optional>
#include <string_view>

#include "platform/ipc/InterfaceDescription.h"

namespace tessivane {

class XPCInterfaceProvider {
public:
  // "RawforgeProtocol", "RawforgeManagerProtocol", "IdforgeProtocol" and "IdforgeManagerProtocol";
  // none for any other name.
  static std::optional<InterfaceDescription> xpcInterfaceForProtocol(std::string_view protocolName);
};

}  // namespace tessivane
