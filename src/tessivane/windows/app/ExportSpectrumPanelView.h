// ExportSpectrumPanelView - the accessory view of the save panel of a centroided spectrum: the
// control of tag 1 chooses between the centroids ("Centroided") and the profile the spectrum's
// model draws ("Profile").
#pragma once

#include <memory>

class QWidget;

namespace tessivane {

inline constexpr int exportSpectrumChoiceTag = 1;
inline constexpr const char* exportSpectrumCentroidedTitle = "Centroided";
inline constexpr const char* exportSpectrumProfileTitle = "Profile";

// A new view with "Centroided" chosen.
std::unique_ptr<QWidget> makeExportSpectrumPanelView();
// Whether the profile is chosen: the control of tag 1 shows another title than "Centroided".
// False without view or control.
bool exportsSpectrumProfile(QWidget* view);

}  // namespace tessivane
