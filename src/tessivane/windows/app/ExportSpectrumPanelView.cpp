// ExportSpectrumPanelView - the choice of points for a centroided spectrum.
#include "tessivane/windows/app/ExportSpectrumPanelView.h"

#include <QtWidgets/QComboBox>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QWidget>

#include "tessivane/ui/FindByTag.h"

namespace tessivane {

// The widget has no parent, so the caller owns it; layout, label and box hang below it and are
// freed with it.
std::unique_ptr<QWidget> makeExportSpectrumPanelView() {
  auto view = std::make_unique<QWidget>();
  view->setObjectName(QStringLiteral("ExportSpectrumPanel"));
  auto* layout = new QHBoxLayout(view.get());
  layout->addWidget(new QLabel(QStringLiteral("Export the data as:"), view.get()));
  auto* choice = new QComboBox(view.get());
  // The first item added to an empty combo box becomes the current one, so this order makes the
  // centroids the initial choice.
  choice->addItem(QString::fromLatin1(exportSpectrumCentroidedTitle));
  choice->addItem(QString::fromLatin1(exportSpectrumProfileTitle));
  setTag(*choice, exportSpectrumChoiceTag);
  layout->addWidget(choice);
  layout->addStretch();
  return view;
}

bool exportsSpectrumProfile(QWidget* view) {
  auto* choice = qobject_cast<QComboBox*>(findByTag(view, exportSpectrumChoiceTag));
  // Compares the shown text, not the index, so the title must come from the same constant as the
  // item above.
  return choice != nullptr && choice->currentText() != QLatin1String(exportSpectrumCentroidedTitle);
}

}  // namespace tessivane
