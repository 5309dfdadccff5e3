// RestorableWindow - one window as the window state keeps it for the next start: its identifier
// ("Viewer"; a collection by its URI), its frame and its restorable state, a dictionary keyed by
// responder path ("tableHeaders", "rowSelection", ...).
#pragma once

#include <string>

#include <QtCore/QRect>

#include "platform/core/Value.h"

namespace tessivane {

struct RestorableWindow {
  // Frames outside these bounds are damage, not windows.
  static constexpr int maximumCoordinate = 100'000;
  static constexpr int maximumSize = 100'000;

  std::string identifier;
  QRect frame;
  Value::Dictionary state;

  friend bool operator==(const RestorableWindow&, const RestorableWindow&) = default;
};

}  // namespace tessivane
