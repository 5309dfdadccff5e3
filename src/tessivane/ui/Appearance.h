// Appearance - the light or dark look of the whole application: the Fusion style with our own
// palettes. The user defaults "fixDisplayMode" and "fixLightMode" fix it; otherwise it follows
// the desktop's colour-scheme preference (the portal, asked without waiting and followed as it
// changes) or, without a portal, the lightness of the platform's palette at start
// (AppearanceChoice decides).
//
// Observable under effectiveAppearanceKey: observers hear each change between light and dark,
// after the palette has changed. Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>

#include <QtGui/QPalette>

#include "platform/observe/Observable.h"
#include "platform/observe/Subscription.h"
#include "tessivane/ui/rules/AppearanceChoice.h"

class QWidget;

namespace tessivane {

class PortalColorScheme;
class UserDefaults;

class Appearance final : public Observable {
public:
  static constexpr std::string_view effectiveAppearanceKey = "effectiveAppearance";

  static Appearance& shared();

  Appearance();
  ~Appearance() override;

  // At start, once the defaults are registered: the Fusion style, the look chosen from defaults
  // and the platform palette, and (unless fixed) the portal's preference when it answers. Follows
  // later changes of the two defaults.
  void start(UserDefaults& defaults);
  // Stops following the portal and the defaults (the application is ending).
  void stop();

  // True in the dark appearance.
  bool isDark() const { return dark_; }
  // Applies a choice now: the palettes and, when the look changes, the observers.
  void apply(const AppearanceChoice& choice);
  // Reads "fixDisplayMode" and "fixLightMode" from defaults and applies them now, without waiting
  // for the change to be heard (the preferences window's appearance setting).
  void applyDefaults(const UserDefaults& defaults);
  const AppearanceChoice& choice() const { return choice_; }

  // Whether widget itself is shown in the dark appearance: its palette's window colour is dark.
  static bool isDarkMode(const QWidget& widget);
  static QPalette lightPalette();
  static QPalette darkPalette();

private:
  void readDefaults(const UserDefaults& defaults);
  void setDark(bool dark);

  AppearanceChoice choice_;
  bool dark_ = false;
  std::unique_ptr<PortalColorScheme> portal_;
  Subscription defaultsSubscription_;
  std::uint64_t runs_ = 0;  // counts starts and stops, so that late tasks of a past run do nothing
};

}  // namespace tessivane
