#pragma once

#include <cstddef>
#include <functional>

namespace GridData {

// Markers shared by every grid and cell kind; they carry nothing, they only let code talk about
// "a grid" or "a cell" without naming the concrete kind.
struct IGrid {};
struct IGridCell {};

// The base of the concrete grids. Not instantiable on its own.
class GridBase : public IGrid {
 protected:
  GridBase() = default;
  ~GridBase() = default;
};

// One square of a grid: its column X and row Y. Cells are made once by their grid and live as long
// as it does; everyone else refers to them by reference. Block maps key on the cell object itself
// (so a cell of another grid with the same coordinates is a different key); GridCell2DComparer
// compares by value where that is wanted.
class GridCell2D final : public IGridCell {
 public:
  GridCell2D(int x, int y) : X(x), Y(y) {}

  int X = 0;
  int Y = 0;
};

// Value equality of cells: same column and row.
struct GridCell2DComparer {
  static bool Equals(const GridCell2D& a, const GridCell2D& b) { return a.X == b.X && a.Y == b.Y; }
  static std::size_t GetHashCode(const GridCell2D& c) {
    return std::hash<int>{}(c.X) + std::hash<int>{}(c.Y);
  }

  // For standard unordered containers.
  struct Hash {
    std::size_t operator()(const GridCell2D& c) const { return GetHashCode(c); }
  };
  struct Equal {
    bool operator()(const GridCell2D& a, const GridCell2D& b) const { return Equals(a, b); }
  };
};

}  // namespace GridData
