// PreferenceWindowController - the preferences window: four tabs ("Spectrum", "Quantification",
// "Normalisation", "Miscellaneous") of controls bound to the user defaults through the shared
// user defaults controller, which applies every edit at once. Controls carry the tags by which the
// help tool tips are applied (the cells of radio groups their cell tags); the tool tips show while
// "displayInfoMessages" is set and are applied again whenever another tab is chosen.
//
// A few settings act at once: the label digits post "massPrecisionChanged"; expanding centroided
// spectra redraws the current collection's spectrum panes (of exactly that class); the normalised
// protein quantities reload its protein tables; the quantification method recomputes every stored
// protein quantity in the background; the reference quantity display recomputes them and reloads
// the peptide tables (a pane that is of two classes reloads twice); the fixed appearance switches
// the look. "Revert to Defaults" puts the chosen tab's keys back to their registered values and
// saves them, sending none of those actions. Closing (OK, the close box) commits the field being
// edited, saves what the controller still holds and redraws the spectrum panes; Cancel drops what
// it holds first. Stored values the controls cannot show read as the registered ones.
//
// The window cannot be resized. The control of tag 6 (a precursor's time range) has no setting
// and is not shown. Main thread only.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <QtGui/QColor>

#include "platform/core/Value.h"
#include "platform/observe/Subscription.h"
#include "tessivane/application/ProteinQuantityRecalculation.h"
#include "tessivane/windows/app/CurrentCollectionPanes.h"

class QObject;
class QTabWidget;
class QWidget;

namespace tessivane {

class Binding;
class ColorWell;
class NotificationCenter;
class RadioCells;
class UserDefaults;
class UserDefaultsController;

class PreferenceWindowController {
public:
  static constexpr std::string_view nibName = "PreferenceWindow";
  static constexpr std::string_view windowTitle = "Preferences";
  static constexpr std::string_view massPrecisionChangedNotification = "massPrecisionChanged";
  static constexpr std::string_view displayInfoMessagesKey = "displayInfoMessages";
  static constexpr std::string_view showIntroductoryWindowKey = "showIntroductoryWindow";
  static constexpr std::string_view deleteWarningSuppressionKey = "dataCollectionDeleteWarningSuppression";

  struct Environment {
    UserDefaults* defaults = nullptr;
    UserDefaultsController* defaultsController = nullptr;
    NotificationCenter* notifications = nullptr;
    CurrentCollectionPanes panes{{}, nullptr};
    // The recalculation's delegate, main queue and alerts; the protein tables it reloads are the
    // panes'.
    ProteinQuantityRecalculation::Host recalculation{};
    // Switches the application's look to what "fixDisplayMode" and "fixLightMode" say.
    std::function<void()> applyAppearance{};
    // Asks the user for a colour; none: the colour dialog.
    std::function<std::optional<QColor>(const QColor& current, QWidget* parent)> chooseColor{};
    // Told when the window closes (the delegate lets the controller go).
    std::function<void()> windowWillClose{};
  };

  explicit PreferenceWindowController(Environment environment);
  ~PreferenceWindowController();
  PreferenceWindowController(const PreferenceWindowController&) = delete;
  PreferenceWindowController& operator=(const PreferenceWindowController&) = delete;

  QWidget* preferenceWindow() const { return window_.get(); }
  QTabWidget* centralTabView() const { return tabs_; }
  std::shared_ptr<ManagedObjectContext> localObjectContext() const { return recalculation_.localObjectContext(); }

  // ---- Actions ----
  void resetToolTipRects();
  void applySettings();
  void cancelSettings();
  void revertToDefault();
  void resetDialogs();
  void massPrecisionValueChanged();
  void changeSpectrumExpandStatus();
  void changeProteinNormalizationStatus();
  void changeReferenceQuantityDisplayStatus();
  void recalculateProteinQuantities();
  void appearanceSettingChanged();
  void changeDisplayInfosStatus();
  // The window is closing: commits the field being edited, saves, redraws the spectrum panes.
  void windowWillClose();

private:
  class CloseWatcher;

  void buildWindow();
  QWidget* makeSpectrumTab();
  QWidget* makeQuantificationTab();
  QWidget* makeNormalisationTab();
  QWidget* makeMiscellaneousTab();
  QWidget* makeButtons();
  // Binds control to key (its stored value read as the setting's kind); action, when given,
  // follows each edit of the user.
  void bind(QWidget& control, std::string_view key, std::function<void()> action = {});
  void bindChoice(RadioCells& cells, std::string_view key, int cellOfTrue, std::function<void()> action = {});
  void bindColor(ColorWell& well, std::string_view key);
  std::optional<Value> readableValue(std::string_view key) const;
  void setValue(std::string_view key, Value value);
  void commitEditing();

  Environment environment_;
  ProteinQuantityRecalculation recalculation_;
  std::unique_ptr<QWidget> window_;
  std::unique_ptr<CloseWatcher> closeWatcher_;
  QTabWidget* tabs_ = nullptr;
  std::vector<std::unique_ptr<Binding>> bindings_;
  std::vector<Subscription> observations_;
  // While a revert puts values back: the controls change, but no action is sent.
  bool reverting_ = false;
  bool closing_ = false;
};

}  // namespace tessivane
