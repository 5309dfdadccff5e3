// PreferenceSettings - the user defaults that the preferences window edits, tab by tab: what kind
// of value each holds and which values make sense, the keys a tab's revert puts back, and the help
// tool tips of the window's controls by tag (and cell tag, for the cells of a radio group).
//
// Values are read as the window shows them: a flag or a choice as a boolean, a number as an integer
// or a real, a colour as its archive. A stored value that cannot be read so, or lies outside its
// range, reads as the registered value, with a log line; no other setting changes.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Value.h"

namespace tessivane {

enum class SettingKind { flag, choice, integer, real, color };

struct PreferenceSetting {
  std::string_view key;
  SettingKind kind;
  double minimum = 0.0;  // numbers only
  double maximum = 0.0;
};

class PreferenceSettings {
public:
  static constexpr std::string_view spectrumTab = "Spectrum";
  static constexpr std::string_view quantificationTab = "Quantification";
  static constexpr std::string_view normalisationTab = "Normalisation";
  static constexpr std::string_view miscellaneousTab = "Miscellaneous";
  // The lowest and highest tag of the window's tagged controls.
  static constexpr int firstTag = 1;
  static constexpr int lastTag = 21;
  // Tool tips in the table join their lines with a carriage return.
  static constexpr char lineSeparator = '\r';

  // The settings of the tab labelled label, in the order its revert puts them back; none for a
  // label that is not one of the four.
  static std::span<const PreferenceSetting> settingsOfTab(std::string_view label);
  // The keys of that list.
  static std::vector<std::string> keysOfTab(std::string_view label);
  // The setting of key on any tab, or nullptr.
  static const PreferenceSetting* setting(std::string_view key);

  // The help text of the control with tag (of its cell with cellTag for the radio groups of tags
  // 8, 14 and 17); none for a tag without one.
  static std::optional<std::string> toolTip(int tag, std::optional<int> cellTag = std::nullopt);

  // The value of setting as its control shows it: stored read as its kind, else the registered
  // value read so (with a log line naming the key and what was stored), else none.
  static std::optional<Value> readableValue(const PreferenceSetting& setting, const std::optional<Value>& stored,
                                            const std::optional<Value>& registered);
};

}  // namespace tessivane
