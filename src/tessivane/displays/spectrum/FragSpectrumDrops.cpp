#include "tessivane/displays/spectrum/FragSpectrumDrops.h"

#include <QtCore/QMimeData>
#include <QtGui/QDropEvent>
#include <typeinfo>

#include "tessivane/displays/framework/PaneDropRouting.h"
#include "tessivane/displays/framework/PaneRequests.h"
#include "tessivane/displays/spectrum/FragSpectrum_Display.h"
#include "tessivane/displays/spectrum/PartnerPanes.h"
#include "tessivane/displays/spectrum/Spectrum_DisplayManager.h"
#include "tessivane/ui/DragInfo.h"
#include "tessivane/ui/PasteboardType.h"

namespace tessivane {

namespace FragmentRules = FragmentPaneRules;

namespace {

constexpr FragmentRules::DropType dropTypes[] = {FragmentRules::DropType::fragmentLinkage, FragmentRules::DropType::spectrumLinkage,
                                         FragmentRules::DropType::labelFragmentIons, FragmentRules::DropType::precursorLinkage};

bool isLinkageDrop(FragmentRules::DropType type) {
  return type == FragmentRules::DropType::fragmentLinkage || type == FragmentRules::DropType::spectrumLinkage;
}

}  // namespace

FragSpectrumDrops::FragSpectrumDrops(FragSpectrum_Display& pane, Spectrum_DisplayManager& manager) : pane_(pane), manager_(manager) {}

std::optional<FragmentRules::DropType> FragSpectrumDrops::dropTypeOf(const DragInfo& info) {
  if (info.mimeData == nullptr) return std::nullopt;
  for (const FragmentRules::DropType type : dropTypes)
    if (info.mimeData->hasFormat(pasteboardType(FragmentRules::dropTypeName(type)))) return type;
  return std::nullopt;
}

std::uint32_t FragSpectrumDrops::draggingEntered(const DragInfo& info) {
  const std::optional<FragmentRules::DropType> type = dropTypeOf(info);
  const DisplayPane* source = sourcePaneOf(info);
  const bool sourceLinkable =
      source != nullptr && source != &pane_ && (typeid(*source) == typeid(pane_) || isExactlySpectrumPane(source));
  const FragmentRules::DropEntry entry = type ? FragmentRules::dropEntered(*type, sourceLinkable) : FragmentRules::DropEntry{};
  if (entry.popoverText)
    pane_.displayPopoverInfoWith(QString::fromUtf8(entry.popoverText->data(), static_cast<qsizetype>(entry.popoverText->size())));
  else
    pane_.closePopover();
  return entry.accepted ? DragOperation::link : DragOperation::none;
}

bool FragSpectrumDrops::performDragOperation(const DragInfo& info) {
  pane_.closePopover();
  const std::optional<FragmentRules::DropType> type = dropTypeOf(info);
  DisplayPane* source = sourcePaneOf(info);
  DisplayPane_DisplayManager* sourceManager = source != nullptr ? source->displayManager() : nullptr;
  if (!type || sourceManager == nullptr || source == &pane_) return false;
  const std::optional<LinkKind> kind = FragmentRules::dropLinkKind(*type, info.sourceOperationMask);
  if (!kind) return false;
  if (!manager_.environment().requests().linkPanes({.source = sourceManager, .target = &manager_, .kind = *kind})) return false;
  if (!isLinkageDrop(*type)) return true;
  const auto* sourceSpectrum = dynamic_cast<const Spectrum_DisplayManager*>(sourceManager);
  if (sourceSpectrum == nullptr) return true;
  const Rect range = sourceSpectrum->displayedDataBounds();
  if (*kind == LinkKind::XYAxis)
    manager_.drawSpectrumFromXToXFromYToYConsideringLabels(range.x, range.maxX(), range.y, range.maxY(), false);
  else
    manager_.drawSpectrumFromXToXConsideringLabels(range.x, range.maxX(), false);
  return true;
}

bool FragSpectrumDrops::handleDragEvent(QEvent& event) {
  switch (event.type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop: {
      auto* drop = static_cast<QDropEvent*>(&event);
      const DragInfo info = dragInfoFromDropEvent(*drop, pane_);
      // Other drags go on to the widgets around the pane (moving panes in their grid).
      if (!dropTypeOf(info)) return false;
      const bool accepted = event.type() == QEvent::Drop ? performDragOperation(info) : draggingEntered(info) == DragOperation::link;
      if (accepted) {
        drop->setDropAction(Qt::LinkAction);
        drop->accept();
      } else {
        drop->ignore();
      }
      return true;
    }
    case QEvent::DragLeave: pane_.closePopover(); return false;
    default: return false;
  }
}

}  // namespace tessivane
