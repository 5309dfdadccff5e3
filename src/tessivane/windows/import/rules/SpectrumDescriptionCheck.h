// SpectrumDescriptionCheck - what the MS data import window asks of spectrum description files:
// the warning for a file that lacks one of its two models, and the check before an import that
// every file of centroided spectra has a description file that is still there.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Value.h"
#include "tessivane/application/AlertRequest.h"

namespace tessivane {

class SpectrumDescriptionCheck {
public:
  // Keys the window adds to a file's row.
  static constexpr std::string_view spectrumModelFileURLData = "spectrumModelFileURLData";
  static constexpr std::string_view spectrumModelFileName = "spectrumModelFileName";
  // The link of the alert's note that leads to the description files that come with the program.
  static constexpr std::string_view shippedDescriptionsLink = "tessivane-spectrum-descriptions:";
  static constexpr double accessoryFontSize = 11.0;

  struct Warning {
    std::string messageText;
    std::string informativeText;  // empty: none
    bool assigns = false;         // whether the file is assigned all the same
    friend bool operator==(const Warning&, const Warning&) = default;
  };

  // The warning for a file whose MS and fragment models are present or not; none when both are.
  static std::optional<Warning> warningForModels(bool spectrumModelPresent, bool fragmentSpectrumModelPresent);

  // Tells whether a row's "spectrumModelFileURLData" names a regular file that is still there.
  using DescriptionFileCheck = std::function<bool(const Value& reference)>;
  // Whether the row's flag (a centroided key) is the text "Yes".
  static bool saysYes(const Value::Dictionary& row, std::string_view key);
  // Whether a row holds centroided spectra: its "isMSCentroided" or "isMSMSCentroided" is "Yes".
  static bool needsDescription(const Value::Dictionary& row);
  // The first row (in content order) that needs a description and whose description file does not
  // pass; none when every row passes.
  static std::optional<std::size_t> firstRowLackingDescription(const std::vector<Value::Dictionary>& rows,
                                                               const DescriptionFileCheck& namesRegularFile);
  // The critical alert for the row named fileName. Its note tells of the description files that
  // come with the program; when their folder is known, the word "here" links to it
  // (shippedDescriptionsLink), to be opened in the panel that chooses a description file.
  static AlertRequest missingDescriptionAlert(std::string_view fileName, bool shippedDescriptionsFound);

  static constexpr std::string_view useForAllQuestion =
      "Use this file for all imported data files without a spectrum description ?";
};

}  // namespace tessivane
