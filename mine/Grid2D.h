#pragma once

#include <glm/vec2.hpp>
#include <span>
#include <vector>

#include "mine/GridCell2D.h"

namespace GridData {

// A rectangle of cells, columns × rows, with index i holding the cell (i mod columns, i div
// columns): X runs fastest and row 0 comes first.
//
// The grid owns its cells; references to them stay valid for the grid's life (Initialize runs once
// and the list never grows afterwards). Cells are compared by identity where the grid is asked
// whether a cell is its own (Contains, IndexOf).
class Grid2D final : public GridBase {
 public:
  // The grids of the four containers around this one; each may be absent. All of them have the
  // size of this grid.
  struct NeighborGrids {
    const Grid2D* Top = nullptr;
    const Grid2D* Right = nullptr;
    const Grid2D* Bottom = nullptr;
    const Grid2D* Left = nullptr;
  };
  // The four edge neighbours of a cell; each may be absent.
  struct NeighborCells {
    const GridCell2D* Top = nullptr;
    const GridCell2D* Right = nullptr;
    const GridCell2D* Bottom = nullptr;
    const GridCell2D* Left = nullptr;
    int Count() const {
      return (Top != nullptr) + (Right != nullptr) + (Bottom != nullptr) + (Left != nullptr);
    }
  };

  Grid2D() = default;
  Grid2D(const Grid2D&) = delete;
  Grid2D& operator=(const Grid2D&) = delete;

  // Makes the cells. Once per grid: a second call throws std::logic_error, since cells handed out
  // by reference would be invalidated. Sizes below 0 count as 0.
  void Initialize(int colNum, int rowNum);

  int ColNum() const { return _colNum; }
  int RowNum() const { return _rowNum; }
  int GridCellCount() const { return static_cast<int>(_gridCells.size()); }
  std::span<const GridCell2D> GridCells() const { return _gridCells; }

  // (index mod columns, index div columns).
  glm::ivec2 GetGridCoords(int index) const;
  // Null outside the grid.
  const GridCell2D* GetGridCell(int x, int y) const;
  // The cell at a list index (0 .. GridCellCount() - 1; not checked).
  const GridCell2D& GetGridCell(int index) const { return _gridCells[static_cast<size_t>(index)]; }

  // True when `cell` is one of this grid's own cell objects.
  bool Contains(const GridCell2D& cell) const;
  // The list index of one of this grid's own cells, or -1 for a cell of another grid.
  int IndexOf(const GridCell2D& cell) const;

  // Calls action(cell) for every cell in list order.
  template <class Action>
  void Batch(Action&& action) const {
    for (const GridCell2D& cell : _gridCells) action(cell);
  }

  // Calls action(cell or null) for the eight surrounding offsets, row by row from dy = -1 to +1
  // and dx = -1 to +1 within a row, (0, 0) skipped; with `abortIfExists` it stops after the first
  // call that got an existing cell.
  template <class Action>
  void IterateNeighborGridCells(const GridCell2D& cell, Action&& action, bool abortIfExists) const {
    for (int dy = -1; dy <= 1; ++dy) {
      for (int dx = -1; dx <= 1; ++dx) {
        if (dx == 0 && dy == 0) continue;
        const GridCell2D* neighbor = GetGridCell(cell.X + dx, cell.Y + dy);
        action(neighbor);
        if (abortIfExists && neighbor) return;
      }
    }
  }

  // True when any of the eight surrounding cells exists.
  bool HasNeighborGridCell(const GridCell2D& cell) const;

  // True when the grid has no cell above (Y + 1), below (Y - 1), to the left (X - 1) or to the
  // right (X + 1): the cell lies on that edge of the grid.
  bool IsApertureTop(const GridCell2D& cell) const { return IsApertureTop(cell.X, cell.Y); }
  bool IsApertureBottom(const GridCell2D& cell) const { return IsApertureBottom(cell.X, cell.Y); }
  bool IsApertureLeft(const GridCell2D& cell) const { return IsApertureLeft(cell.X, cell.Y); }
  bool IsApertureRight(const GridCell2D& cell) const { return IsApertureRight(cell.X, cell.Y); }
  bool IsApertureTop(int x, int y) const { return GetGridCell(x, y + 1) == nullptr; }
  bool IsApertureBottom(int x, int y) const { return GetGridCell(x, y - 1) == nullptr; }
  bool IsApertureLeft(int x, int y) const { return GetGridCell(x - 1, y) == nullptr; }
  bool IsApertureRight(int x, int y) const { return GetGridCell(x + 1, y) == nullptr; }

  // The four edge neighbours of `cell`; a neighbour outside this grid is looked up, wrapped, in the
  // grid on that side when there is one.
  NeighborCells GetNeighborGridCells(const GridCell2D& cell, const NeighborGrids& neighborGrids) const;

 private:
  GridCell2D& AddGridCell(int x, int y);
  int WrapCol(int x) const;
  int WrapRow(int y) const;

  int _cellNum = 0;
  int _colNum = 0;
  int _rowNum = 0;
  int _minColIndex = 0;
  int _minRowIndex = 0;
  int _maxColIndex = -1;
  int _maxRowIndex = -1;
  bool _isInitialized = false;
  std::vector<GridCell2D> _gridCells;
};

}  // namespace GridData
