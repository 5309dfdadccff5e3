// InProcessRawforge - an MS data import service inside the test process, over a socket pair: its
// analysis and import answer what the test says, record the requests, and can end the connection
// as a service that dies would.
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/core/Error.h"
#include "platform/core/Value.h"
#include "platform/ipc/ConnectionConfiguration.h"

namespace tessivane {
class ServiceConnection;
}

namespace tessivane::testing {

class InProcessRawforge {
public:
  // The reply to an analysis or import request (its argument); none: never reply.
  using Answer = std::function<std::optional<Value::Array>(const Value::Array& request)>;

  InProcessRawforge();
  ~InProcessRawforge();

  void setAnalysisAnswer(Answer answer);
  void setImportAnswer(Answer answer);
  // Ends the service's side, as a crash does: the application's side is interrupted.
  void die();

  // The connector to give the import action.
  std::function<Expected<std::shared_ptr<ServiceConnection>>(ConnectionConfiguration)> connector();

  std::vector<Value::Array> analysisRequests();
  std::vector<Value::Array> importRequests();
  int connectionsMade();

  // The reply of an analysis: one row per file.
  static Value::Array analysisReply(std::vector<Value::Dictionary> rows);
  // The reply of an import.
  static Value::Array importReply(std::size_t spectra, std::size_t chromatograms, std::vector<Error> errors,
                                  bool cancelled);

private:
  struct State;
  std::shared_ptr<State> state_;
};

}  // namespace tessivane::testing
