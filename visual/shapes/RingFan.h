#pragma once
// Triangles for a filled wave ring. The ring is a fan of thin wedges around its centre, one a
// degree; a software rasteriser pays for every small block each wedge touches, so near the centre
// hundreds of wedges shade the same pixels. Where a run of wedges forms a convex piece, the piece
// is cut into a few fat triangles instead. The pieces cover exactly the pixels the wedges cover:
// the cuts only join the ring's own vertices, and a piece counts as convex only when it stays so
// after the rasteriser snaps its vertices to its sub-pixel grid.
#include <cstdint>

namespace vtn::visual {

struct RingFanInput {
    const float* x{};  // the rim points, in order around the centre, `stride` floats apart
    const float* y{};
    int stride{1};
    int count{};
    float cx{}, cy{};
    // Target pixels per unit along x and y, for the snapping margin.
    float pixelsX{1.0f}, pixelsY{1.0f};
};

// Writes the triangles of the filled ring as index triples: `base` is the centre's vertex, rim
// point i is `base` + 1 + i. Returns the index count, at most 3 * count.
int TriangulateRingFan(const RingFanInput& ring, uint16_t base, uint16_t* out);

}  // namespace vtn::visual
