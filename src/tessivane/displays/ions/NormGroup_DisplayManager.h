// NormGroup_DisplayManager - the manager of the normalisation pane: the ion table of a normalised
// ion group (as the ion group pane has it) plus the group's norm values, one row per time point
// with the norm value of each run there, kept in time order and archived with the pane
// ("normValues"). The values are computed from the reference ions' quantities after a
// quantification, edited by hand or through a linked graph's curve, and applied to a run as its
// stored normalisation (or reset), after which the proteins of every result, search group and
// protein group over that run are quantified anew. Main thread only.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "exchange/NormIonGroupExport.h"
#include "stored/ions/ChromatographicNormIon.h"
#include "tessivane/displays/graph/NormalizationCurveSource.h"
#include "tessivane/displays/ions/IonGroup_DisplayManager.h"
#include "tessivane/displays/ions/rules/NormGroupPaneRules.h"

namespace tessivane {

class NormGroup_Display;
class NormIonGroup;

class NormGroup_DisplayManager : public IonGroup_DisplayManager, public NormalizationCurveSource {
public:
  static constexpr std::string_view className = "NormGroup_DisplayManager";
  static constexpr std::string_view normValuesKey = "normValues";
  static constexpr std::string_view linkageTypeName = "NormIonGroup";
  static constexpr std::string_view retentionTimeKey = "retentionTime";

  explicit NormGroup_DisplayManager(NormIonGroup* group = nullptr);
  ~NormGroup_DisplayManager() override;

  NormIonGroup* normIonGroup() const;
  const NormValueRows& normValues() const { return normValues_; }
  // Assigns the rows (sorted by time here) and marks the pane changed.
  void setNormValues(NormValueRows rows);

  // The time points anew, then chromatogram's values, then the pane marked changed.
  void updateNormValuesForChromatogram(Chromatogram* chromatogram) override;
  // Lays the time points over the ions; when they change, the runs that had values are computed
  // anew for them (hand edits are lost then).
  void updateNormValuesTimePoints();
  // Computes the runs' values into the rows; the late threshold is that of the first run.
  void calculateNormValuesForChromatograms(const std::vector<Chromatogram*>& chromatograms);
  // The selected ions take their quantity in chromatogram (the group's run when none) as their
  // reference quantity (0 without one).
  void takeQuantityValueAsNorm(Chromatogram* chromatogram);
  // The ion ratios and the norm curve of each run holding values, in the rows' run order.
  struct RunCurves {
    Chromatogram* chromatogram = nullptr;
    std::string runKey;
    NormCurveSeries series;
  };
  std::vector<RunCurves> normalizationCurves() const;
  // An edited point of a run's curve, written back to the row at exactly x; false without one.
  bool writeBackCurvePoint(std::string_view runKey, double x, double y);

  // Pasted column values (items in turn) into the norm-values table's columns named in table order.
  void replaceNormValuesAtColumns(const std::vector<std::string>& columnsInTableOrder,
                                  const std::vector<std::optional<std::vector<double>>>& items);

  // ---- A data graph pane the group is dropped on
  // Per run with values: its ion ratios (crosses in the graph's next colour) and, drawn over them in
  // the same colour, its editable norm curve labelled with the run's short name and naming the run
  // under "chromatogramURIString". None without rows, runs or ions.
  std::vector<std::shared_ptr<DataGraphObject>> dataGraphObjectsForNormalizationCurvesForGraph(
      DataGraph_DisplayManager& graph) override;
  void writeNormalizationFactors(std::string_view chromatogramURI, std::span<const XYPoint> points) override;

  // Makes or updates chromatogram's normalisation in group from its values (deletes it when there
  // are none), then quantifies the proteins over chromatogram anew. Not saved.
  Expected<void> applyNormValuesForChromatogram(Chromatogram* chromatogram, ChromatogramGroup* group);
  // Deletes chromatogram's normalisation in group, then quantifies the proteins anew. Not saved.
  Expected<void> resetNormValuesForChromatogram(Chromatogram* chromatogram, ChromatogramGroup* group);

  // The ions with their reference and measured quantities as text; false when the group has no ions.
  Expected<bool> saveIonQuantitations(const std::filesystem::path& file, const NormIonExportFormatters& formatters) const;

  // The key of a run in the rows: its object URI.
  static std::string runKeyOf(const Chromatogram& chromatogram);

  void encodeState(KeyedArchiver& archiver) const override;
  Expected<void> decodeState(KeyedUnarchiver& unarchiver) override;
  std::string_view archiveTag() const override { return className; }
  std::string_view linkageType() const override { return linkageTypeName; }
  // The whole pane with its norm values, as a data graph pane reads it.
  Data pasteboardData() const override;
  // Runs among objects (the group's, its chromatogram group's and its normalised group's) lose their
  // columns.
  void dataLibraryObjectsWillBeDeleted(const std::vector<ManagedObject*>& objects) override;

  // The ion table's fixed columns with the editable reference quantity after the retention time.
  std::vector<ColumnDescriptor> fixedColumns() override;
  // Pasted ions are reference ions; a fourth text field is the reference quantity.
  std::shared_ptr<ChromatographicIon> pastedIon(const Data& propertyList, std::string_view type) const override {
    return ChromatographicNormIon::initWithPasteboardPropertyList(propertyList, type);
  }
  // The run's columns in all four tables.
  bool addIonTableColumnForChromatogram(Chromatogram* chromatogram) override;
  void removeIonTableColumnForChromatogram(Chromatogram* chromatogram) override;

  NormGroup_Display* normGroupDisplay() const;
  // A dropped data point is a reference ion: its intensity is the reference quantity.
  void addIonFromDataPoint(const LabelDropPoint& point) override;

protected:
  DisplayPane* makeView() override;
  // The norm values of every quantified run are computed anew.
  void ionsQuantified(const std::vector<Chromatogram*>& chromatograms) override;
  std::shared_ptr<ChromatographicIon> makeIon() const override;
  // A quantification that ended in errors adds no columns and computes no norm values.
  bool showsQuantitiesOf(const IonQuantification& finished) const override;
  // "Use as Normalized Quantity": the selected ions take their quantity in run as reference.
  std::vector<std::pair<const char*, std::function<void()>>> quantityMenuExtras(Chromatogram* run) override;
  // A copied run column holds the measured quantities the norm values are made of.
  double copiedQuantity(const IonVolume& volume) const override;

private:
  std::vector<NormIonSample> samplesIn(Chromatogram* chromatogram) const;
  Chromatogram* chromatogramOfKey(std::string_view key) const;
  Expected<void> recalculateProteinQuantities(Chromatogram* chromatogram);
  // The pane shows the rows anew and the pane state is marked changed.
  void normValuesChanged();

  NormValueRows normValues_;
};

}  // namespace tessivane
