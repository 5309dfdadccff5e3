// DataPointsCodec - the bytes of a spectrum's data points file and back.
//
// The file stores the points on the grid of the spectrum's model: the grid index of the first
// point, then one intensity record per occupied grid index. All values are little-endian.
//
//   offset  size  content
//   0       8     grid index of the first point, unsigned 64-bit integer
//   8       4     intensity record of the first point
//   12      ...   further intensity records, each flagged record followed by its gap words
//
// With S the threshold (single precision) and T = S + S in single precision:
// - An intensity record is a 32-bit float f. Unflagged, |f| <= S: the intensity is f and the next
//   record belongs to the next grid index. Flagged, |f| > S: the intensity is
//   sign(f) * (|f| - T) (sign from f's sign bit, computed in double) and gap words follow.
// - Gap words are signed 16-bit integers. A negative word w adds -w to the grid index and another
//   word follows; a non-negative word w adds w and ends the gap. After the gap the next record
//   belongs to the grid index + 1. The encoder writes 0x8001 (-32767) while 32768 or more empty
//   indexes remain, then the rest (1 to 32767): k = 32767 -> 7FFF; 32768 -> 8001 0001;
//   65535 -> 8001 8001 0001.
// - The last record is never flagged. A file holds at least the index and one record; every
//   point lies on its own grid index, in ascending order.
// Example, S = 5, points on indexes 10 and 12 with intensities 5 and 2:
//   0A 00 00 00 00 00 00 00 | 00 00 70 41 (15 = 5 + T, flagged) | 01 00 | 00 00 00 40 (2)
//
// Decoding treats the bytes as outside input: a damaged file is an error naming the offset,
// never a read past the end. Stateless; callable from any thread.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "numerics/XYPoint.h"
#include "platform/core/Error.h"
#include "platform/core/Value.h"
#include "stored/datafiles/DataPointsCheckpoints.h"
#include "stored/datafiles/IndexedDataPoint.h"

namespace tessivane {

class SpectrumModel;

class DataPointsCodec {
public:
  // The largest number of empty grid indexes an encoded file may skip in all, so that a point at
  // an absurd x cannot make the gap words fill the memory (no real grid comes near it).
  static constexpr std::uint64_t maximumSkippedGridIndexes = std::uint64_t{1} << 32;

  // How points that fall on one grid index are stored: once, with the larger intensity (the points
  // of a profile), or kept apart where CentroidGridPlacement finds them indexes of their own
  // (centroids, each a peak).
  enum class Placement { shareGridIndex, keepCentroidsApart };

  // The file bytes of points sorted by ascending x with equal x merged, on the grid of model.
  // Points that share a grid index are stored once with the larger intensity (in single
  // precision); intensities beyond +-threshold are stored as +-threshold. No points: empty data.
  // Errors: an unusable threshold (isUsableThreshold), or gaps beyond maximumSkippedGridIndexes.
  [[nodiscard]] static Expected<Data> encode(std::span<const XYPoint> points, float threshold,
                                             const SpectrumModel& model,
                                             Placement placement = Placement::shareGridIndex);

  // The points of a file, x being the grid x of each point's index. Empty bytes: no points.
  // gridIndexes, when given, receives the grid index of each point.
  [[nodiscard]] static Expected<std::vector<XYPoint>> decode(std::span<const std::uint8_t> bytes, float threshold,
                                                             const SpectrumModel& model,
                                                             std::vector<std::uint64_t>* gridIndexes = nullptr);

  // The points of a file around [lo, hi], as decode gives them: those whose x lies in it, the
  // last point below lo and the first two above hi (all a bisection over the whole file looks at),
  // in order. Decoding stops after them, so later damage goes unseen. Empty bytes: no points.
  // With checkpoints made of these bytes under threshold, the walk starts at the last one below
  // the range instead of the file's start, with the same outcome.
  [[nodiscard]] static Expected<std::vector<XYPoint>> decodeAround(std::span<const std::uint8_t> bytes, float threshold,
                                                                   const SpectrumModel& model, double lo, double hi,
                                                                   std::vector<std::uint64_t>* gridIndexes = nullptr,
                                                                   const DataPointsCheckpoints* checkpoints = nullptr);

  // decodeAround of a file of fileSize bytes from its first bytes alone: the same points and the
  // same errors, or nullopt when the walk needs bytes beyond the first ones given (read more and
  // call again). For readers of one window that need not read a whole file.
  // resume, when given, carries from call to call for one file: a call leaves in it where a later
  // call, given more first bytes or a window that starts no lower, goes on from (start empty; a
  // call whose window starts lower walks from the file's start).
  [[nodiscard]] static Expected<std::optional<std::vector<XYPoint>>> decodeAroundInStart(
      std::span<const std::uint8_t> firstBytes, std::size_t fileSize, float threshold, const SpectrumModel& model,
      double lo, double hi, std::vector<std::uint64_t>* gridIndexes = nullptr,
      std::optional<DataPointsCheckpoints::Checkpoint>* resume = nullptr);

  // The checkpoints of a file under threshold: those of the points a walk from the start decodes
  // before any damage; none for empty bytes or an unusable threshold.
  [[nodiscard]] static DataPointsCheckpoints checkpoints(std::span<const std::uint8_t> bytes, float threshold);

  // The (grid index, intensity) pairs of a file; needs no model. Empty bytes: no points.
  [[nodiscard]] static Expected<std::vector<IndexedDataPoint>> decodeIndexed(std::span<const std::uint8_t> bytes,
                                                                             float threshold);
  // The points of pairs decodeIndexed gave, as decode gives them: x is the grid x of each index.
  [[nodiscard]] static std::vector<XYPoint> pointsOfIndexed(std::span<const IndexedDataPoint> indexed,
                                                            const SpectrumModel& model);
  // The same pairs into points, whose room is reused from file to file (left empty on an error):
  // for readers that work on grid indexes and never need a point's x.
  [[nodiscard]] static Expected<void> decodeIndexedInto(std::span<const std::uint8_t> bytes, float threshold,
                                                        std::vector<IndexedDataPoint>& points);
};

}  // namespace tessivane
