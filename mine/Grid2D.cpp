/*
 * Stores a rectangle of cells in one flat list and converts between coordinates and list index.
 * Initialize fills the list once; lookups then return pointers into it, which is what lets IndexOf
 * recognise a cell by its address. Neighbour lookups try this grid first and then wrap into an
 * adjoining one.
 */
#include "mine/Grid2D.h"

#include <algorithm>
#include <stdexcept>

namespace GridData {

void Grid2D::Initialize(int colNum, int rowNum) {
  if (_isInitialized) throw std::logic_error("Grid2D::Initialize: a grid is initialised once");
  _isInitialized = true;
  // The column count must be set before the loop below, since GetGridCoords divides by it.
  _colNum = std::max(colNum, 0);
  _rowNum = std::max(rowNum, 0);
  _cellNum = _colNum * _rowNum;
  // Reserved up front: cells are handed out by reference, so the list must never move.
  _gridCells.reserve(static_cast<size_t>(_cellNum));
  for (int i = 0; i < _cellNum; ++i) {
    const glm::ivec2 coords = GetGridCoords(i);
    AddGridCell(coords.x, coords.y);
  }
  _minColIndex = 0;
  _minRowIndex = 0;
  _maxColIndex = _colNum - 1;
  _maxRowIndex = _rowNum - 1;
}

glm::ivec2 Grid2D::GetGridCoords(int index) const {
  if (_colNum <= 0) return {0, 0};
  // With 3 columns, index 7 is column 1 of row 2.
  return {index % _colNum, index / _colNum};
}

GridCell2D& Grid2D::AddGridCell(int x, int y) {
  return _gridCells.emplace_back(x, y);
}

const GridCell2D* Grid2D::GetGridCell(int x, int y) const {
  // Both axes need their own test: with 3 columns, (3, 0) would otherwise compute index 3, which
  // is cell (0, 1).
  if (x < 0 || y < 0 || x >= _colNum || y >= _rowNum) return nullptr;
  return &_gridCells[static_cast<size_t>(x + y * _colNum)];
}

bool Grid2D::Contains(const GridCell2D& cell) const {
  return IndexOf(cell) >= 0;
}

int Grid2D::IndexOf(const GridCell2D& cell) const {
  if (_gridCells.empty()) return -1;
  // Identity, not value: a cell of a neighbouring container has the same coordinates.
  const GridCell2D* first = _gridCells.data();
  const GridCell2D* p = &cell;
  // std::less gives a total order even for pointers into different arrays, where the built-in
  // comparison promises none.
  if (std::less<const GridCell2D*>{}(p, first) ||
      !std::less<const GridCell2D*>{}(p, first + _gridCells.size())) {
    return -1;
  }
  return static_cast<int>(p - first);
}

bool Grid2D::HasNeighborGridCell(const GridCell2D& cell) const {
  const GridCell2D* last = nullptr;
  // Stopping at the first hit matters: without it a later null would overwrite the cell found.
  IterateNeighborGridCells(
      cell, [&last](const GridCell2D* c) { last = c; }, true);
  return last != nullptr;
}

int Grid2D::WrapCol(int x) const {
  if (_colNum <= 0) return 0;
  const int r = x % _colNum;
  // The remainder keeps the sign of x: with 4 columns, -1 gives -1 and is lifted to 3.
  return r < 0 ? r + _colNum : r;
}

int Grid2D::WrapRow(int y) const {
  if (_rowNum <= 0) return 0;
  const int r = y % _rowNum;
  return r < 0 ? r + _rowNum : r;
}

Grid2D::NeighborCells Grid2D::GetNeighborGridCells(const GridCell2D& cell, const NeighborGrids& grids) const {
  NeighborCells result;
  result.Top = GetGridCell(cell.X, cell.Y + 1);
  result.Right = GetGridCell(cell.X + 1, cell.Y);
  result.Bottom = GetGridCell(cell.X, cell.Y - 1);
  result.Left = GetGridCell(cell.X - 1, cell.Y);
  // The neighbouring grid answers null itself should it ever be smaller than this one.
  if (!result.Top && grids.Top) result.Top = grids.Top->GetGridCell(cell.X, WrapRow(cell.Y + 1));
  // In a grid of 4 columns, the right neighbour of X = 3 is column 0 of the right grid, in the
  // same row.
  if (!result.Right && grids.Right) result.Right = grids.Right->GetGridCell(WrapCol(cell.X + 1), cell.Y);
  if (!result.Bottom && grids.Bottom) result.Bottom = grids.Bottom->GetGridCell(cell.X, WrapRow(cell.Y - 1));
  if (!result.Left && grids.Left) result.Left = grids.Left->GetGridCell(WrapCol(cell.X - 1), cell.Y);
  return result;
}

}  // namespace GridData
