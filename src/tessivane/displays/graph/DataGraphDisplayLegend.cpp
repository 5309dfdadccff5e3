/*
 * Keeps one label widget, a child of the pane, in step with the manager's optional legend texts.
 * insertLegend deletes, creates or refills the label and ends by calling placeLegend. placeLegend
 * and giveLegendBackground can also be called on their own and do nothing without a label.
 */
#include "tessivane/displays/graph/DataGraphDisplayLegend.h"

#include <optional>

#include <QtGui/QPalette>

#include "platform/settings/UserDefaults.h"
#include "tessivane/displays/graph/DataGraph_Display.h"
#include "tessivane/displays/graph/DataGraph_DisplayManager.h"
#include "tessivane/ui/rules/ExtensibleText.h"

namespace tessivane {

namespace {

constexpr double legendBottomMargin = 10.0;

}  // namespace

DataGraphDisplayLegend::DataGraphDisplayLegend(DataGraph_Display& pane, DataGraph_DisplayManager& manager)
    : pane_(pane), manager_(manager) {}

void DataGraphDisplayLegend::insertLegend() {
  const std::optional<ExtensibleText>& texts = manager_.legend();
  if (!texts) {
    // The QPointer turns null with the deletion, so field() then answers nullptr; deleting null
    // does nothing.
    delete field_.data();
    return;
  }
  if (field_ == nullptr) {
    field_ = new ExtensibleTextField(*texts, &pane_);
    field_->setObjectName(QStringLiteral("legend"));
    giveLegendBackground(pane_.backgroundColor());
    field_->show();
  } else {
    field_->setLongString(QString::fromStdString(texts->longString()));
  }
  // Shown closed, with the tool tip the user wants.
  field_->setShortString(QString::fromStdString(texts->shortString()));
  field_->resetToolTipRects(UserDefaults::standard());
  placeLegend();
}

void DataGraphDisplayLegend::placeLegend() {
  if (field_ == nullptr) return;
  // The size must be settled first, since y depends on the label's height: a pane 400 high and a
  // label 20 high give 400 - 10 - 20 = 370.
  field_->adjustSize();
  field_->move(0, pane_.height() - static_cast<int>(legendBottomMargin) - field_->height());
}

void DataGraphDisplayLegend::giveLegendBackground(const QColor& color) {
  if (field_ == nullptr) return;
  QPalette look = field_->palette();
  look.setColor(QPalette::Window, color);
  field_->setPalette(look);
}

}  // namespace tessivane
