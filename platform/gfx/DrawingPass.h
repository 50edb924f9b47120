#pragma once
// A drawing pass holds the graphics lock from the first drawing call of a thread until that
// thread presents. A thread that draws but never presents (texture and shape set-up on the
// user-interface thread) ends its pass here, so the other threads can draw again.

namespace vtn::gfx {

// Ends the calling thread's drawing pass; false when it held none.
bool EndThreadDrawingPass();

}  // namespace vtn::gfx
