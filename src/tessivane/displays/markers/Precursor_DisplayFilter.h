// Precursor_DisplayFilter and Precursor_DisplayFilterManager - the strip of filter controls, 22
// points high, that the precursor table pane shows above its table, and the controller that turns
// the strip's values into the table's filter.
//
// Three strips exist: for a run without parallel fragmentation an intensity field (return filters
// the spectra by their summed intensity beyond the precursor), its quality pop-up ("<" or "≥"), an
// "Identified" button that toggles with "All", and "Done"; for a run with parallel fragmentation a
// precursor m/z field (the nearest precursor selection), "All" and "Done"; for a dropped marker
// fragment group the group's name, "All" and "Done". "Done" removes the filter and closes the strip.
//
// The controller is the child of the table's manager (one at a time); its strip is a child of the
// pane. The spinner of a long filter is the pane's, made once and reused. Main thread only.
#pragma once

#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtWidgets/QWidget>
#include <cstdint>
#include <optional>
#include <string_view>

#include "tessivane/displays/framework/ManagedObjectHandle.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace tessivane {

class MarkerFragmentGroup;
class Precursor_Display;
class Precursor_DisplayManager;

class Precursor_DisplayFilter : public QWidget {
public:
  static constexpr int stripHeight = 22;
  static constexpr int firstFieldTag = 1;

  enum class Kind { intensity, precursorSelection, fragments };

  // The strip of a kind; its controls are made here, its actions connected by the controller.
  Precursor_DisplayFilter(Kind kind, QWidget* parent);

  Kind kind() const { return kind_; }
  QLineEdit* intensityThresholdField() const { return intensityField_; }
  QComboBox* thresholdQualityButton() const { return qualityButton_; }
  QPushButton* identifiedButton() const { return identifiedButton_; }
  QPushButton* doneButton() const { return doneButton_; }
  QLineEdit* precursorSelectionField() const { return precursorField_; }
  QLabel* groupLabel() const { return groupLabel_; }
  // The tool tips of the controls while the user default "displayInfoMessages" is on, none else.
  void resetToolTipRects();

protected:
  void paintEvent(QPaintEvent* event) override;

private:
  Kind kind_;
  QLineEdit* intensityField_ = nullptr;
  QComboBox* qualityButton_ = nullptr;
  QPushButton* identifiedButton_ = nullptr;
  QPushButton* doneButton_ = nullptr;
  QLineEdit* precursorField_ = nullptr;
  QLabel* groupLabel_ = nullptr;
};

class Precursor_DisplayFilterManager : public QObject {
public:
  static constexpr std::string_view intensityNib = "PrecursorViewFilter";
  static constexpr std::string_view parallelNib = "PrecursorViewMultipleFilter";
  static constexpr std::string_view fragmentsNib = "PrecursorViewFilterFragments";
  static constexpr std::string_view filteringReason = "Filtering fragment spectra";

  // A controller of the strip nib names, its strip made in pane.
  Precursor_DisplayFilterManager(std::string_view nib, Precursor_Display& pane);
  ~Precursor_DisplayFilterManager() override;

  std::string_view nibName() const { return nib_; }
  Precursor_DisplayFilter* view() const { return view_; }

  std::optional<double> intensityThreshold() const { return intensityThreshold_; }
  void setIntensityThreshold(std::optional<double> threshold);
  std::int64_t thresholdQuality() const { return thresholdQuality_; }
  void setThresholdQuality(std::int64_t quality);
  std::optional<double> precursorMZ() const { return precursorMZ_; }
  void setPrecursorMZ(std::optional<double> mz);
  MarkerFragmentGroup* fragmentFilterGroup() const;
  void setFragmentFilterGroup(MarkerFragmentGroup* group);
  // Whether the identified button shows all spectra again on its next press.
  bool identifiedIsOn() const { return identifiedOn_; }

  void filterForIntensityThreshold();
  void filterForIdentifiedPrecursors();
  void filterForAll();
  void removeFilterView();
  void filterForPrecursorSelection();
  void resetFilterForPrecursorSelections();
  void removePrecursorSelectionFilter();
  void filterForFragments();
  void resetFilterForFragments();
  void removeFragmentFilter();
  void startActivityIndicator();
  void stopActivityIndicator();

private:
  Precursor_DisplayManager* parentManager() const;
  void closeStrip();
  void readFields();
  void showIdentifiedState(bool on);

  std::string_view nib_;
  QPointer<Precursor_Display> pane_;
  QPointer<Precursor_DisplayFilter> view_;
  std::optional<double> intensityThreshold_;
  std::int64_t thresholdQuality_ = 0;
  std::optional<double> precursorMZ_;
  ManagedObjectHandle fragmentGroup_;
  bool identifiedOn_ = false;
};

}  // namespace tessivane
