// SpectrumDisplayExports - what a spectrum pane writes and makes of its spectrum: the run as mzML,
// the MGF list of the run's fragment spectra, the spectrum as text, its models as a spectrum
// description file (each after a save panel), and the centroided copy of the spectrum in a new pane.
// Owned by its pane; main thread only.
#pragma once

#include <filesystem>
#include <functional>

#include "platform/core/Error.h"

namespace tessivane {

class ManagedObjectContext;
class Spectrum_Display;
class Spectrum_DisplayManager;

class SpectrumDisplayExports {
public:
  SpectrumDisplayExports(Spectrum_Display& pane, Spectrum_DisplayManager& manager);

  void exportChromatogramMZMLFile();
  void exportMascotMGFFile();
  void saveSpectrum();
  void saveSpectrumModel();
  // The models of the spectrum shown now into file: its run's MS1 and fragment models, or its own.
  bool saveSpectrumModelTo(const std::filesystem::path& file);
  // Centroids the shown spectrum into a new stored spectrum (see centroidedCopyOfSpectrum) opened in a
  // pane right of this one. An already centroided spectrum is told so; a failed centroiding is
  // presented as error 99; a spectrum without centroids gives nothing; a failed save takes the new
  // spectrum and its file back and is told.
  void centroidSpectrum();
  // How the centroided spectrum's context is saved; the context's own save by default.
  using ContextSave = std::function<Expected<void>(ManagedObjectContext& context)>;
  void setContextSave(ContextSave save) { contextSave_ = std::move(save); }

private:
  Spectrum_Display& pane_;
  Spectrum_DisplayManager& manager_;
  ContextSave contextSave_;
};

}  // namespace tessivane
