// TidekeeperLog - the deletion program's log lines: fixed messages without arguments at the
// default level, written as plain log lines of the category "tidekeeper". A test can have them
// recorded as well.
//
// Thread-safe.
#pragma once

#include <functional>
#include <string_view>

namespace tessivane {

class TidekeeperLog {
public:
  static constexpr std::string_view startingApplication = "Starting tidekeeper application";
  static constexpr std::string_view endingApplication = "Ending tidekeeper application";
  static constexpr std::string_view startingPass = "Starting delete operation";
  static constexpr std::string_view endingPass = "Ending delete operation";
  static constexpr std::string_view startingChromatogram = "Starting to delete a chromatogram";
  static constexpr std::string_view endingChromatogram = "Ending the delete of a chromatogram";
  static constexpr std::string_view startingSearchGroup = "Starting to delete a database search group";
  static constexpr std::string_view endingSearchGroup = "Ending the delete of a database search group";
  static constexpr std::string_view startingDataCollections = "Starting to delete data collections";
  static constexpr std::string_view endingDataCollections = "Ending the delete of data collections";
  static constexpr std::string_view sendingNotification = "Sending global notification remoteObjectsDelete";

  using Recorder = std::function<void(std::string_view message)>;

  static void write(std::string_view message);
  // Hands every message written from now on to recorder as well; an empty one stops recording.
  static void setRecorder(Recorder recorder);
};

}  // namespace tessivane
