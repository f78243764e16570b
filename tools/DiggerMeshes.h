#pragma once

#include <string>
#include <vector>

namespace tools {

// One digger body and its fracture pieces as OBJ text.
//
// The body faces the camera along -z (the camera looks along +z) and spins about z: a ring of
// teeth or blades (group "outer", the digger's own colour) around a hub (group "inner", the second
// colour) that stands out toward the camera. It fits a unit disc (radius 0.5) in x and y; the ring
// spans z -0.12..0.12 and the hub reaches further toward -z.
//
// The pieces are wedges of the ring and of the hub, one group each ("piece_00", ...), in the
// body's own coordinates: drawn at the body's origin they rebuild it, so a shattering digger can
// swap its body for them in place. Every group of both files is a closed solid whose faces point
// outward.
struct DiggerMesh {
  std::string Name;  // "Gear8": the files are <Name>.obj and <Name>_pieces.obj
  std::string BodyObj;
  std::string PiecesObj;
  int PieceCount = 0;
};

// The stock diggers: two gears and two drills.
std::vector<DiggerMesh> BuildDiggerMeshes();

}  // namespace tools
