// IncompatibleStoreQuestion - the question the application asks when the store holds data of the
// old model "3.1", which it cannot migrate: stop, or move the old data aside and start anew.
#pragma once

#include <optional>
#include <string>

#include "tessivane/application/AlertRequest.h"

namespace tessivane {

class IncompatibleStoreQuestion {
public:
  // The answer that moves the old data aside; any other answer stops the application.
  static constexpr std::int64_t removeOldDataResponse = AlertRequest::secondButtonReturn;
  static constexpr double accessoryFontSize = 11.0;  // the small system font
  static constexpr const char* downloadPage = "downloads/page7.html";

  // The critical alert with its two buttons. With a site address (OnlineSite), the word "here" of
  // its accessory text links to the download page there.
  static AlertRequest alert(const std::optional<std::string>& siteAddress);
};

}  // namespace tessivane
