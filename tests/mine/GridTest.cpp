#include <gtest/gtest.h>

#include <vector>

#include "mine/Geometry2D.h"
#include "mine/Grid2D.h"

namespace {

using GridData::Box2D;
using GridData::Grid2D;
using GridData::GridCell2D;
using GridData::Intersection2D;
using GridData::Sphere2D;

TEST(Grid2DTest, CellsRunXFastestAndLookupsOutsideAreNone) {
  Grid2D grid;
  grid.Initialize(3, 2);
  ASSERT_EQ(grid.GridCellCount(), 6);
  const int expected[6][2] = {{0, 0}, {1, 0}, {2, 0}, {0, 1}, {1, 1}, {2, 1}};
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(grid.GetGridCell(i).X, expected[i][0]) << i;
    EXPECT_EQ(grid.GetGridCell(i).Y, expected[i][1]) << i;
  }
  EXPECT_EQ(grid.GetGridCell(2, 1), &grid.GetGridCell(5));
  EXPECT_EQ(grid.GetGridCell(3, 0), nullptr);
  EXPECT_EQ(grid.GetGridCell(0, -1), nullptr);
  EXPECT_EQ(grid.GetGridCell(0, 2), nullptr);
  EXPECT_EQ(grid.GetGridCoords(4), glm::ivec2(1, 1));

  // Identity, not value: an equal cell of another grid is not this grid's.
  Grid2D other;
  other.Initialize(3, 2);
  EXPECT_TRUE(grid.Contains(*grid.GetGridCell(1, 1)));
  EXPECT_FALSE(grid.Contains(*other.GetGridCell(1, 1)));
  EXPECT_EQ(grid.IndexOf(*other.GetGridCell(1, 1)), -1);
  EXPECT_TRUE(GridData::GridCell2DComparer::Equals(*grid.GetGridCell(1, 1), *other.GetGridCell(1, 1)));

  EXPECT_THROW(grid.Initialize(3, 2), std::logic_error);
}

TEST(Grid2DTest, AperturesMarkTheGridEdges) {
  Grid2D grid;
  grid.Initialize(4, 3);
  for (const GridCell2D& cell : grid.GridCells()) {
    EXPECT_EQ(grid.IsApertureLeft(cell), cell.X == 0);
    EXPECT_EQ(grid.IsApertureRight(cell), cell.X == 3);
    EXPECT_EQ(grid.IsApertureBottom(cell), cell.Y == 0);
    EXPECT_EQ(grid.IsApertureTop(cell), cell.Y == 2);
  }
}

TEST(Grid2DTest, NeighbourIterationOrderAbortAndExistence) {
  Grid2D grid;
  grid.Initialize(3, 3);
  std::vector<const GridCell2D*> seen;
  grid.IterateNeighborGridCells(
      *grid.GetGridCell(0, 0), [&](const GridCell2D* c) { seen.push_back(c); }, false);
  // dy -1 row (all outside), then (-1,0) outside, (1,0), then the dy +1 row.
  const std::vector<const GridCell2D*> expected = {nullptr,
                                                   nullptr,
                                                   nullptr,
                                                   nullptr,
                                                   grid.GetGridCell(1, 0),
                                                   nullptr,
                                                   grid.GetGridCell(0, 1),
                                                   grid.GetGridCell(1, 1)};
  EXPECT_EQ(seen, expected);

  seen.clear();
  grid.IterateNeighborGridCells(
      *grid.GetGridCell(0, 0), [&](const GridCell2D* c) { seen.push_back(c); }, true);
  EXPECT_EQ(seen.size(), 5u);  // stops at (1, 0), the first that exists

  EXPECT_TRUE(grid.HasNeighborGridCell(*grid.GetGridCell(2, 2)));
  Grid2D single;
  single.Initialize(1, 1);
  EXPECT_FALSE(single.HasNeighborGridCell(*single.GetGridCell(0, 0)));
}

TEST(Grid2DTest, NeighbourCellsStepIntoTheNeighbouringGrids) {
  Grid2D center, top, right, bottom, left;
  for (Grid2D* g : {&center, &top, &right, &bottom, &left}) g->Initialize(4, 3);
  const Grid2D::NeighborGrids all{&top, &right, &bottom, &left};

  // Top-right corner: the grid above gives its bottom-right cell, the grid to the right its
  // top-left one.
  Grid2D::NeighborCells n = center.GetNeighborGridCells(*center.GetGridCell(3, 2), all);
  EXPECT_EQ(n.Top, top.GetGridCell(3, 0));
  EXPECT_EQ(n.Right, right.GetGridCell(0, 2));
  EXPECT_EQ(n.Bottom, center.GetGridCell(3, 1));
  EXPECT_EQ(n.Left, center.GetGridCell(2, 2));
  EXPECT_EQ(n.Count(), 4);

  // Bottom-left corner: the top-left cell of the grid below, the bottom-right one of the grid left.
  n = center.GetNeighborGridCells(*center.GetGridCell(0, 0), all);
  EXPECT_EQ(n.Bottom, bottom.GetGridCell(0, 2));
  EXPECT_EQ(n.Left, left.GetGridCell(3, 0));

  // Absent neighbour grids leave the sides outside this grid absent.
  n = center.GetNeighborGridCells(*center.GetGridCell(0, 0), {});
  EXPECT_EQ(n.Bottom, nullptr);
  EXPECT_EQ(n.Left, nullptr);
  EXPECT_EQ(n.Count(), 2);
}

TEST(Geometry2DTest, BoxCornersAndCircleIntersections) {
  const Box2D box({2, 3}, {4, 2});
  EXPECT_EQ(box.Min(), glm::vec2(0, 2));
  EXPECT_EQ(box.Max(), glm::vec2(4, 4));
  EXPECT_EQ(box.Extents(), glm::vec2(2, 1));

  struct Case {
    Sphere2D Circle;
    bool Expected;
  };
  const Case cases[] = {
      {{2, 3, 0.01f}, true},   // centred inside, tiny
      {{6, 3, 2}, true},       // touches the right edge from outside
      {{6.01f, 3, 2}, false},  // just clear of it
      {{5, 5, 1.5f}, true},    // reaches the corner (distance √2)
      {{5, 5, 1.4f}, false},   // falls short of the corner
      {{2, 3, 0}, true},       // a point inside
      {{-1, 3, 0}, false},     // a point outside
      {{2, 3, -1}, false},     // negative radius reaches nothing
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Intersection2D::IsIntersection(box, c.Circle), c.Expected)
        << c.Circle.Center.x << "," << c.Circle.Center.y << " r " << c.Circle.Radius;
  }
}

}  // namespace
