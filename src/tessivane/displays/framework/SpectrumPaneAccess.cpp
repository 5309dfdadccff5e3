/*
 * Finds a pane's spectrum access by a cross-cast from QObject to the holder interface; null gives
 * null.
 */
#include "tessivane/displays/framework/SpectrumPaneAccess.h"

#include <QtCore/QObject>

namespace tessivane {

SpectrumPaneAccess* spectrumPaneAccessOf(const QObject* pane) {
  const auto* holder = dynamic_cast<const SpectrumPaneAccessHolder*>(pane);
  return holder != nullptr ? &holder->spectrumPaneAccess() : nullptr;
}

}  // namespace tessivane
