#pragma once
// The eight kinds by number and by name (names compare exactly and case-sensitively).
#include <memory>
#include <string>

#include "visual/shapes/Shape.h"

namespace vtn::visual {

constexpr int kShapeKindCount = 8;
constexpr const char* kShapeKindNames[kShapeKindCount] = {
    "Original", "StarGate", "Ameba", "SonicRadar", "ColorStove", "Laser", "Cosmos", "Spread"};

// A new instance of kind 0..7; null for any other number.
std::unique_ptr<CShape> CreateShapeKind(int kind);
// The number of a kind name; -1 for a name that is not a kind.
int ShapeKindIndex(const std::string& name);

}  // namespace vtn::visual
