#pragma once

#include <string>

namespace tools {

// The rigged, animated miner as .glb bytes: a blocky humanoid of 21 bones named as the engine's
// humanoid map expects ("Hips", "Spine", "Chest", "Neck", "Head", "LeftShoulder", "LeftUpperArm",
// "LeftLowerArm", "LeftHand", "LeftUpperLeg", "LeftLowerLeg", "LeftFoot", "LeftToes" and the right
// side), one box per bone in vertex colours (helmet with a lamp, shirt, trousers, boots, and a
// pickaxe in the right hand), and the clips "idle", "walk", "run" (loops), "swing" (a two-handed
// overhead strike), "hit" and "fall" (one-shots, marked with extras {"loop": false}).
//
// Y is up, the miner faces +z and stands on y = 0, about 1.8 m tall. Elbows and knees blend two
// bones so the skinning has real weights to get right. The same build gives the same bytes.
std::string BuildMinerGlb();

}  // namespace tools
