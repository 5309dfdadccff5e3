// IdforgeManagerProtocol - the methods the application exports to the search result import service.
#include "foundations/protocols/IdforgeManagerProtocol.h"

#include <string>

namespace tessivane {

InterfaceDescription IdforgeManagerProtocol::interface() { return InterfaceDescription(std::string(name), methods()); }

}  // namespace tessivane
