/*
 * Builds a form of check boxes and a spin box over the fragment ion settings and ties each of them
 * to the user default of the same key. The constructor makes the controls and their bindings;
 * after that, values pass between control and default through the bindings. The revert button
 * hands the setting keys to the defaults controller and sets no control itself.
 */
#include "tessivane/windows/panels/FragmentSeriesViewController.h"

#include <string>

#include <QtWidgets/QCheckBox>
#include <QtWidgets/QFormLayout>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QSpinBox>
#include <QtWidgets/QVBoxLayout>

#include "platform/core/Log.h"
#include "tessivane/ui/Binding.h"
#include "tessivane/ui/UserDefaultsController.h"
#include "tessivane/windows/LogCategory.h"

namespace tessivane {
namespace {

constexpr int maximumChargeState = 20;

// A key without a case of its own is its own title: y17 gives y-NH3, while a stays a.
QString seriesTitle(std::string_view key) {
  if (key == "b17") return QStringLiteral("b-NH3");
  if (key == "b18") return QStringLiteral("b-H2O");
  if (key == "y17") return QStringLiteral("y-NH3");
  if (key == "y18") return QStringLiteral("y-H2O");
  if (key == "z1") return QStringLiteral("z+1");
  return QString::fromLatin1(key.data(), static_cast<qsizetype>(key.size()));
}

}  // namespace

FragmentSeriesViewController::FragmentSeriesViewController(UserDefaultsController& defaults, QWidget* parent)
    : QWidget(parent), defaults_(defaults) {
  // The key also becomes the object name. bindings_ owns the binding and, being a member, is
  // destroyed before the QWidget base deletes the controls.
  auto bind = [this](QWidget& control, std::string_view key) {
    control.setObjectName(QString::fromLatin1(key.data(), static_cast<qsizetype>(key.size())));
    bindings_.push_back(std::make_unique<Binding>(control, defaults_.bindingKey(std::string(key))));
  };
  auto* series = new QGroupBox(tr("Series"), this);
  auto* grid = new QGridLayout(series);
  int index = 0;
  for (std::string_view key : seriesKeys) {
    auto* box = new QCheckBox(seriesTitle(key), series);
    if (index == 0) box->setProperty("tag", 1);
    bind(*box, key);
    // Fills five rows per column: y17 has index 7, so it lands in row 2 of column 1, counted from
    // 0.
    grid->addWidget(box, index % 5, index / 5);
    ++index;
  }
  auto* averageMass = new QCheckBox(tr("Average masses"), this);
  bind(*averageMass, "AverageMass");
  auto* chargeState = new QSpinBox(this);
  chargeState->setRange(1, maximumChargeState);
  bind(*chargeState, "ChargeState");
  auto* negativePolarity = new QCheckBox(tr("Negative polarity"), this);
  bind(*negativePolarity, "NegativePolarity");
  auto* revert = new QPushButton(tr("Revert to Defaults"), this);
  revert->setObjectName(QStringLiteral("revertFragmentIonSeriesToDefault"));
  connect(revert, &QPushButton::clicked, this, [this] { revertFragmentIonSeriesToDefault(); });
  auto* form = new QFormLayout;
  form->addRow(averageMass);
  form->addRow(tr("Charge state:"), chargeState);
  form->addRow(negativePolarity);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(series);
  layout->addLayout(form);
  layout->addStretch();
  layout->addWidget(revert, 0, Qt::AlignRight);
}

// Defined here because deleting the bindings needs the complete Binding type, which the header
// only declares.
FragmentSeriesViewController::~FragmentSeriesViewController() = default;

// Works from settingKeys, not from bindings_, so a control added in the constructor is reverted
// only if its key is listed there too. A failure is logged and not shown.
void FragmentSeriesViewController::revertFragmentIonSeriesToDefault() {
  std::vector<std::string> keys(settingKeys.begin(), settingKeys.end());
  if (Expected<void> reverted = defaults_.revertToInitialValues(keys); !reverted)
    logWarning(windowsLogCategory, reverted.error().description());
}

}  // namespace tessivane
