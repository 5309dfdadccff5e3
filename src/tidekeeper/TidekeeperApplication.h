// TidekeeperApplication - one run of the deletion program, from its start to its end: the store is
// opened, up to five passes delete what is marked for deletion, the errors of all passes are
// reported together, and the program ends.
//
// The main thread runs the main queue; the passes run as one block on the container's queue, which
// waits for each pass on another worker of that queue; the report and the end come back to the main
// thread. Reports go to the container's report sink (log lines in the program). A store that cannot
// be opened is reported as critical and ends the run at once, with a non-zero exit status.
//
// Made and run on the thread of the main queue given. While it runs, its container is the process's
// delegate (the one installed before is put back at the end).
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

namespace tessivane {

class MainQueue;
class ManagedObjectModel;
class ReportSink;

class TidekeeperApplication {
public:
  static constexpr int exitCodeSucceeded = 0;
  static constexpr int exitCodeStoreFailure = 1;
  // The passes ran, but met errors (reported before the end).
  static constexpr int exitCodePassErrors = 2;

  struct Settings {
    std::shared_ptr<const ManagedObjectModel> model;  // the system's model when null
    std::optional<std::filesystem::path> notificationFolder{};  // the user's socket folder when none
    std::shared_ptr<ReportSink> reports{};                      // log lines when null
  };

  TidekeeperApplication(MainQueue& mainQueue, Settings settings);

  // The whole run; answers the exit status.
  int run();

private:
  MainQueue& mainQueue_;
  Settings settings_;
};

}  // namespace tessivane
