// ImportManagerProxy - the application's manager, reached over the service's connection.
#include "foundations/protocols/ImportManagerProxy.h"

#include "foundations/protocols/ProgressDictionary.h"
#include "foundations/protocols/RawforgeManagerProtocol.h"

namespace tessivane {

// Passes a service's progress calls on to one sender, set up with the connection, the protocol's
// progress methods and the rules for merging updates. Opening, updating and closing share that
// sender, and the proxy keeps no other state.
ImportManagerProxy::ImportManagerProxy(std::weak_ptr<ServiceConnection> connection)
    : sender_(std::move(connection), RawforgeManagerProtocol::progressMethods(), ProgressDictionary::coalescingRules()) {}

ImportManagerProxy::~ImportManagerProxy() = default;

void ImportManagerProxy::openProgressManager() { sender_.open(); }

void ImportManagerProxy::updateProgressManager(Value::Dictionary values) { sender_.update(std::move(values)); }

void ImportManagerProxy::closeProgressManager() { sender_.close(); }

}  // namespace tessivane
