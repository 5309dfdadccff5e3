// MapDataFillOperation - fills the intensity map of a run's spectra over a range of m/z and time.
#include "stored/runs/MapDataFillOperation.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

#include "platform/progress/ProgressManager.h"
#include "platform/store/ManagedObjectContext.h"
#include "stored/Chromatogram.h"
#include "stored/Spectrum.h"
#include "stored/runs/ChromatogramTimeLookups.h"
#include "stored/runs/SpectrumTimeIndex.h"

namespace tessivane {
namespace {

constexpr std::size_t progressStep = 50;

// The cell of value along an axis of count cells from origin over length; nullopt outside.
std::optional<std::uint64_t> cellOf(double value, double origin, double length, std::uint64_t count) {
  // The comparisons are negated so that NaN, which fails both, is refused too instead of reaching
  // the integer cast.
  if (!(value >= origin) || !(value <= origin + length)) return std::nullopt;
  const double cell = length > 0 ? std::floor((value - origin) / length * static_cast<double>(count)) : 0.0;
  // The far edge counts as inside, so it must be pulled back into the last cell: with origin 100,
  // length 50 and 10 cells, 112 gives 2.4 and cell 2, while 150 gives 10 and is limited to 9.
  // count must be at least 1, or count - 1 would wrap; main refuses sizes of 0 beforehand.
  return std::min<std::uint64_t>(static_cast<std::uint64_t>(cell), count - 1);
}

}  // namespace

MapDataFillOperation::MapDataFillOperation(std::shared_ptr<PersistentStoreCoordinator> coordinator,
                                           ManagedObjectID chromatogramID)
    : coordinator_(std::move(coordinator)), chromatogramID_(chromatogramID) {}

void MapDataFillOperation::main() {
  // A filled request list takes precedence over the single range and size, and only its first
  // entry is used.
  const MapDataRequest request =
      mapDatas_.empty() ? MapDataRequest{dataRangeOfInterest_, mapSizeOfInterest_} : mapDatas_.front();
  const MapSize size = request.mapSize;
  // Divides instead of multiplying, so huge sizes cannot overflow the test; the zero checks come
  // first to keep the division valid. With a limit of 100 cells and a height of 30, the quotient
  // is 3, so a width of 4 is refused.
  if (size.width == 0 || size.height == 0 || size.width > maximumMapCells / size.height) {
    addError(Error::limitExceeded(
        fmt::format("A chromatogram map of {} x {} cells cannot be made.", size.width, size.height)));
    return;
  }
  if (!coordinator_) {
    addError(Error::invalidArgument("A chromatogram map needs the store of its chromatogram."));
    return;
  }
  ManagedObjectContext context(ManagedObjectContext::ConcurrencyType::privateQueue);
  context.setPersistentStoreCoordinator(coordinator_);
  // Waits for the block to finish, which lets it capture request and the local context by
  // reference. fill reports its own failures through addError.
  Expected<void> done = context.performAndWait([&] { fill(context, request); });
  if (!done) addError(done.error());
}

void MapDataFillOperation::fill(ManagedObjectContext& context, const MapDataRequest& request) {
  Expected<ManagedObject*> object = context.existingObjectWithID(chromatogramID_);
  auto* run = object ? dynamic_cast<Chromatogram*>(*object) : nullptr;
  if (run == nullptr) {
    addError(Error::notFound("The chromatogram of the map could not be found."));
    return;
  }
  const MapRect range = request.xyRange;
  const MapSize size = request.mapSize;
  ChromatogramMapData map{range, size, std::vector<float>(size.width * size.height, 0.0f)};

  // held keeps the index alive for the whole loop, as index and times are only references into it.
  const std::shared_ptr<const SpectrumTimeIndex> held = spectrumIndex(*run);
  const SpectrumTimeIndex& index = *held;
  const auto& times = index.timeIndex;
  const std::size_t first =
      static_cast<std::size_t>(std::lower_bound(times.begin(), times.end(), range.y) - times.begin());
  // Searching from first onwards keeps end from falling below first, so end - first cannot wrap.
  // Spectra starting exactly on either bound are included.
  const std::size_t end = static_cast<std::size_t>(
      std::upper_bound(times.begin() + static_cast<std::ptrdiff_t>(first), times.end(), range.y + range.height) -
      times.begin());
  if (importManager_ != nullptr) {
    importManager_->setMessageText("Generating a chromatogram map");
    importManager_->setMaximumIndicatorValue(static_cast<double>(end - first));
  }
  for (std::size_t position = first; position < end; ++position) {
    // Returns before filledMapData_ is assigned, so a cancelled fill does not hand out a partial
    // map.
    if (isCancelled()) return;
    const std::optional<std::uint64_t> row = cellOf(index.timeIndex[position], range.y, range.height, size.height);
    auto* spectrum = dynamic_cast<Spectrum*>(context.objectWithID(index.spectrumIDs[position]));
    if (row && spectrum != nullptr) {
      for (const XYPoint& point : spectrum->dataArray()) {
        const std::optional<std::uint64_t> column = cellOf(point.x, range.x, range.width, size.width);
        if (!column) continue;
        float& cell = map.cells[*row * size.width + *column];
        // Cells are stored row by row, time being the row and m/z the column. A cell keeps the
        // largest intensity that falls into it, not the sum: points of 3 and 7 leave 7.
        cell = std::max(cell, static_cast<float>(point.y));
      }
      (void)context.refreshObject(spectrum);  // releases the decoded points
    }
    const std::size_t done = position - first + 1;
    // Reports full steps and then the remainder, so the increments add up to the maximum set
    // above: 120 spectra give 50, 50 and 20.
    if (importManager_ != nullptr && (done % progressStep == 0 || position + 1 == end))
      importManager_->incrementProgressbarBy(
          static_cast<double>(done % progressStep == 0 ? progressStep : done % progressStep));
  }
  filledMapData_ = std::move(map);
}

}  // namespace tessivane
