/*
 * Builds a small popup frame around a combo box, places it under a table row and returns it
 * already shown. The combo box mirrors the vector entry by entry, so its index can go to the
 * callback unchanged.
 */
#include "tessivane/displays/framework/ChromatogramChooserPopover.h"

#include <QtWidgets/QComboBox>
#include <QtWidgets/QFrame>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QTableView>

#include <string>

#include "stored/Chromatogram.h"

namespace tessivane {

QWidget* showChromatogramChooserPopover(QTableView& table, int row, const std::vector<Chromatogram*>& chromatograms,
                                        std::function<void(int index)> chosen) {
  auto* popover = new QFrame(&table, Qt::Popup);
  popover->setObjectName(QStringLiteral("chromatogramSelector"));
  // Closing destroys the frame, so callers must not keep the returned pointer beyond that.
  popover->setAttribute(Qt::WA_DeleteOnClose);
  popover->setFrameShape(QFrame::StyledPanel);
  auto* layout = new QHBoxLayout(popover);
  layout->setContentsMargins(8, 8, 8, 8);
  auto* chooser = new QComboBox(popover);
  chooser->setObjectName(QStringLiteral("chromatogramPopUp"));
  // A null or unnamed chromatogram still gets an empty item: with {A, null, B}, picking B must
  // give 2.
  for (const Chromatogram* chromatogram : chromatograms)
    chooser->addItem(QString::fromStdString(chromatogram != nullptr ? chromatogram->chromatogramName().value_or(std::string())
                                                                    : std::string()));
  // Adding the first item selected it; clearing that lets the placeholder show.
  chooser->setCurrentIndex(-1);
  chooser->setPlaceholderText(QStringLiteral("Chromatogram"));
  layout->addWidget(chooser);
  QObject::connect(chooser, &QComboBox::activated, popover, [chosen = std::move(chosen)](int index) {
    if (chosen) chosen(index);
  });
  // The popover just below the row (the row's far edge in the table's flipped coordinates).
  const int top = row >= 0 ? table.rowViewportPosition(row) : -1;
  // A row at 40 with height 20 gives 60, so the frame starts at 61; a negative position gives 0.
  const int bottom = top >= 0 ? top + table.rowHeight(row) : 0;
  popover->adjustSize();
  popover->move(table.viewport()->mapToGlobal(QPoint(0, bottom + 1)));
  popover->show();
  return popover;
}

}  // namespace tessivane
