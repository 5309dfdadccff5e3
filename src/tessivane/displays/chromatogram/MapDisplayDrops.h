// MapDisplayDrops - drops onto a map pane: another pane of the map's run is linked (its
// chromatogram, spectrum, precursors or map ranges), a chromatogram or spectrum of another run makes
// the map show that run; search results, search groups and protein groups are quantified after the
// raw file names were checked and the retention time question answered, ion groups at once; marker
// groups are characterised, a marker fragment group starts the precursor determination after the
// number entry; references, norm proteins (removed with Option) and precursor lists get the map's
// run. Everything comes from panes and rows of this application; scripted links reach the same code
// with the mask 8 and without a hover first. The drops ask their questions and hand the links, the
// stored relationships and the quantifications to the manager's PaneRequests. Owned by its pane;
// main thread only.
#pragma once

#include <cstdint>

namespace tessivane {

class Chromatogram;
class DisplayPane;
class Map_Display;
class Map_DisplayManager;
struct DragInfo;

class MapDisplayDrops {
public:
  MapDisplayDrops(Map_Display& pane, Map_DisplayManager& manager);

  // Whether info carries anything the map takes.
  static bool offersDrop(const DragInfo& info);
  // The link operation when the drop would be taken, else none; the info popover says what it does.
  std::uint32_t draggingEntered(const DragInfo& info);
  bool performDragOperation(const DragInfo& info);
  // After the drag of a pane: the cursors of this pane and the source are reset.
  void concludeDragOperation(const DragInfo& info);
  // The map shows another run from its start: no history, the whole run, a new title.
  void showRunInMap(Chromatogram* run);

private:
  // The drop of a search result, search group or protein group: the raw file names, then the
  // retention time question, then the link.
  bool quantifyAfterQuestion(DisplayPane& source, bool checkRawFileNames, bool option);

  Map_Display& pane_;
  Map_DisplayManager& manager_;
};

}  // namespace tessivane
