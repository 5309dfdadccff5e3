// ReferenceGroupStandIn - the pane of a molecular reference group that a run's pane opens when the
// run is normalised by the group, until the reference group's own pane exists: it names the group
// and lists its references. It takes the place of the reference group's pane in the display
// factory (its kind's tag), so saved panes come back as it.
#pragma once

#include <string>
#include <string_view>

#include "tessivane/displays/framework/DisplayPane_DisplayManager.h"

namespace tessivane {

class MolecularReferenceGroup;
class PaneKindRegistry;

class ReferenceGroupStandIn final : public DisplayPane_DisplayManager {
public:
  static constexpr std::string_view className = "MolecularReference_DisplayManager";
  static constexpr std::string_view nib = "MolecularReferenceView";

  explicit ReferenceGroupStandIn(MolecularReferenceGroup* group = nullptr);

  MolecularReferenceGroup* group() const;
  // The group's name and one line per reference.
  std::string listing() const;

  std::string kindOfObject() const override { return "Molecular Reference Group"; }
  std::string objectName() const override;
  std::string titleOfContent() const override { return objectName(); }
  std::string_view archiveTag() const override { return className; }

protected:
  DisplayPane* makeView() override;
};

// Makes the stand-in for a molecular reference group.
void registerReferenceGroupStandIn(PaneKindRegistry& registry);

}  // namespace tessivane
