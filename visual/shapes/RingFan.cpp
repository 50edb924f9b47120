#include "visual/shapes/RingFan.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace vtn::visual {

namespace {

// How far snapping may move a vertex, with room to spare: the rasteriser keeps 1/256 pixel.
constexpr double kSnapPixels = 1.0 / 64.0;
// A dozen passes take nearly all there is; later ones mostly cut one ear after another.
constexpr int kPasses = 12;

// Kept by the thread between rings: a frame cuts hundreds of them.
struct Scratch {
    std::vector<double> x, y;  // relative to the centre, which sits after the rim points
    std::vector<int> rim, keptRim;
    std::vector<char> retry, keptRetry;  // whether to look at a rim point again
};

// Starts from the fan of wedges and, pass after pass, replaces two neighbouring wedges
// (centre, p, v) and (centre, v, n) by the ear (p, v, n) and the wedge (centre, p, n) wherever
// the four points form a convex quadrilateral. Both ways of cutting a convex quadrilateral cover
// the same pixels, so every step keeps the picture; the first passes take off the small spikes
// of the rim, later ones ever larger pieces, and the wedges that are left are few and wide.
class FanCutter {
public:
    FanCutter(const RingFanInput& ring, uint16_t base, uint16_t* out, Scratch& scratch)
        : m_s(scratch),
          m_count(ring.count),
          m_centre(ring.count),
          m_base(base),
          m_out(out),
          m_area(double(ring.pixelsX) * ring.pixelsY),
          m_margin(std::max(ring.pixelsX, ring.pixelsY) * kSnapPixels) {
        const size_t n = static_cast<size_t>(m_count);
        m_s.x.resize(n + 1);
        m_s.y.resize(n + 1);
        for (size_t i = 0; i < n; ++i) {
            const size_t at = i * static_cast<size_t>(ring.stride);
            m_s.x[i] = double(ring.x[at]) - ring.cx;
            m_s.y[i] = double(ring.y[at]) - ring.cy;
        }
        m_s.x[n] = 0.0;
        m_s.y[n] = 0.0;
        m_x = m_s.x.data();
        m_y = m_s.y.data();
    }

    int Run() {
        const int n = m_count;
        double sum = 0.0;
        for (int i = 0; i < n; ++i) {
            const int j = i + 1 == n ? 0 : i + 1;
            sum += m_x[i] * m_y[j] - m_y[i] * m_x[j];
        }
        m_sign = sum > 0.0 ? 1.0 : sum < 0.0 ? -1.0 : 0.0;
        m_s.rim.resize(static_cast<size_t>(n));
        m_s.retry.assign(static_cast<size_t>(n), 1);
        for (int i = 0; i < n; ++i) m_s.rim[static_cast<size_t>(i)] = i;
        for (int pass = 0; m_sign != 0.0 && pass < kPasses && m_s.rim.size() > 3; ++pass) {
            if (!CutEars()) break;
        }
        const std::vector<int>& rim = m_s.rim;
        const size_t left = rim.size();
        for (size_t i = 0; i < left; ++i) Emit(m_centre, rim[i], rim[i + 1 == left ? 0 : i + 1]);
        return m_written;
    }

private:
    // One pass over the rim, never cutting two neighbours in the same pass; a point is looked at
    // again only once a neighbour has changed. False when nothing was cut.
    bool CutEars() {
        const std::vector<int>& rim = m_s.rim;
        std::vector<char>& retries = m_s.retry;
        std::vector<int>& keptRim = m_s.keptRim;
        std::vector<char>& keptRetry = m_s.keptRetry;
        const size_t n = rim.size();
        keptRim.clear();
        keptRetry.clear();
        bool cutFirst = false, cutPrevious = false;
        for (size_t i = 0; i < n; ++i) {
            const int p = rim[i == 0 ? n - 1 : i - 1], v = rim[i], q = rim[i + 1 == n ? 0 : i + 1];
            const bool neighboursStay = !cutPrevious && (i + 1 < n || !cutFirst);
            char retry = retries[i];
            if (retry && neighboursStay) {
                if (Turns(p, v, q) && Turns(m_centre, p, v) && Turns(v, q, m_centre) &&
                    Turns(q, m_centre, p)) {
                    Emit(p, v, q);
                    cutPrevious = true;
                    cutFirst = cutFirst || i == 0;
                    if (!keptRetry.empty()) keptRetry.back() = 1;
                    if (i == 0) retries[n - 1] = 1;
                    if (i + 1 == n) keptRetry.front() = 1;
                    continue;
                }
                retry = 0;
            }
            // The point after a cut one has a new neighbour.
            if (cutPrevious) retry = 1;
            cutPrevious = false;
            keptRim.push_back(v);
            keptRetry.push_back(retry);
        }
        if (keptRim.size() == n) return false;
        m_s.rim.swap(keptRim);
        m_s.retry.swap(keptRetry);
        return true;
    }

    // True when a -> b -> c turns the ring's way by more than snapping could undo: the turn
    // must beat the snap times the two sides' lengths, and (l1 + l2)^2 <= 2 (l1^2 + l2^2).
    bool Turns(int a, int b, int c) const {
        const double ux = m_x[b] - m_x[a], uy = m_y[b] - m_y[a];
        const double vx = m_x[c] - m_x[b], vy = m_y[c] - m_y[b];
        const double turn = (ux * vy - uy * vx) * m_sign * m_area;
        return turn > 0.0 &&
               turn * turn > 2.0 * (ux * ux + uy * uy + vx * vx + vy * vy) * m_margin * m_margin;
    }
    void Emit(int a, int b, int c) {
        for (int p : {a, b, c})
            m_out[m_written++] = static_cast<uint16_t>(m_base + (p == m_centre ? 0 : 1 + p));
    }

    Scratch& m_s;
    const double* m_x{};
    const double* m_y{};
    const int m_count;
    const int m_centre;  // the centre's place in the point arrays
    const uint16_t m_base;
    uint16_t* const m_out;
    const double m_area;
    const double m_margin;
    double m_sign{};
    int m_written{};
};

}  // namespace

int TriangulateRingFan(const RingFanInput& ring, uint16_t base, uint16_t* out) {
    if (ring.count < 1) return 0;
    thread_local Scratch scratch;
    return FanCutter(ring, base, out, scratch).Run();
}

}  // namespace vtn::visual
