// SeparationCharacterizationWait - how a thread waits for the characterisation of a chromatographic
// separation: how often it looks at its import operation, and how long it waits at most.
#pragma once

#include <chrono>

namespace tessivane {

struct SeparationCharacterizationWait {
  std::chrono::milliseconds pollInterval{2000};
  std::chrono::milliseconds timeLimit{std::chrono::hours(1)};
};

}  // namespace tessivane
