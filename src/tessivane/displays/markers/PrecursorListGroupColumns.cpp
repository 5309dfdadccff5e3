// PrecursorListGroup_DisplayManager - the columns of the three tables: the lists by retention
// time, the candidates with their m/z links, score and intensities, and the fragments with their
// m/z links and detection discs.
#include <QtCore/QPointer>
#include <QtGui/QIcon>
#include <QtGui/QPixmap>

#include "foundations/ProcessDelegateProtocol.h"
#include "foundations/ProcessServices.h"
#include "platform/text/NumberFormatter.h"
#include "stored/PrecursorList.h"
#include "stored/PrecursorListGroup.h"
#include "tessivane/displays/markers/DetectionDisc.h"
#include "tessivane/displays/markers/PrecursorListGroup_DisplayManager.h"
#include "tessivane/ui/NamedColors.h"

namespace tessivane {
namespace {

// Writes plain decimals without an exponent, however large the value: 15000000 with 0 decimals
// gives "15000000", and 12.34 with 1 gives "12.3".
QString fixed(double value, int decimals) { return QString::number(value, 'f', decimals); }

// The row is ignored because both m/z link columns use one colour for all their rows; the
// parameter is there to fit the foreground callback of a column.
QColor linkColour(std::size_t /*row*/) { return NamedColors::color(NamedColor::linkColor); }

}  // namespace

// Takes the number format from the services of the process found through the group's context.
// Without a group, or when no services are found, the standard format stands in, so a title is
// still produced.
QString PrecursorListGroup_DisplayManager::mzLinkTitle(double mz) const {
  const PrecursorListGroup* group = precursorListGroup();
  const std::optional<ProcessServices> services =
      group != nullptr ? ProcessServices::of(group->managedObjectContext()) : std::nullopt;
  const NumberFormatter formatter =
      services ? services->delegate().xValueFormatter() : ProcessDelegateProtocol::standardXValueFormatter();
  return QString::fromStdString(formatter.stringFromNumber(mz));
}

// The value callbacks hold a bare this, so the models built from these columns must not be asked
// for cells once the manager is gone. The display drops them in detachTables.
std::vector<ColumnDescriptor> PrecursorListGroup_DisplayManager::listColumns() {
  return {
      ColumnDescriptor{.identifier = std::string(retentionTimeColumn),
                       .title = QStringLiteral("Retention Time"),
                       .value = [this](std::size_t row) {
                         const PrecursorList* list = listAtRow(row);
                         // A list without a retention time reads "0.00", while a row without a
                         // list stays blank.
                         return list != nullptr ? fixed(list->retentionTime().value_or(0.0), 2) : QString();
                       }},
      ColumnDescriptor{.identifier = std::string(candidateCountColumn),
                       .title = QStringLiteral("Precursors"),
                       .value = [this](std::size_t row) {
                         const PrecursorList* list = listAtRow(row);
                         return list != nullptr ? QString::number(list->numberOfCorrelatedPrecursors()) : QString();
                       }},
  };
}

std::vector<ColumnDescriptor> PrecursorListGroup_DisplayManager::candidateColumns() {
  QPointer<PrecursorListGroup_DisplayManager> self(this);
  // The check against count comes before the lookup, so a row past the end yields null and a blank
  // cell. The lambda is copied into the callbacks below, since they run after this method has
  // returned.
  const auto candidate = [this](std::size_t row) {
    return row < candidates_.count() ? candidates_.objectAtArrangedIndex(row) : nullptr;
  };
  // Makes the value callback of a numeric column from a reader and a number of decimals. The
  // reader is a plain function pointer, so the lambdas passed as readers cannot capture anything.
  const auto number = [candidate](double (*read)(const CorrelatedPrecursor&), int decimals) {
    return [candidate, read, decimals](std::size_t row) {
      const std::shared_ptr<CorrelatedPrecursor> shown = candidate(row);
      return shown != nullptr ? fixed(read(*shown), decimals) : QString();
    };
  };
  return {
      ColumnDescriptor{.identifier = std::string(precursorMZColumn),
                       .title = QStringLiteral("m/z"),
                       .value = [this, candidate](std::size_t row) {
                         const std::shared_ptr<CorrelatedPrecursor> shown = candidate(row);
                         return shown != nullptr ? mzLinkTitle(shown->precursorMZ()) : QString();
                       },
                       .cellKind = [](std::size_t) { return CellKind::button; },
                       .action = [self](std::size_t row) {
                         // The modifier keys are read at the moment of the click and handed on,
                         // since overlayAllChromatograms lets Option leave out the fragment
                         // overlays. The guarded pointer turns a click after the manager's end
                         // into nothing.
                         if (self != nullptr) self->overlayAllChromatograms(row, ModifierMap::current());
                       },
                       .foreground = linkColour},
      ColumnDescriptor{.identifier = std::string(scoreColumn),
                       .title = QStringLiteral("Score"),
                       .value = number([](const CorrelatedPrecursor& shown) { return shown.score(); }, 1)},
      ColumnDescriptor{.identifier = std::string(precursorIntensityColumn),
                       .title = QStringLiteral("Precursor Intensity"),
                       .value = number([](const CorrelatedPrecursor& shown) { return shown.precursorIntensity(); }, 0)},
      ColumnDescriptor{.identifier = std::string(fragmentsIntensityColumn),
                       .title = QStringLiteral("Fragment Intensity"),
                       .value = number([](const CorrelatedPrecursor& shown) { return shown.fragmentsIntensity(); }, 0)},
      ColumnDescriptor{.identifier = std::string(correlatedFragmentsColumn),
                       .title = QStringLiteral("Fragments"),
                       .value = [candidate](std::size_t row) {
                         const std::shared_ptr<CorrelatedPrecursor> shown = candidate(row);
                         // A count of 0 is shown as "0"; only a missing candidate leaves the cell
                         // blank.
                         return shown != nullptr ? QString::number(shown->numberOfCorrelatedFragments()) : QString();
                       }},
  };
}

// Same pattern as candidateColumns, over the rows of the fragments controller; the detection
// column differs in carrying a picture instead of text.
std::vector<ColumnDescriptor> PrecursorListGroup_DisplayManager::fragmentColumns() {
  QPointer<PrecursorListGroup_DisplayManager> self(this);
  const auto fragment = [this](std::size_t row) {
    return row < fragments_.count() ? fragments_.objectAtArrangedIndex(row) : nullptr;
  };
  return {
      ColumnDescriptor{.identifier = std::string(fragmentMZColumn),
                       .title = QStringLiteral("m/z"),
                       .value = [this, fragment](std::size_t row) {
                         const std::shared_ptr<MarkerFragment> shown = fragment(row);
                         return shown != nullptr ? mzLinkTitle(shown->mzValue()) : QString();
                       },
                       .cellKind = [](std::size_t) { return CellKind::button; },
                       .action = [self](std::size_t row) {
                         // Option alone, or Option and Command together, change what
                         // overlayOneChromatogram does with this fragment.
                         if (self != nullptr) self->overlayOneChromatogram(row, ModifierMap::current());
                       },
                       .foreground = linkColour},
      ColumnDescriptor{.identifier = std::string(detectionColumn),
                       .title = QStringLiteral("Correlated"),
                       .value = [](std::size_t) { return QString(); },
                       .roleValue = [this, fragment](std::size_t row, int role) -> QVariant {
                         const std::shared_ptr<MarkerFragment> shown = fragment(row);
                         // Other roles get an invalid QVariant, which Qt's item views take as no
                         // data for that role.
                         if (role != Qt::DecorationRole || shown == nullptr) return {};
                         const QImage disc = DetectionDisc::image(detectionOf(*shown));
                         // A null image would make an icon with nothing to draw, so the cell is
                         // left without a decoration instead.
                         if (disc.isNull()) return {};
                         return QIcon(QPixmap::fromImage(disc));
                       }},
  };
}

}  // namespace tessivane
