/*
 * Handles drags onto the fragment spectrum pane, from hover to drop. handleDragEvent passes the
 * event to the shared routing, which calls back into draggingEntered for the hover answer and
 * performDragOperation for the drop. Both derive the drop type and source pane afresh from the
 * drag information, so no state is carried from one to the other. The rules in FragmentPaneRules
 * decide acceptance and link kind; this class carries out the link and the change of displayed
 * range.
 */
#include "tessivane/displays/spectrum/FragSpectrumDrops.h"

#include <span>
#include <typeinfo>

#include "tessivane/displays/framework/PaneDropRouting.h"
#include "tessivane/displays/framework/PaneRequests.h"
#include "tessivane/displays/spectrum/FragSpectrum_Display.h"
#include "tessivane/displays/spectrum/PartnerPanes.h"
#include "tessivane/displays/spectrum/Spectrum_DisplayManager.h"
#include "tessivane/ui/DragInfo.h"

namespace tessivane {

namespace FragmentRules = FragmentPaneRules;

namespace {

constexpr FragmentRules::DropType dropTypes[] = {FragmentRules::DropType::fragmentLinkage, FragmentRules::DropType::spectrumLinkage,
                                         FragmentRules::DropType::labelFragmentIons, FragmentRules::DropType::precursorLinkage};

// The types whose drop also takes over the source's displayed range; the other two only make a
// link.
bool isLinkageDrop(FragmentRules::DropType type) {
  return type == FragmentRules::DropType::fragmentLinkage || type == FragmentRules::DropType::spectrumLinkage;
}

}  // namespace

FragSpectrumDrops::FragSpectrumDrops(FragSpectrum_Display& pane, Spectrum_DisplayManager& manager) : pane_(pane), manager_(manager) {}

std::optional<FragmentRules::DropType> FragSpectrumDrops::dropTypeOf(const DragInfo& info) {
  return firstOfferedType(info, std::span<const FragmentRules::DropType>(dropTypes), FragmentRules::dropTypeName);
}

std::uint32_t FragSpectrumDrops::draggingEntered(const DragInfo& info) {
  const std::optional<FragmentRules::DropType> type = dropTypeOf(info);
  const DisplayPane* source = sourcePaneOf(info);
  // typeid compares exact classes, so a pane derived from this pane's class does not match through
  // it. The pane itself is excluded because it cannot be its own link partner.
  const bool sourceLinkable =
      source != nullptr && source != &pane_ && (typeid(*source) == typeid(pane_) || isExactlySpectrumPane(source));
  const FragmentRules::DropEntry entry = type ? FragmentRules::dropEntered(*type, sourceLinkable) : FragmentRules::DropEntry{};
  // An entry without text closes the popover, so that text from an earlier hover does not stay up.
  if (entry.popoverText)
    pane_.displayPopoverInfoWith(QString::fromUtf8(entry.popoverText->data(), static_cast<qsizetype>(entry.popoverText->size())));
  else
    pane_.closePopover();
  return entry.accepted ? DragOperation::link : DragOperation::none;
}

bool FragSpectrumDrops::performDragOperation(const DragInfo& info) {
  // Done before the checks, so the popover is gone on each of the early returns too.
  pane_.closePopover();
  const std::optional<FragmentRules::DropType> type = dropTypeOf(info);
  DisplayPane* source = sourcePaneOf(info);
  DisplayPane_DisplayManager* sourceManager = sourceManagerOf(info);
  if (!type || sourceManager == nullptr || source == &pane_) return false;
  // The operation mask offered by the source takes part in the choice of kind, which is how a
  // modifier key can turn an x link into one of both axes.
  const std::optional<LinkKind> kind = FragmentRules::dropLinkKind(*type, info.sourceOperationMask);
  if (!kind) return false;
  // The link comes first: if it is refused, the drop fails and the displayed range stays as it
  // was.
  if (!manager_.environment().requests().linkPanes({.source = sourceManager, .target = &manager_, .kind = *kind})) return false;
  if (!isLinkageDrop(*type)) return true;
  const auto* sourceSpectrum = dynamic_cast<const Spectrum_DisplayManager*>(sourceManager);
  // The link has been made by now, so the drop counts as done even when the source has no range to
  // take over.
  if (sourceSpectrum == nullptr) return true;
  const Rect range = sourceSpectrum->displayedDataBounds();
  // Only a link of both axes hands over the y range; otherwise the source's x range alone is
  // applied.
  if (*kind == LinkKind::XYAxis)
    manager_.drawSpectrumFromXToXFromYToYConsideringLabels(range.x, range.maxX(), range.y, range.maxY(), false);
  else
    manager_.drawSpectrumFromXToXConsideringLabels(range.x, range.maxX(), false);
  return true;
}

bool FragSpectrumDrops::handleDragEvent(QEvent& event) {
  // Other drags go on to the spectrum pane's own drops and to the widgets around the pane (moving
  // panes in their grid).
  return routePaneDragEvent(event, pane_,
                            {
                                .offersPaneType = [](const DragInfo& info) { return dropTypeOf(info).has_value(); },
                                .draggingEntered = [this](const DragInfo& info) { return draggingEntered(info); },
                                .performDragOperation = [this](const DragInfo& info) { return performDragOperation(info); },
                                .concludeDragOperation = {},
                            });
}

}  // namespace tessivane
