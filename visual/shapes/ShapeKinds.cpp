/*
 * Translates between the names of the shape kinds, their numbers and new shape objects, so that a
 * number from ShapeKindIndex can go straight into CreateShapeKind.
 */
#include "visual/shapes/ShapeKinds.h"

#include "visual/shapes/ShapeAmeba.h"
#include "visual/shapes/ShapeColorStove.h"
#include "visual/shapes/ShapeOriginal.h"
#include "visual/shapes/ShapeSonicRadar.h"
#include "visual/shapes/ShapeSpread.h"
#include "visual/shapes/ShapeStarGate.h"

namespace vtn::visual {

// The case numbers must follow the order of kShapeKindNames: index 5 there is "Laser", so case 5
// has to build CShapeLaser.
std::unique_ptr<CShape> CreateShapeKind(int kind) {
    switch (kind) {
        case 0:
            return std::make_unique<CShapeOriginal>();
        case 1:
            return std::make_unique<CShapeStarGate>();
        case 2:
            return std::make_unique<CShapeAmeba>();
        case 3:
            return std::make_unique<CShapeSonicRadar>();
        case 4:
            return std::make_unique<CShapeColorStove>();
        case 5:
            return std::make_unique<CShapeLaser>();
        case 6:
            return std::make_unique<CShapeCosmos>();
        case 7:
            return std::make_unique<CShapeSpread>();
        default:
            return nullptr;
    }
}

int ShapeKindIndex(const std::string& name) {
    for (int i = 0; i < kShapeKindCount; ++i) {
        if (name == kShapeKindNames[i]) return i;
    }
    // CreateShapeKind sends -1 to its default case, so an unknown name ends as a null pointer.
    return -1;
}

}  // namespace vtn::visual
