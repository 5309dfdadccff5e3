// DataGraphDisplayDrops - the drops a generic graph pane takes, which become its graphs: the ions of
// an ion group (m/z by retention time), the curves of a normalisation group (linked to the pane),
// the alignments of a chromatogram group and the quantities of proteins over a series of
// chromatograms. Owned by its pane; main thread only.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

class QMimeData;

namespace tessivane {

class DataGraphDisplayActions;
class DataGraph_Display;
class DataGraph_DisplayManager;
struct DragInfo;

class DataGraphDisplayDrops {
public:
  // actions: where the dropped graphs are added.
  DataGraphDisplayDrops(DataGraph_Display& pane, DataGraph_DisplayManager& manager, DataGraphDisplayActions& actions);

  // The first of the pane's drag types that data carries.
  static std::optional<std::string_view> acceptedDragType(const QMimeData* data);
  // Copy when the drag carries an accepted type (the popover says what a drop shows), else none.
  std::uint32_t draggingEntered(const DragInfo& info);
  bool performDragOperation(const DragInfo& info);

private:
  bool dropIonGroup(const DragInfo& info);
  bool dropNormalizationGroup(const DragInfo& info);
  bool dropChromatogramGroup(const DragInfo& info);
  bool dropProteins(const DragInfo& info, std::string_view type);

  DataGraph_Display& pane_;
  DataGraph_DisplayManager& manager_;
  DataGraphDisplayActions& actions_;
};

}  // namespace tessivane
