// ChromatogramSheetStandIn - a plain dialog in place of the shared chromatogram sheet until that
// sheet exists: three fields tagged as the sheet's (1 lower m/z, 2 upper m/z, 7 m/z of a peak
// maximum) with "Cancel" and "OK". The chromatogram pane reads the fields by their tags.
#pragma once

class QDialog;
class QWidget;

namespace tessivane {

QDialog* makeChromatogramSheetStandIn(QWidget* parent);

}  // namespace tessivane
