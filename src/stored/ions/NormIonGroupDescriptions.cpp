// NormIonGroup - the property rows the library shows.
#include "stored/NormIonGroup.h"
#include "stored/identifications/IdentificationPropertyRows.h"
#include "stored/runs/ProcessValueFormatters.h"

namespace tessivane {

// The content row lists the chromatograms of the group this one normalises, as its condition says.
std::vector<PropertyDescriptor> NormIonGroup::propertiesDescription() {
  // Rows appear in the order in which they are added. The list ends early when there is nothing
  // more to show: after the chromatogram row without a normalised group, and after that group's
  // name row when it has no chromatograms.
  std::vector<PropertyDescriptor> rows;
  rows.push_back(editableIdentificationRow(*this, "Name: ", Keys::ionGroupName,
                                           [](NormIonGroup& group) { return group.objectName(); }));
  rows.push_back(identificationRow(*this, "No. of Ions: ", [](NormIonGroup& group) {
    return countText(static_cast<std::int64_t>(group.ionSet().size()));
  }));
  rows.push_back(editableIdentificationRow(*this, "Total Ion Count Normal.: ", Keys::totalIonCountNormalization,
                                           [](NormIonGroup& group) {
                                             // A flag that was never set reads as "No".
                                             return std::string(group.totalIonCountNormalization().value_or(false)
                                                                    ? "Yes"
                                                                    : "No");
                                           }));
  rows.push_back(editableIdentificationRow(*this, "T. I. C. Norm Value.: ", Keys::normTotalIonCount,
                                           [](NormIonGroup& group) {
                                             const std::optional<double> norm = group.normTotalIonCount();
                                             // A missing norm value gives empty text, so that it
                                             // cannot be mistaken for a measured 0.
                                             return norm ? currentYValueFormatter().stringFromNumber(*norm)
                                                         : std::string();
                                           }));
  appendChromatogramRow(*this, rows);
  ChromatogramGroup* normalized = normalizedChromatogramGroup();
  if (normalized == nullptr) return rows;
  rows.push_back(identificationRow(*this, "Norm. Chrom. Group: ", [](NormIonGroup& group) {
    // The group is looked up again from the object handed in, not captured from the outer method,
    // so a link that is gone by then gives empty text instead of a stale pointer.
    ChromatogramGroup* linked = group.normalizedChromatogramGroup();
    return linked != nullptr ? linked->chromatogramGroupName().value_or(std::string()) : std::string();
  }));
  if (normalized->chromatograms().empty()) return rows;
  rows.push_back(identificationRow(*this, "Chrom. Group Content: ", [](NormIonGroup& group) {
    ChromatogramGroup* linked = group.normalizedChromatogramGroup();
    // The same fresh lookup as in the name row; without a group the list of names is empty.
    return linked != nullptr ? chromatogramNamesOfGroup(*linked) : std::vector<std::string>();
  }));
  return rows;
}

}  // namespace tessivane
