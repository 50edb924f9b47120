/*
 * Returns one static counter by reference, so callers change it directly.
 */
#include "tolva/common/ModuleObject.h"

namespace tolva {

int& moduleObjectCount() {
    static int count = 0;
    return count;
}

}  // namespace tolva
