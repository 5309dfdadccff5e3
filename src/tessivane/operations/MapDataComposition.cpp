// MapDataComposition - a map composed from pieces, smoothed over the coarse ones.
#include "tessivane/operations/MapDataComposition.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "tessivane/operations/MapDataBlock.h"
#include "tessivane/operations/MapDataSmoothing.h"

namespace tessivane {
namespace {

// Samples a grid of cells from several map pieces, then smooths the areas where a piece is coarser
// than the grid. Each cell takes the nearest value of the first piece that holds its position, so
// the order of the pieces is their priority where they overlap. Cells that no piece covers keep
// the value from emptyMapBlock(). Values are read without a bounds check, so pieces must meet
// hasCompleteMapData() before they are composed.
constexpr double coarsePieceRatio = 1.2;

double pieceColumns(const MapDataPiece& piece) { return static_cast<double>(std::max<std::uint64_t>(piece.mapSize.width, 1)); }
double pieceRows(const MapDataPiece& piece) { return static_cast<double>(std::max<std::uint64_t>(piece.mapSize.height, 1)); }

// The upper edges are excluded, so a position on the border of two adjoining pieces belongs to
// just one of them.
bool holds(const MapRect& rect, double x, double y) {
  return x >= rect.x && x < rect.x + rect.width && y >= rect.y && y < rect.y + rect.height;
}

// The nearest cell index to a position counted in cells, clamped to 0 ... count - 1.
std::size_t nearestCell(double cells, std::uint64_t count) {
  const double rounded = std::round(cells);
  // Written as a negation so that NaN also ends up at 0 and never reaches the cast. With 4 cells,
  // -0.3 gives 0, 1.6 gives 2 and 3.7 rounds to 4 and is clamped to 3.
  if (!(rounded > 0.0)) return 0;
  if (rounded >= static_cast<double>(count)) return static_cast<std::size_t>(count - 1);
  return static_cast<std::size_t>(rounded);
}

float pieceValueAt(const MapDataPiece& piece, double x, double y) {
  const MapRect& rect = piece.xyRange;
  const std::uint64_t columns = std::max<std::uint64_t>(piece.mapSize.width, 1);
  const std::uint64_t rows = std::max<std::uint64_t>(piece.mapSize.height, 1);
  // For a piece 10 wide with 5 columns a cell is 2 wide, so a position 3.2 from its left edge is
  // 1.6 cells in and takes column 2.
  const std::size_t column = nearestCell((x - rect.x) / (rect.width / pieceColumns(piece)), columns);
  const std::size_t row = nearestCell((y - rect.y) / (rect.height / pieceRows(piece)), rows);
  return (*piece.mapData)[row * mapRowStride(piece.mapSize.width) + column];
}

}  // namespace

bool hasCompleteMapData(const MapDataPiece& piece) {
  if (!piece.mapData || piece.mapSize.width == 0 || piece.mapSize.height == 0) return false;
  // Dividing avoids the overflow that width times height could have, and it guards the product
  // below. The zero test above must come first.
  if (piece.mapSize.width > maximumMapCells / piece.mapSize.height) return false;
  return piece.mapData->size() == mapRowStride(piece.mapSize.width) * piece.mapSize.height;
}

std::vector<float> composeMapData(std::span<const MapDataPiece> pieces, const MapRect& range, MapSize size) {
  std::vector<float> block = emptyMapBlock(size);
  const double cellWidth = range.width / static_cast<double>(size.width);
  const double cellHeight = range.height / static_cast<double>(size.height);
  const std::size_t stride = mapRowStride(size.width);
  std::vector<const MapDataPiece*> rowPieces;
  for (std::size_t row = 0; row < size.height; ++row) {
    // A cell is sampled at its lower edge, not its centre: a range from 0 to 10 in 5 rows is
    // sampled at 0, 2, 4, 6 and 8.
    const double y = range.y + static_cast<double>(row) * cellHeight;
    rowPieces.clear();
    for (const MapDataPiece& piece : pieces)
      if (y >= piece.xyRange.y && y < piece.xyRange.y + piece.xyRange.height) rowPieces.push_back(&piece);
    if (rowPieces.empty()) continue;
    for (std::size_t column = 0; column < size.width; ++column) {
      const double x = range.x + static_cast<double>(column) * cellWidth;
      for (const MapDataPiece* piece : rowPieces) {
        if (!holds(piece->xyRange, x, y)) continue;
        block[row * stride + column] = pieceValueAt(*piece, x, y);
        break;
      }
    }
  }
  // Runs only once the grid is filled, and each pass works on the result of the one before.
  for (const MapDataPiece& piece : pieces) {
    // Piece cell size over grid cell size: piece cells 2 wide on a grid of 1 give 2.0 and are
    // smoothed in x, while 1.1 is left alone. Each axis is judged by itself.
    const double ratioX = piece.xyRange.width / pieceColumns(piece) / cellWidth;
    const double ratioY = piece.xyRange.height / pieceRows(piece) / cellHeight;
    if (ratioX > coarsePieceRatio || ratioY > coarsePieceRatio)
      block = smoothMapData(std::move(block), size, range, ratioX > coarsePieceRatio, ratioY > coarsePieceRatio,
                            piece.xyRange);
  }
  return block;
}

}  // namespace tessivane
