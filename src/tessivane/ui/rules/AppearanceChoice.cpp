// AppearanceChoice - light or dark, from the settings, the portal or the platform palette.
#include "tessivane/ui/rules/AppearanceChoice.h"

namespace tessivane {

bool AppearanceChoice::isDark() const {
  if (fixDisplayMode) return !fixLightMode;
  if (portalColorScheme) return *portalColorScheme == portalPrefersDark;
  return platformWindowValue < darkWindowValueLimit;
}

}  // namespace tessivane
