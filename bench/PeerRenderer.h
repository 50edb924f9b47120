#pragma once
// The yardstick of the shapes benchmark: Debian's projectM library drawing a frame of the same
// size on the same software renderer, into its own pbuffer. Built only where pkg-config finds it.
#include <memory>
#include <string>

namespace vtn::bench {

class PeerRenderer {
public:
    virtual ~PeerRenderer() = default;
    // Null, with the reason, when the peer is not built in or cannot draw here.
    static std::unique_ptr<PeerRenderer> Create(int width, int height, std::string* why);
    // What it draws (its name and preset).
    virtual std::string Name() const = 0;
    // Hands it a frame of mono samples, draws one frame and waits until it is drawn.
    virtual void Frame(const float* samples, int count) = 0;
    // Share of the last frame's pixels that are not black: a peer drawing nothing proves nothing.
    virtual double LitShare() = 0;
};

}  // namespace vtn::bench
