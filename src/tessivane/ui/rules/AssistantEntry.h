// AssistantEntry - one line of the help the assistant shows: the region of the window it is about,
// what the user does there and what that does; optionally an icon shown between the action and
// its explanation. Help is an ordered list of entries; consecutive entries of one region stand
// under one heading. An empty text counts as absent.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace tessivane {

// A picture drawn in code, known by its name, shown at scale times its size.
struct InlineIcon {
  std::string imageName;
  double scale = 1.0;
  friend bool operator==(const InlineIcon&, const InlineIcon&) = default;
};

struct AssistantEntry {
  AssistantEntry() = default;
  AssistantEntry(std::string region, std::string action, std::string infoText,
                 std::optional<InlineIcon> formattedInfoText = std::nullopt)
      : region(std::move(region)),
        action(std::move(action)),
        infoText(std::move(infoText)),
        formattedInfoText(std::move(formattedInfoText)) {}

  std::string region;
  std::string action;
  std::string infoText;
  // The styled text between action and info text: an inline icon.
  std::optional<InlineIcon> formattedInfoText;
  friend bool operator==(const AssistantEntry&, const AssistantEntry&) = default;
};

}  // namespace tessivane
