/*
 * Supplies a Create that yields no peer, only the reason for the caller to print.
 */
#include "bench/PeerRenderer.h"

namespace vtn::bench {

std::unique_ptr<PeerRenderer> PeerRenderer::Create(int, int, std::string* why) {
    *why = "libprojectM was not found by pkg-config when this benchmark was built";
    return nullptr;
}

}  // namespace vtn::bench
