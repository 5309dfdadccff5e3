// InProcessImportService - an import service inside the test process, over a socket pair, speaking
// the MS data service's protocol (InProcessRawforge) or the search result service's
// (InProcessIdforge): its analysis and import answer what the test says, record the requests, and
// can end the connection as a service that dies would.
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "foundations/ProcessServices.h"
#include "platform/core/Error.h"
#include "platform/core/Value.h"
#include "platform/ipc/ConnectionConfiguration.h"
#include "platform/ipc/InterfaceDescription.h"

namespace tessivane {
class ServiceConnection;
}

namespace tessivane::testing {

class InProcessImportService {
public:
  // The reply to an analysis or import request (its argument); none: never reply.
  using Answer = std::function<std::optional<Value::Array>(const Value::Array& request)>;
  // The service's interface, the manager's and the names of its three methods.
  struct Protocol {
    InterfaceDescription service;
    InterfaceDescription manager;
    std::string_view analyze;
    std::string_view import;
    std::string_view cancel;
  };
  static Protocol rawforge();
  static Protocol idforge();

  explicit InProcessImportService(Protocol protocol);
  ~InProcessImportService();
  InProcessImportService(const InProcessImportService&) = delete;
  InProcessImportService& operator=(const InProcessImportService&) = delete;

  void setAnalysisAnswer(Answer answer);
  void setImportAnswer(Answer answer);
  // Ends the service's side, as a crash does: the application's side is interrupted.
  void die();
  // Once the interruption has reached the application (its connection left the set), runs what
  // the application's settling of the ended service's imports set going on the main queue and on
  // services' default queue, so that none of it outlives services' store.
  static void finishSettlingOfEndedService(const ProcessServices& services);

  // The connector to give the import action.
  std::function<Expected<std::shared_ptr<ServiceConnection>>(ConnectionConfiguration)> connector();

  std::vector<Value::Array> analysisRequests();
  std::vector<Value::Array> importRequests();
  int connectionsMade();

  // The reply of an analysis: one row per file.
  static Value::Array analysisReply(std::vector<Value::Dictionary> rows);

private:
  struct State;
  std::shared_ptr<State> state_;
};

class InProcessRawforge final : public InProcessImportService {
public:
  InProcessRawforge() : InProcessImportService(rawforge()) {}
  // The reply of an import.
  static Value::Array importReply(std::size_t spectra, std::size_t chromatograms, std::vector<Error> errors,
                                  bool cancelled);
};

class InProcessIdforge final : public InProcessImportService {
public:
  InProcessIdforge() : InProcessImportService(idforge()) {}
  // The reply of an import: the URIs of the search results made, the errors, the cancelled flag.
  static Value::Array searchImportReply(std::vector<std::string> resultURIs, std::vector<Error> errors, bool cancelled);
};

}  // namespace tessivane::testing
