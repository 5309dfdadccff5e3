// SingleTable_Display - the base of the panes of one table under a title strip.
#include "tessivane/displays/common/SingleTable_Display.h"

#include <QtWidgets/QLabel>

#include "tessivane/displays/framework/DisplayPane_DisplayManager.h"
#include "tessivane/displays/tables/RestorableTableView.h"
#include "tessivane/drawing/DrawContainer.h"
#include "tessivane/ui/ArrayControllerModel.h"
#include "tessivane/ui/FindByTag.h"

namespace tessivane {

SingleTable_Display::SingleTable_Display(QWidget* parent, int titleTag, const QString& tableName,
                                         PaneTable::RowWriter writer)
    : DisplayPane(parent) {
  title_ = new QLabel(this);
  title_->setObjectName(QStringLiteral("title"));
  title_->setAutoFillBackground(true);
  title_->setContentsMargins(6, 0, 6, 0);
  setTag(*title_, titleTag);
  table_ = std::make_unique<PaneTable>(this, tableName, std::move(writer));
}

// The table lets go of the manager's rows as it goes.
SingleTable_Display::~SingleTable_Display() = default;

void SingleTable_Display::detachTable() {
  table_->release();
}

ArrayControllerModel* SingleTable_Display::tableModel() const {
  return table_->model();
}

void SingleTable_Display::raisePaneControlsBelowTitle(int titleHeight) {
  if (DrawContainer* controls = paneControls().view()) {
    controls->setHandleMouseDownEvent(true);
    controls->raise();
  }
  paneControls().setOffsetSize(Size{0.0, static_cast<double>(titleHeight)});
  setAcceptDrops(true);
}

CreationInfo SingleTable_Display::creationInfo() const {
  CreationInfo info;
  if (DisplayPane_DisplayManager* manager = displayManager()) info.dataObject = manager->representedObject();
  return info;
}

void SingleTable_Display::displayTitleOfContent() {
  if (DisplayPane_DisplayManager* manager = displayManager())
    title_->setText(QString::fromStdString(manager->titleOfContent()));
}

QColor SingleTable_Display::labelColourOn(const QColor& background) const {
  return background == activeBackgroundColor() ? activeLabelColor() : inactiveLabelColor();
}

void SingleTable_Display::setBackgroundColor(const QColor& color) {
  colourTable(table_->view(), color);
  QPalette labelPalette = title_->palette();
  labelPalette.setColor(QPalette::Window, labelColourOn(color));
  title_->setPalette(labelPalette);
  DisplayPane::setBackgroundColor(color);
}

}  // namespace tessivane
