// MapDisplayExports - what a map pane writes of its run: the run as indexed mzML, its spectrum
// models as a spectrum description file and its fragment spectra as an MGF list for a Mascot
// search, each after a save panel on the pane's window. Owned by its pane; main thread only.
#pragma once

#include <filesystem>

namespace tessivane {

class Map_Display;
class Map_DisplayManager;

class MapDisplayExports {
public:
  MapDisplayExports(Map_Display& pane, Map_DisplayManager& manager);

  void exportChromatogramMZMLFile();
  // The save panel for a spectrum description file; on OK the run's models are written.
  void saveSpectrumModel();
  // Writes the spectrum models of the pane's run to file; a failure is told in a critical alert.
  bool saveSpectrumModelTo(const std::filesystem::path& file);
  // The fragment spectra as an MGF list: refused with an alert without a run or without fragment
  // spectra, else after the save panel with a progress window.
  void exportMascotMGFFile();
  // The MGF export to file once the panel was answered.
  void exportMascotMGFFileTo(const std::filesystem::path& file);

private:
  Map_Display& pane_;
  Map_DisplayManager& manager_;
};

}  // namespace tessivane
