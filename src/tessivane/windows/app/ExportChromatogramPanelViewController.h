// ExportChromatogramPanelViewController - the accessory view of the mzML save panel: a check box
// that chooses to export only the fragment spectra without identification.
#pragma once

#include <memory>
#include <optional>

class QCheckBox;
class QWidget;

namespace tessivane {

class ExportChromatogramPanelViewController {
public:
  static constexpr const char* checkBoxTitle = "Export only unidentified fragment spectra";

  ExportChromatogramPanelViewController();
  ~ExportChromatogramPanelViewController();
  ExportChromatogramPanelViewController(const ExportChromatogramPanelViewController&) = delete;
  ExportChromatogramPanelViewController& operator=(const ExportChromatogramPanelViewController&) = delete;

  // The view, made on first use; the choice is NO once it is made.
  QWidget* view();
  QCheckBox* checkBox() const { return checkBox_; }

  // None until the view is made.
  std::optional<bool> exportExclusivelyUnidentifiedFragmentSpectra() const { return exclusivelyUnidentified_; }
  void setExportExclusivelyUnidentifiedFragmentSpectra(std::optional<bool> value);

private:
  std::unique_ptr<QWidget> view_;
  QCheckBox* checkBox_ = nullptr;
  std::optional<bool> exclusivelyUnidentified_;
};

}  // namespace tessivane
