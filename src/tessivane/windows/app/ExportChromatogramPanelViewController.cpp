// ExportChromatogramPanelViewController - the check box of the mzML save panel.
#include "tessivane/windows/app/ExportChromatogramPanelViewController.h"

#include <QtWidgets/QCheckBox>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QWidget>

namespace tessivane {

ExportChromatogramPanelViewController::ExportChromatogramPanelViewController() = default;
// Defined here, where QWidget is complete: the header only declares it, and unique_ptr needs the
// full type to delete the view.
ExportChromatogramPanelViewController::~ExportChromatogramPanelViewController() = default;

QWidget* ExportChromatogramPanelViewController::view() {
  if (view_) return view_.get();
  view_ = std::make_unique<QWidget>();
  view_->setObjectName(QStringLiteral("ExportChromatogramPanel"));
  auto* layout = new QHBoxLayout(view_.get());
  // The view owns the check box as its parent; checkBox_ only points to it.
  checkBox_ = new QCheckBox(QString::fromLatin1(checkBoxTitle), view_.get());
  layout->addWidget(checkBox_);
  layout->addStretch();
  // Capturing this is possible because the box, and with it the connection, goes when the
  // controller destroys view_.
  QObject::connect(checkBox_, &QCheckBox::toggled, [this](bool checked) { exclusivelyUnidentified_ = checked; });
  // Turns the choice from none into false, also replacing a value set before the view existed.
  setExportExclusivelyUnidentifiedFragmentSpectra(false);
  return view_.get();
}

void ExportChromatogramPanelViewController::setExportExclusivelyUnidentifiedFragmentSpectra(std::optional<bool> value) {
  exclusivelyUnidentified_ = value;
  if (checkBox_ != nullptr) checkBox_->setChecked(value.value_or(false));
}

}  // namespace tessivane
