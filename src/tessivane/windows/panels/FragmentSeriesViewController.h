// FragmentSeriesViewController - the tab of the residue library window with the settings of the
// fragment ion series that sequence panes compute: a box per series, average instead of
// monoisotopic masses, the charge state and negative polarity, each bound to its user default
// through the shared user defaults controller, and a button that puts the thirteen settings back to
// their registered values. Main thread only.
#pragma once

#include <array>
#include <memory>
#include <string_view>
#include <vector>

#include <QtWidgets/QWidget>

namespace tessivane {

class Binding;
class UserDefaultsController;

class FragmentSeriesViewController final : public QWidget {
public:
  static constexpr std::string_view title = "Fragment Ion Series";
  static constexpr std::array<std::string_view, 10> seriesKeys = {"a", "b", "b17", "b18", "c", "x", "y", "y17", "y18", "z1"};
  static constexpr std::array<std::string_view, 13> settingKeys = {
      "a", "b", "b17", "b18", "c", "x", "y", "y17", "y18", "z1", "AverageMass", "ChargeState", "NegativePolarity"};

  explicit FragmentSeriesViewController(UserDefaultsController& defaults, QWidget* parent = nullptr);
  ~FragmentSeriesViewController() override;

  void revertFragmentIonSeriesToDefault();

private:
  UserDefaultsController& defaults_;
  std::vector<std::unique_ptr<Binding>> bindings_;
};

}  // namespace tessivane
