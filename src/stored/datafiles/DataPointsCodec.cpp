// DataPointsCodec - the bytes of a spectrum's data points file and back.
#include "stored/datafiles/DataPointsCodec.h"

#include <fmt/core.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <optional>
#include <utility>

#include "numerics/spectrum/GridXTable.h"
#include "numerics/spectrum/SpectrumModel.h"
#include "numerics/spectrum/XAxisIndexSequence.h"
#include "platform/core/ResultIntent.h"
#include "stored/datafiles/CentroidGridPlacement.h"
#include "stored/datafiles/DataPointsThreshold.h"

namespace tessivane {
namespace {

constexpr std::size_t headerSize = 8;
constexpr std::size_t recordSize = 4;
constexpr std::size_t gapWordSize = 2;
constexpr std::size_t smallestFileSize = headerSize + recordSize;
constexpr std::uint64_t largestGridIndex = std::numeric_limits<std::int64_t>::max();
constexpr std::int16_t continuedGapWord = -32767;  // 0x8001
constexpr std::uint64_t largestFinalGapWord = 32767;

template <typename Unsigned>
Unsigned toLittleEndian(Unsigned value) {
  if constexpr (std::endian::native == std::endian::big) return std::byteswap(value);
  return value;
}

template <typename Unsigned>
Unsigned loadLittleEndian(const std::uint8_t* bytes) {
  Unsigned value;
  std::memcpy(&value, bytes, sizeof value);
  return toLittleEndian(value);
}

// Appends to a buffer sized for the usual case (one record and one gap word per point), growing
// it only for long gaps.
class FileBytesWriter {
public:
  explicit FileBytesWriter(std::size_t pointCount) : bytes_(headerSize + (recordSize + gapWordSize) * pointCount) {}

  void appendIndex(std::uint64_t index) { store(toLittleEndian(index)); }
  void appendRecord(float value) { store(toLittleEndian(std::bit_cast<std::uint32_t>(value))); }
  void appendGapWord(std::int16_t word) { store(toLittleEndian(std::bit_cast<std::uint16_t>(word))); }

  Data finish() && {
    bytes_.resize(size_);
    return std::move(bytes_);
  }

private:
  template <typename Unsigned>
  void store(Unsigned value) {
    if (bytes_.size() - size_ < sizeof value) bytes_.resize(std::max(bytes_.size() * 2, size_ + sizeof value));
    std::memcpy(bytes_.data() + size_, &value, sizeof value);
    size_ += sizeof value;
  }

  Data bytes_;
  std::size_t size_ = 0;
};

Error unusableThreshold(float threshold) {
  return Error::invalidArgument(
      fmt::format("data points file: the intensity threshold {} cannot mark gaps (it must be a positive normal "
                  "float whose double fits in single precision)",
                  threshold));
}

Error damaged(std::string_view what) {
  return Error::malformedInput(fmt::format("data points file: {}", what));
}

// The encoder's state: the intensity p pending for grid index g, written once the next index is known.
class Encoder {
public:
  Encoder(std::size_t pointCount, float threshold)
      : writer_(pointCount), threshold_(threshold), twiceThreshold_(threshold + threshold) {}

  void start(std::uint64_t index, double y) {
    writer_.appendIndex(index);
    pendingIndex_ = index;
    pending_ = y;
  }

  Expected<void> add(std::uint64_t index, double y) {
    const auto step = static_cast<std::int64_t>(index - pendingIndex_);
    if (step == 0) {
      if (!std::isnan(y)) pending_ = std::fmax(static_cast<float>(pending_), static_cast<float>(y));
      return {};
    }
    if (std::isnan(pending_)) return unexpected(notANumber());
    if (step <= 1) {
      writer_.appendRecord(static_cast<float>(clamped(pending_)));
    } else {
      const auto emptyIndexes = static_cast<std::uint64_t>(step - 1);
      skipped_ += emptyIndexes;
      if (skipped_ > DataPointsCodec::maximumSkippedGridIndexes) return unexpected(tooManySkipped());
      writer_.appendRecord(flaggedRecord(clamped(pending_)));
      appendGap(emptyIndexes);
    }
    pending_ = y;
    pendingIndex_ = index;
    return {};
  }

  Expected<Data> finish() && {
    if (std::isnan(pending_)) return unexpected(notANumber());
    writer_.appendRecord(static_cast<float>(clamped(pending_)));
    return std::move(writer_).finish();
  }

private:
  double clamped(double y) const {
    return std::fabs(y) > threshold_ ? std::copysign(static_cast<double>(threshold_), y) : y;
  }

  float flaggedRecord(double clampedY) const {
    const double magnitude = std::fabs(clampedY) + static_cast<double>(twiceThreshold_);
    return static_cast<float>(std::signbit(clampedY) ? -magnitude : magnitude);
  }

  void appendGap(std::uint64_t emptyIndexes) {
    while (emptyIndexes > largestFinalGapWord) {
      writer_.appendGapWord(continuedGapWord);
      emptyIndexes -= largestFinalGapWord;
    }
    writer_.appendGapWord(static_cast<std::int16_t>(emptyIndexes));
  }

  static Error notANumber() {
    return Error::invalidArgument("data points file: an intensity to store is not a number");
  }

  static Error tooManySkipped() {
    return Error::limitExceeded(fmt::format("data points file: the points leave more than {} grid indexes empty",
                                            DataPointsCodec::maximumSkippedGridIndexes));
  }

  FileBytesWriter writer_;
  float threshold_;
  float twiceThreshold_;
  std::uint64_t pendingIndex_ = 0;
  double pending_ = 0.0;
  std::uint64_t skipped_ = 0;
};

struct DecodedRecord {
  double y;
  bool flagged;
};

// Inlined by force: whether the compiler inlines it into the walks otherwise depends on what else
// is compiled in the same batch, and a call per record costs the walks about a sixth of their time.
[[gnu::always_inline]] inline DecodedRecord decodeRecord(const std::uint8_t* bytes, float threshold,
                                                         float twiceThreshold) {
  const float f = std::bit_cast<float>(loadLittleEndian<std::uint32_t>(bytes));
  if (!(std::fabs(f) > threshold)) return {f, false};
  const double magnitude = static_cast<double>(std::fabs(f)) - static_cast<double>(twiceThreshold);
  return {std::signbit(f) ? -magnitude : magnitude, true};
}

// The checkpoint a walk may start from instead of the file's first point: one made for these
// bytes under threshold that lies inside them; nullopt for none.
std::optional<DataPointsCheckpoints::Checkpoint> usableStart(std::span<const std::uint8_t> bytes, float threshold,
                                                             const DataPointsCheckpoints* checkpoints,
                                                             std::uint64_t firstWanted) {
  if (checkpoints == nullptr || std::bit_cast<std::uint32_t>(checkpoints->threshold()) !=
                                    std::bit_cast<std::uint32_t>(threshold))
    return std::nullopt;
  std::optional<DataPointsCheckpoints::Checkpoint> start = checkpoints->lastBelow(firstWanted);
  if (start && (start->recordOffset < headerSize || start->recordOffset > bytes.size() - recordSize ||
                start->gridIndex > largestGridIndex))
    return std::nullopt;
  return start;
}

// How a walk through a file's records ended without damage.
enum class WalkEnd {
  atFileEnd,    // every record was walked
  stopped,      // the visit asked to stop
  beyondBytes,  // the bytes given, the start of a larger file, ended before either
};

// Walks the records of a file, calling addPoint(gridIndex, y, recordOffset) for each point in
// order; stops early, without error, when addPoint answers false. Starts at start when given (a
// checkpoint of these bytes under threshold, see usableStart), else at the first point. bytes are
// the first bytes of a file of fileSize bytes (fileSize >= bytes.size()): damage is told as in the
// whole file, and a walk that needs the bytes beyond them ends there.
template <typename AddPoint>
Expected<WalkEnd> decodeRecords(std::span<const std::uint8_t> bytes, std::size_t fileSize, float threshold,
                                AddPoint&& addPoint, std::optional<DataPointsCheckpoints::Checkpoint> start = std::nullopt) {
  if (fileSize == 0) return WalkEnd::atFileEnd;
  if (!isUsableThreshold(threshold)) return unexpected(unusableThreshold(threshold));
  if (fileSize < smallestFileSize)
    return unexpected(damaged(fmt::format("{} bytes are fewer than the index and one record", fileSize)));
  if (fileSize % 2 != 0) return unexpected(damaged(fmt::format("an odd length of {} bytes", fileSize)));
  const std::size_t size = bytes.size();
  const bool wholeFile = size == fileSize;
  if (size < smallestFileSize) return WalkEnd::beyondBytes;
  std::uint64_t index = loadLittleEndian<std::uint64_t>(bytes.data());
  if (index > largestGridIndex) return unexpected(damaged(fmt::format("first grid index {} is out of range", index)));
  std::size_t lastRecordOffset = headerSize;
  if (start) {
    index = start->gridIndex;
    lastRecordOffset = start->recordOffset;
  }

  const float twiceThreshold = threshold + threshold;
  DecodedRecord record = decodeRecord(bytes.data() + lastRecordOffset, threshold, twiceThreshold);
  if (!addPoint(index, record.y, lastRecordOffset)) return WalkEnd::stopped;
  bool inGap = record.flagged;  // from a flagged record until the record after its gap
  for (std::size_t offset = lastRecordOffset + recordSize; offset < size;) {
    if (inGap && record.flagged) {
      if (size - offset < gapWordSize) return WalkEnd::beyondBytes;  // only with an odd prefix
      const auto word = std::bit_cast<std::int16_t>(loadLittleEndian<std::uint16_t>(bytes.data() + offset));
      const std::uint64_t emptyIndexes =
          word < 0 ? static_cast<std::uint64_t>(-static_cast<std::int32_t>(word)) : static_cast<std::uint64_t>(word);
      if (largestGridIndex - index < emptyIndexes)
        return unexpected(damaged(fmt::format("the gap word at offset {} leads beyond the grid", offset)));
      index += emptyIndexes;
      record.flagged = word < 0;
      offset += gapWordSize;
      continue;
    }
    if (size - offset < recordSize) {
      if (!wholeFile) return WalkEnd::beyondBytes;
      return unexpected(damaged(fmt::format("{} bytes end within the record at offset {}", size, offset)));
    }
    if (index == largestGridIndex)
      return unexpected(damaged(fmt::format("the record at offset {} lies beyond the grid", offset)));
    ++index;
    record = decodeRecord(bytes.data() + offset, threshold, twiceThreshold);
    if (!addPoint(index, record.y, offset)) return WalkEnd::stopped;
    inGap = record.flagged;
    lastRecordOffset = offset;
    offset += recordSize;
  }
  if (!wholeFile) return WalkEnd::beyondBytes;
  if (inGap)
    return unexpected(damaged(fmt::format("the file ends in the gap after the record at offset {}", lastRecordOffset)));
  return WalkEnd::atFileEnd;
}

// The last record whose grid index lies below firstWanted, found from the record at from (one a
// walk from the file's start reaches) by following only the flags and gap words: nothing is
// decoded, and records below the threshold are looked at several at a time. Stops at the record
// it has reached wherever that walk would see damage or the bytes end, so that a walk from the
// answer ends as one from the start would. from itself when its index is not below firstWanted.
DataPointsCheckpoints::Checkpoint lastRecordBelow(std::span<const std::uint8_t> bytes, float threshold,
                                                  DataPointsCheckpoints::Checkpoint from, std::uint64_t firstWanted) {
  // A record is flagged when its magnitude's bits lie above the threshold's, up to infinity's (a
  // NaN is not flagged): one unsigned comparison after a shift.
  const std::uint32_t thresholdBits = std::bit_cast<std::uint32_t>(threshold);
  constexpr std::uint32_t infinityBits = 0x7f800000;
  const auto flagged = [&](std::uint32_t bits) {
    return (bits & 0x7fffffffU) - (thresholdBits + 1) < infinityBits - thresholdBits;
  };
  constexpr std::size_t run = 8;  // records looked at together
  const std::uint8_t* const data = bytes.data();
  const std::size_t size = bytes.size();
  std::uint64_t index = from.gridIndex;
  std::size_t offset = from.recordOffset;
  while (index < firstWanted) {
    // Moved on past the unflagged records of a run, up to its first flagged one, while the record
    // after the run lies in the bytes and below firstWanted.
    while (size - offset >= (run + 1) * recordSize && firstWanted - index > run) {
      unsigned mask = 0;
      for (std::size_t k = 0; k < run; ++k)
        mask |= static_cast<unsigned>(flagged(loadLittleEndian<std::uint32_t>(data + offset + k * recordSize))) << k;
      const std::size_t unflagged = mask == 0 ? run : static_cast<std::size_t>(std::countr_zero(mask));
      index += unflagged;
      offset += unflagged * recordSize;
      if (mask != 0) break;
    }
    std::size_t next = offset + recordSize;
    std::uint64_t nextIndex = index;
    if (flagged(loadLittleEndian<std::uint32_t>(data + offset))) {
      for (;;) {
        if (size - next < gapWordSize) return {index, offset};
        const auto word = std::bit_cast<std::int16_t>(loadLittleEndian<std::uint16_t>(data + next));
        const std::uint64_t emptyIndexes =
            word < 0 ? static_cast<std::uint64_t>(-static_cast<std::int32_t>(word)) : static_cast<std::uint64_t>(word);
        if (largestGridIndex - nextIndex < emptyIndexes) return {index, offset};
        nextIndex += emptyIndexes;
        next += gapWordSize;
        if (word >= 0) break;
      }
    }
    if (size - next < recordSize || nextIndex == largestGridIndex) return {index, offset};
    if (++nextIndex >= firstWanted) return {index, offset};
    index = nextIndex;
    offset = next;
  }
  return {index, offset};
}

template <typename AddPoint>
Expected<WalkEnd> decodeRecords(std::span<const std::uint8_t> bytes, float threshold, AddPoint&& addPoint,
                                std::optional<DataPointsCheckpoints::Checkpoint> start = std::nullopt) {
  return decodeRecords(bytes, bytes.size(), threshold, std::forward<AddPoint>(addPoint), start);
}

std::size_t largestPointCount(std::size_t fileSize) {
  return fileSize < smallestFileSize ? 0 : (fileSize - headerSize) / recordSize;
}

// Turns points whose x holds the bits of their grid index into points at the grid's x, through
// the shared table of the axis when the span allows one.
// Keeps the indexes in gridIndexes when given.
void setGridXOfIndexes(std::vector<XYPoint>& points, const SpectrumModel& model,
                       std::vector<std::uint64_t>* gridIndexes) {
  auto indexOf = [](const XYPoint& point) { return std::bit_cast<std::uint64_t>(point.x); };
  if (gridIndexes != nullptr) {
    gridIndexes->resize(points.size());
    std::transform(points.begin(), points.end(), gridIndexes->begin(), indexOf);
  }
  if (points.empty()) return;
  const std::shared_ptr<const GridXTable> table = GridXTable::tableCovering(
      model.xForIndexFunction(), model.axisCoefficients(), indexOf(points.front()), indexOf(points.back()));
  for (XYPoint& point : points)
    point.x = table != nullptr ? table->x(indexOf(point)) : model.xForIndex(static_cast<std::int64_t>(indexOf(point)));
}

// The grid indexes whose x lies in [lo, hi] as (first, last); first > last when none does. Found
// from the axis' own index of lo and hi, then stepped to the exact bound on the grid's x.
struct GridIndexBounds {
  std::uint64_t first;
  std::uint64_t last;
};

std::optional<std::uint64_t> firstIndexAtOrAbove(const SpectrumModel& model, double x) {
  constexpr int steps = 64;  // the axis' index of x lies within a step or two of the bound
  auto xAt = [&](std::uint64_t index) { return model.xForIndex(static_cast<std::int64_t>(index)); };
  std::uint64_t index = std::min(model.indexForX(x), largestGridIndex);
  for (int i = 0; index > 0 && xAt(index - 1) >= x; ++i, --index)
    if (i == steps) return std::nullopt;
  for (int i = 0; xAt(index) < x; ++i, ++index)
    if (i == steps || index == largestGridIndex) return std::nullopt;
  return index;
}

std::optional<GridIndexBounds> gridIndexBounds(const SpectrumModel& model, double lo, double hi) {
  const std::optional<std::uint64_t> first = firstIndexAtOrAbove(model, lo);
  const std::optional<std::uint64_t> aboveHi = firstIndexAtOrAbove(model, std::nextafter(hi, HUGE_VAL));
  if (!first || !aboveHi) return std::nullopt;
  if (*aboveHi == 0) return GridIndexBounds{1, 0};
  return GridIndexBounds{*first, *aboveHi - 1};
}

}  // namespace

Expected<Data> DataPointsCodec::encode(std::span<const XYPoint> points, float threshold, const SpectrumModel& model,
                                       Placement placement) {
  if (points.empty()) return Data{};
  if (!isUsableThreshold(threshold)) return unexpected(unusableThreshold(threshold));
  Encoder encoder(points.size(), threshold);
  if (placement == Placement::keepCentroidsApart) {
    const std::vector<std::uint64_t> indexes = CentroidGridPlacement::indexesOf(points, model);
    encoder.start(indexes.front(), points.front().y);
    for (std::size_t k = 1; k < points.size(); ++k)
      if (Expected<void> added = encoder.add(indexes[k], points[k].y); !added) return unexpected(added.error());
    return std::move(encoder).finish();
  }
  XAxisIndexSequence indexes(model);
  encoder.start(indexes.indexForX(points.front().x), points.front().y);
  for (const XYPoint& point : points.subspan(1)) {
    if (Expected<void> added = encoder.add(indexes.indexForX(point.x), point.y); !added) return unexpected(added.error());
  }
  return std::move(encoder).finish();
}

Expected<std::vector<XYPoint>> DataPointsCodec::decode(std::span<const std::uint8_t> bytes, float threshold,
                                                       const SpectrumModel& model,
                                                       std::vector<std::uint64_t>* gridIndexes) {
  // Each point's x holds the bits of its grid index until the file's span of indexes has picked
  // the shared table of x values.
  std::vector<XYPoint> points;
  points.reserve(largestPointCount(bytes.size()));
  Expected<WalkEnd> decoded = decodeRecords(bytes, threshold, [&](std::uint64_t index, double y, std::size_t) {
    points.push_back({std::bit_cast<double>(index), y});
    return true;
  });
  if (!decoded) return unexpected(decoded.error());
  setGridXOfIndexes(points, model, gridIndexes);
  return points;
}

namespace {

// decodeAround of the first bytes of a file of fileSize bytes; nullopt when the walk needs more.
Expected<std::optional<std::vector<XYPoint>>> decodeAroundFromStart(
    std::span<const std::uint8_t> bytes, std::size_t fileSize, float threshold, const SpectrumModel& model, double lo,
    double hi, std::vector<std::uint64_t>* gridIndexes, const DataPointsCheckpoints* checkpoints,
    std::optional<DataPointsCheckpoints::Checkpoint>* resume = nullptr) {
  const std::optional<GridIndexBounds> bounds =
      std::isfinite(lo) && std::isfinite(hi) && lo <= hi ? gridIndexBounds(model, lo, hi) : std::nullopt;
  if (!bounds) {
    if (bytes.size() < fileSize) return std::nullopt;
    return DataPointsCodec::decode(bytes, threshold, model, gridIndexes);
  }
  // The window's grid indexes and the three points around them, at most: room made once.
  std::vector<XYPoint> points;
  if (bounds->first <= bounds->last)
    points.reserve(std::min<std::uint64_t>(largestPointCount(bytes.size()), bounds->last - bounds->first + 4));
  std::optional<XYPoint> below;
  int aboveCount = 0;
  // The records below the window are only stepped over: the walk starts at the last of them.
  std::optional<DataPointsCheckpoints::Checkpoint> start = usableStart(bytes, threshold, checkpoints, bounds->first);
  const bool walkable = bytes.size() >= smallestFileSize && fileSize >= smallestFileSize && fileSize % 2 == 0 &&
                        isUsableThreshold(threshold);
  if (walkable && resume != nullptr && *resume && (*resume)->recordOffset >= headerSize &&
      (*resume)->recordOffset <= bytes.size() - recordSize && (*resume)->gridIndex < bounds->first)
    start = *resume;
  if (!start && walkable) {
    const std::uint64_t firstIndex = loadLittleEndian<std::uint64_t>(bytes.data());
    if (firstIndex <= largestGridIndex) start = DataPointsCheckpoints::Checkpoint{firstIndex, headerSize};
  }
  if (start) start = lastRecordBelow(bytes, threshold, *start, bounds->first);
  Expected<WalkEnd> decoded = decodeRecords(
      bytes, fileSize, threshold,
      [&](std::uint64_t index, double y, std::size_t) {
        const XYPoint point{std::bit_cast<double>(index), y};
        if (index < bounds->first) {
          below = point;
          return true;
        }
        if (below) points.push_back(*std::exchange(below, std::nullopt));
        points.push_back(point);
        return index <= bounds->last || ++aboveCount < 2;
      },
      start);
  if (!decoded) return unexpected(decoded.error());
  if (resume != nullptr && start) *resume = start;
  if (*decoded == WalkEnd::beyondBytes) return std::nullopt;
  if (below) points.push_back(*below);
  setGridXOfIndexes(points, model, gridIndexes);
  return points;
}

}  // namespace

Expected<std::vector<XYPoint>> DataPointsCodec::decodeAround(std::span<const std::uint8_t> bytes, float threshold,
                                                             const SpectrumModel& model, double lo, double hi,
                                                             std::vector<std::uint64_t>* gridIndexes,
                                                             const DataPointsCheckpoints* checkpoints) {
  Expected<std::optional<std::vector<XYPoint>>> points =
      decodeAroundFromStart(bytes, bytes.size(), threshold, model, lo, hi, gridIndexes, checkpoints);
  if (!points) return unexpected(points.error());
  return std::move(**points);  // the whole file is given: the walk never needs more
}

Expected<std::optional<std::vector<XYPoint>>> DataPointsCodec::decodeAroundInStart(
    std::span<const std::uint8_t> firstBytes, std::size_t fileSize, float threshold, const SpectrumModel& model,
    double lo, double hi, std::vector<std::uint64_t>* gridIndexes,
    std::optional<DataPointsCheckpoints::Checkpoint>* resume) {
  if (firstBytes.size() > fileSize)
    return unexpected(Error::invalidArgument("data points file: more first bytes than the file holds"));
  return decodeAroundFromStart(firstBytes, fileSize, threshold, model, lo, hi, gridIndexes, nullptr, resume);
}

DataPointsCheckpoints DataPointsCodec::checkpoints(std::span<const std::uint8_t> bytes, float threshold) {
  std::vector<DataPointsCheckpoints::Checkpoint> checkpoints;
  checkpoints.reserve(largestPointCount(bytes.size()) / DataPointsCheckpoints::spacing);
  std::size_t point = 0;
  // Damage ends the walk: the checkpoints before it stand, as a walk from the start passes them.
  ignoreResult(decodeRecords(bytes, threshold, [&](std::uint64_t index, double, std::size_t recordOffset) {
    if (point++ % DataPointsCheckpoints::spacing == 0 && point > 1) checkpoints.push_back({index, recordOffset});
    return true;
  }), "damage ends the walk: the checkpoints before it stand");
  return DataPointsCheckpoints(threshold, std::move(checkpoints));
}

Expected<std::vector<IndexedDataPoint>> DataPointsCodec::decodeIndexed(std::span<const std::uint8_t> bytes,
                                                                       float threshold) {
  std::vector<IndexedDataPoint> points;
  if (Expected<void> decoded = decodeIndexedInto(bytes, threshold, points); !decoded) return unexpected(decoded.error());
  return points;
}

std::vector<XYPoint> DataPointsCodec::pointsOfIndexed(std::span<const IndexedDataPoint> indexed,
                                                     const SpectrumModel& model) {
  std::vector<XYPoint> points;
  points.reserve(indexed.size());
  for (const IndexedDataPoint& point : indexed) points.push_back({std::bit_cast<double>(point.gridIndex), point.y});
  setGridXOfIndexes(points, model, nullptr);
  return points;
}

Expected<void> DataPointsCodec::decodeIndexedInto(std::span<const std::uint8_t> bytes, float threshold,
                                                  std::vector<IndexedDataPoint>& points) {
  // Room for the most points the bytes can hold, written in place: no check of capacity per point.
  points.resize(largestPointCount(bytes.size()));
  IndexedDataPoint* next = points.data();
  Expected<WalkEnd> decoded = decodeRecords(bytes, threshold, [&](std::uint64_t index, double y, std::size_t) {
    *next++ = {index, y};
    return true;
  });
  if (!decoded) {
    points.clear();
    return unexpected(decoded.error());
  }
  points.resize(static_cast<std::size_t>(next - points.data()));
  return {};
}

}  // namespace tessivane
