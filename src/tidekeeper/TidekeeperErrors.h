// TidekeeperErrors - the domains and codes of the deletion program's own errors.
#pragma once

#include <cstdint>
#include <string_view>

#include "tidekeeper/ErrorCodes.h"

namespace tessivane {

struct TidekeeperErrors {
  static constexpr std::string_view domain = tidekeeperErrorDomain;
  // The store could not be opened.
  static constexpr std::int64_t storeNotAddedCode = TidekeeperErrorCodes::code("storeNotAdded");
  static constexpr std::string_view storeNotAddedMessage = "Failure to add the Tessivane store.";
  // No info file could be written (every name taken, no temporary folder, a failed write).
  static constexpr std::int64_t infoFileNotWrittenCode = TidekeeperErrorCodes::code("infoFileNotWritten");
  static constexpr std::string_view infoFileNotWrittenMessage =
      "An error occurred when trying to write the deleted objectIDs to disk. The temporary info file could not be "
      "saved to report the changes to the main application.";
  // The alert that ends a run whose store could not be opened.
  static constexpr std::string_view storeFailureAlert = "Failure when trying to delete a large object from the store.";
  // The activity named in the alert of the errors of all passes (the alert ends it with a period).
  static constexpr std::string_view passesActivity = "in course of chromatogram deletion";
};

}  // namespace tessivane
