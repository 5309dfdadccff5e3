// FragSpectrum_Display - drops: another spectrum pane links its displayed range ("XAxis", or with
// Option "XYAxis" for both ranges), a sequence pane labels its fragment ions here ("SequenceLink")
// and a precursor pane links its precursors ("PrecursorLink"). The drops act on the dragged pane
// and its manager, so they come from inside the application only.
#include <QtCore/QMimeData>
#include <QtGui/QDropEvent>
#include <typeinfo>

#include "tessivane/displays/framework/Link.h"
#include "tessivane/displays/framework/PaneDropRouting.h"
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

std::optional<FragmentRules::DropType> FragSpectrum_Display::dropTypeOf(const DragInfo& info) const {
  if (info.mimeData == nullptr) return std::nullopt;
  for (const FragmentRules::DropType type : dropTypes)
    if (info.mimeData->hasFormat(pasteboardType(FragmentRules::dropTypeName(type)))) return type;
  return std::nullopt;
}

std::uint32_t FragSpectrum_Display::draggingEntered(const DragInfo& info) {
  const std::optional<FragmentRules::DropType> type = dropTypeOf(info);
  const DisplayPane* source = sourcePaneOf(info);
  const bool sourceLinkable =
      source != nullptr && source != this && (typeid(*source) == typeid(*this) || isExactlySpectrumPane(source));
  const FragmentRules::DropEntry entry = type ? FragmentRules::dropEntered(*type, sourceLinkable) : FragmentRules::DropEntry{};
  if (entry.popoverText)
    displayPopoverInfoWith(QString::fromUtf8(entry.popoverText->data(), static_cast<qsizetype>(entry.popoverText->size())));
  else
    closePopover();
  return entry.accepted ? DragOperation::link : DragOperation::none;
}

bool FragSpectrum_Display::performDragOperation(const DragInfo& info) {
  closePopover();
  const std::optional<FragmentRules::DropType> type = dropTypeOf(info);
  DisplayPane* source = sourcePaneOf(info);
  DisplayPane_DisplayManager* sourceManager = source != nullptr ? source->displayManager() : nullptr;
  if (!type || sourceManager == nullptr || source == this) return false;
  const std::optional<LinkKind> kind = FragmentRules::dropLinkKind(*type, info.sourceOperationMask);
  if (!kind) return false;
  if (!Link::make(sourceManager, &spectrumDisplayManager())->registerForLink(LinkKinds::value(*kind), true)) return false;
  if (!isLinkageDrop(*type)) return true;
  const auto* sourceSpectrum = dynamic_cast<const Spectrum_DisplayManager*>(sourceManager);
  if (sourceSpectrum == nullptr) return true;
  const Rect range = sourceSpectrum->displayedDataBounds();
  if (*kind == LinkKind::XYAxis)
    spectrumDisplayManager().drawSpectrumFromXToXFromYToYConsideringLabels(range.x, range.maxX(), range.y, range.maxY(), false);
  else
    spectrumDisplayManager().drawSpectrumFromXToXConsideringLabels(range.x, range.maxX(), false);
  return true;
}

bool FragSpectrum_Display::event(QEvent* event) {
  switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop: {
      auto* drop = static_cast<QDropEvent*>(event);
      const DragInfo info = dragInfoFromDropEvent(*drop, *this);
      // Other drags go on to the widgets around the pane (moving panes in their grid).
      if (!dropTypeOf(info)) break;
      const bool accepted = event->type() == QEvent::Drop ? performDragOperation(info) : draggingEntered(info) == DragOperation::link;
      if (accepted) {
        drop->setDropAction(Qt::LinkAction);
        drop->accept();
      } else {
        drop->ignore();
      }
      return true;
    }
    case QEvent::DragLeave: closePopover(); break;
    default: break;
  }
  return Spectrum_Display::event(event);
}

}  // namespace tessivane
