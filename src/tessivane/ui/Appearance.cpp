// Appearance - Fusion with our light and dark palettes, chosen at start and followed after.
#include "tessivane/ui/Appearance.h"

#include <QtGui/QGuiApplication>
#include <QtWidgets/QApplication>
#include <QtWidgets/QStyleFactory>
#include <QtWidgets/QWidget>

#include "platform/ops/MainQueue.h"
#include "platform/settings/UserDefaults.h"
#include "tessivane/ui/NamedColors.h"
#include "tessivane/ui/PortalColorScheme.h"

namespace tessivane {
namespace {

// Chooses between two fixed palettes and installs the chosen one for the whole application. The
// portal's answer, the two defaults and the platform's window lightness are gathered in choice_,
// so that a change of one input keeps the others. Their changes go through apply, which stores the
// choice and leaves it to setDark to act only when the look flips. The run counter ties tasks
// posted to the main queue to the start they came from.
constexpr std::string_view fixDisplayModeKey = "fixDisplayMode";
constexpr std::string_view fixLightModeKey = "fixLightMode";

struct PaletteColors {
  QColor window, windowText, base, alternateBase, button, buttonText, highlight, highlightedText, toolTipBase,
      toolTipText, placeholder, disabledText, light, mid, dark, shadow;
};

QPalette paletteFrom(const PaletteColors& colors, bool darkLook) {
  QPalette palette;
  palette.setColor(QPalette::Window, colors.window);
  palette.setColor(QPalette::WindowText, colors.windowText);
  palette.setColor(QPalette::Base, colors.base);
  palette.setColor(QPalette::AlternateBase, colors.alternateBase);
  palette.setColor(QPalette::Text, colors.windowText);
  palette.setColor(QPalette::Button, colors.button);
  palette.setColor(QPalette::ButtonText, colors.buttonText);
  palette.setColor(QPalette::BrightText, NamedColors::color(NamedColor::systemRed, darkLook));
  palette.setColor(QPalette::Highlight, colors.highlight);
  palette.setColor(QPalette::HighlightedText, colors.highlightedText);
  palette.setColor(QPalette::Link, NamedColors::color(NamedColor::linkColor, darkLook));
  palette.setColor(QPalette::LinkVisited, NamedColors::color(NamedColor::systemPurple, darkLook));
  palette.setColor(QPalette::ToolTipBase, colors.toolTipBase);
  palette.setColor(QPalette::ToolTipText, colors.toolTipText);
  palette.setColor(QPalette::PlaceholderText, colors.placeholder);
  palette.setColor(QPalette::Light, colors.light);
  palette.setColor(QPalette::Midlight, colors.light);
  palette.setColor(QPalette::Mid, colors.mid);
  palette.setColor(QPalette::Dark, colors.dark);
  palette.setColor(QPalette::Shadow, colors.shadow);
  // Setting a colour without a group sets it for all groups, so the disabled colours must come
  // after the general ones or they would be overwritten.
  for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
    palette.setColor(QPalette::Disabled, role, colors.disabledText);
  palette.setColor(QPalette::Disabled, QPalette::Highlight, colors.mid);
  return palette;
}

}  // namespace

Appearance& Appearance::shared() {
  static Appearance* appearance = new Appearance();  // used until the very end of the program
  return *appearance;
}

// Constructor and destructor are defined here because the header only forward-declares
// PortalColorScheme, and unique_ptr needs the complete type to delete it.
Appearance::Appearance() = default;

Appearance::~Appearance() = default;

QPalette Appearance::lightPalette() {
  return paletteFrom({.window = QColor(236, 236, 236), .windowText = QColor(26, 26, 26), .base = QColor(255, 255, 255),
                      .alternateBase = QColor(244, 245, 245), .button = QColor(242, 242, 242),
                      .buttonText = QColor(26, 26, 26),
                      .highlight = NamedColors::color(NamedColor::systemBlue, false),
                      .highlightedText = QColor(255, 255, 255), .toolTipBase = QColor(255, 255, 225),
                      .toolTipText = QColor(26, 26, 26), .placeholder = QColor(128, 128, 128),
                      .disabledText = QColor(150, 150, 150), .light = QColor(255, 255, 255),
                      .mid = QColor(190, 190, 190), .dark = QColor(160, 160, 160), .shadow = QColor(110, 110, 110)},
                     false);
}

QPalette Appearance::darkPalette() {
  return paletteFrom({.window = QColor(50, 50, 50), .windowText = QColor(230, 230, 230), .base = QColor(30, 30, 30),
                      .alternateBase = QColor(40, 40, 40), .button = QColor(62, 62, 62),
                      .buttonText = QColor(230, 230, 230), .highlight = QColor(52, 108, 184),
                      .highlightedText = QColor(255, 255, 255), .toolTipBase = QColor(62, 62, 62),
                      .toolTipText = QColor(230, 230, 230), .placeholder = QColor(140, 140, 140),
                      .disabledText = QColor(115, 115, 115), .light = QColor(80, 80, 80), .mid = QColor(40, 40, 40),
                      .dark = QColor(25, 25, 25), .shadow = QColor(10, 10, 10)},
                     true);
}

void Appearance::start(UserDefaults& defaults) {
  // Read before the style and our own palette are set; afterwards the application's palette no
  // longer tells the platform's lightness.
  choice_.platformWindowValue = QGuiApplication::palette().color(QPalette::Window).value();
  QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
  readDefaults(defaults);
  // Drops a preference left from an earlier run, so the look rests on the defaults and the
  // platform until the portal answers.
  choice_.portalColorScheme.reset();
  dark_ = !choice_.isDark();  // so that the first apply sets a palette in any case
  apply(choice_);
  portal_ = std::make_unique<PortalColorScheme>([this](std::optional<std::uint32_t> scheme) {
    // Works on a copy with only the portal's part replaced, so the defaults read so far and the
    // platform's value stay in force.
    AppearanceChoice changed = choice_;
    changed.portalColorScheme = scheme;
    apply(changed);
  });
  // The observer and its posted tasks carry this number and compare it with runs_ when they run.
  const std::uint64_t run = ++runs_;
  defaultsSubscription_ = defaults.observe({}, [this, &defaults, run](std::string_view key) {
    if (key != fixDisplayModeKey && key != fixLightModeKey) return;
    // The observer only posts; reading the defaults and changing the palette happen later, as a
    // main queue task.
    MainQueue::shared().post([this, &defaults, run] {
      if (run != runs_) return;  // stopped (or started anew) since: defaults may be gone
      readDefaults(defaults);
      apply(choice_);
    });
  });
}

void Appearance::stop() {
  // Cancelling the subscription does not recall tasks already posted, but the raised counter does
  // stop them. If start made run 1, stop makes it 2 and a new start 3, so a task of run 1 returns
  // without touching its defaults.
  ++runs_;
  defaultsSubscription_.cancel();
  portal_.reset();
}

void Appearance::readDefaults(const UserDefaults& defaults) {
  choice_.fixDisplayMode = defaults.boolForKey(fixDisplayModeKey);
  choice_.fixLightMode = defaults.boolForKey(fixLightModeKey);
}

// The observer's task for the same change may still follow; it then reads the same values and
// setDark returns early.
void Appearance::applyDefaults(const UserDefaults& defaults) {
  readDefaults(defaults);
  apply(choice_);
}

// The choice is stored even when the look stays the same, because later changes build on it.
void Appearance::apply(const AppearanceChoice& choice) {
  choice_ = choice;
  setDark(choice_.isDark());
}

void Appearance::setDark(bool dark) {
  if (dark == dark_) return;
  // The announcement brackets the whole change: observers of the second call find both isDark()
  // and the application palette already new.
  willChangeValueForKey(effectiveAppearanceKey);
  dark_ = dark;
  QApplication::setPalette(dark ? darkPalette() : lightPalette());
  // Qt hands the new palette to existing widgets through posted events; deliver them now, so
  // that observers asking a widget (isDarkMode) see its new palette.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::ApplicationPaletteChange);
  didChangeValueForKey(effectiveAppearanceKey);
}

// Asks the widget's palette rather than dark_, so a widget with a palette of its own answers for
// itself. The value of a colour is its largest channel: 236 for our light window colour, 50 for
// the dark one.
bool Appearance::isDarkMode(const QWidget& widget) {
  return widget.palette().color(QPalette::Window).value() < AppearanceChoice::darkWindowValueLimit;
}

}  // namespace tessivane
