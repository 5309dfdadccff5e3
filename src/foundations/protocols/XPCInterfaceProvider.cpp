// XPCInterfaceProvider - the interface of a service protocol by its name.
#include "foundations/protocols/XPCInterfaceProvider.h"

#include "foundations/protocols/IdforgeManagerProtocol.h"
#include "foundations/protocols/IdforgeProtocol.h"
#include "foundations/protocols/RawforgeManagerProtocol.h"
#include "foundations/protocols/RawforgeProtocol.h"

namespace tessivane {

// Compares the given name with the name constants of the four service protocols, one after
// another, and builds the interface of the first that matches. The comparison is exact, so a name
// in other letter case finds none. A further protocol needs its own line here.
std::optional<InterfaceDescription> XPCInterfaceProvider::xpcInterfaceForProtocol(std::string_view protocolName) {
  if (protocolName == RawforgeProtocol::name) return RawforgeProtocol::interface();
  if (protocolName == RawforgeManagerProtocol::name) return RawforgeManagerProtocol::interface();
  if (protocolName == IdforgeProtocol::name) return IdforgeProtocol::interface();
  if (protocolName == IdforgeManagerProtocol::name) return IdforgeManagerProtocol::interface();
  return std::nullopt;
}

}  // namespace tessivane
