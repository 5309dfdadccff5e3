// MapDataComposition - a map composed from pieces, smoothed over the coarse ones.
#include "operations/MapDataComposition.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <vector>

#include "operations/MapDataBlock.h"
#include "operations/MapDataSmoothing.h"

namespace tessivane {
namespace {

constexpr double coarsePieceRatio = 1.2;

double pieceColumns(const MapDataPiece& piece) { return static_cast<double>(std::max<std::uint64_t>(piece.mapSize.width, 1)); }
double pieceRows(const MapDataPiece& piece) { return static_cast<double>(std::max<std::uint64_t>(piece.mapSize.height, 1)); }

// The nearest cell index to a position counted in cells, clamped to 0 ... count - 1.
std::size_t nearestCell(double cells, std::uint64_t count) {
  const double rounded = std::round(cells);
  if (!(rounded > 0.0)) return 0;
  if (rounded >= static_cast<double>(count)) return static_cast<std::size_t>(count - 1);
  return static_cast<std::size_t>(rounded);
}

// The cell of a piece nearest to a position, in one axis: start and length of the piece's range,
// its cells in that axis.
std::size_t nearestPieceCell(double position, double start, double length, std::uint64_t cells) {
  return nearestCell((position - start) / (length / static_cast<double>(std::max<std::uint64_t>(cells, 1))),
                     std::max<std::uint64_t>(cells, 1));
}

constexpr std::size_t outsidePiece = static_cast<std::size_t>(-1);

// For every column of the map, the column of piece nearest to it, or outsidePiece where the
// column's x lies outside the piece's range: worked out once per piece, not once per cell.
std::vector<std::size_t> pieceColumnsOfMap(const MapDataPiece& piece, const MapRect& range, MapSize size,
                                           double cellWidth) {
  const MapRect& rect = piece.xyRange;
  std::vector<std::size_t> columns(size.width, outsidePiece);
  for (std::size_t column = 0; column < size.width; ++column) {
    const double x = range.x + static_cast<double>(column) * cellWidth;
    if (x >= rect.x && x < rect.x + rect.width)
      columns[column] = nearestPieceCell(x, rect.x, rect.width, piece.mapSize.width);
  }
  return columns;
}

// The cells of a row of a piece: in place for cells in memory; read into scratch for cells in the
// stored form, one row at a time, so that a stored map is not copied whole first.
const float* pieceRow(const MapDataPiece& piece, std::size_t row, std::vector<float>& scratch) {
  const std::size_t stride = mapRowStride(piece.mapSize.width);
  if (piece.mapData) return piece.mapData->data() + row * stride;
  const auto bytes = std::span(*piece.storedMapData).subspan(row * stride * sizeof(float), stride * sizeof(float));
  if constexpr (std::endian::native == std::endian::little) {
    scratch.resize(stride);
    std::memcpy(scratch.data(), bytes.data(), bytes.size());
  } else {
    scratch = cellsOfStoredBytes(bytes);
  }
  return scratch.data();
}

}  // namespace

bool hasCompleteMapData(const MapDataPiece& piece) {
  if ((!piece.mapData && !piece.storedMapData) || piece.mapSize.width == 0 || piece.mapSize.height == 0) return false;
  if (piece.mapSize.width > maximumMapCells / piece.mapSize.height) return false;
  const std::size_t cells = mapRowStride(piece.mapSize.width) * piece.mapSize.height;
  return piece.mapData ? piece.mapData->size() == cells : piece.storedMapData->size() == cells * sizeof(float);
}

std::vector<float> composeMapData(std::span<const MapDataPiece> pieces, const MapRect& range, MapSize size) {
  std::vector<float> block = emptyMapBlock(size);
  const double cellWidth = range.width / static_cast<double>(size.width);
  const double cellHeight = range.height / static_cast<double>(size.height);
  const std::size_t stride = mapRowStride(size.width);
  std::vector<std::vector<std::size_t>> columnsOfPieces;
  columnsOfPieces.reserve(pieces.size());
  for (const MapDataPiece& piece : pieces) columnsOfPieces.push_back(pieceColumnsOfMap(piece, range, size, cellWidth));
  // The pieces holding a row, each with the row of its own cells nearest to it; a cell takes the
  // first of them that holds its column.
  struct RowPiece {
    const float* cells;
    const std::vector<std::size_t>* columns;
  };
  std::vector<RowPiece> rowPieces;
  std::vector<std::vector<float>> storedRows(pieces.size());
  for (std::size_t row = 0; row < size.height; ++row) {
    const double y = range.y + static_cast<double>(row) * cellHeight;
    rowPieces.clear();
    for (std::size_t i = 0; i < pieces.size(); ++i) {
      const MapDataPiece& piece = pieces[i];
      if (!(y >= piece.xyRange.y && y < piece.xyRange.y + piece.xyRange.height)) continue;
      const std::size_t nearestRow = nearestPieceCell(y, piece.xyRange.y, piece.xyRange.height, piece.mapSize.height);
      rowPieces.push_back({pieceRow(piece, nearestRow, storedRows[i]), &columnsOfPieces[i]});
    }
    if (rowPieces.empty()) continue;
    for (std::size_t column = 0; column < size.width; ++column) {
      for (const RowPiece& piece : rowPieces) {
        const std::size_t pieceColumn = (*piece.columns)[column];
        if (pieceColumn == outsidePiece) continue;
        block[row * stride + column] = piece.cells[pieceColumn];
        break;
      }
    }
  }
  for (const MapDataPiece& piece : pieces) {
    const double ratioX = piece.xyRange.width / pieceColumns(piece) / cellWidth;
    const double ratioY = piece.xyRange.height / pieceRows(piece) / cellHeight;
    if (ratioX > coarsePieceRatio || ratioY > coarsePieceRatio)
      block = smoothMapData(std::move(block), size, range, ratioX > coarsePieceRatio, ratioY > coarsePieceRatio,
                            piece.xyRange);
  }
  return block;
}

}  // namespace tessivane
