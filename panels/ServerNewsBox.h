#pragma once
// The player's news about the sound server (it does not answer, it went away, it is back), told
// in one box at a time: news that comes while its box is up closes that box, and the latest news
// shows in its place. Quick restarts of the server so never stack boxes.
// Thread: the user-interface thread only.
#include <optional>

#include "platform/ui/Types.h"

namespace vtn::panels {

class ServerNewsBox {
public:
    enum class News {
        Silent,  // a stream was not made in the time a server that answers takes
        Gone,    // the server went away
        Back,    // it is back after that
    };

    // Shows the news in a modal box owned by `owner` and returns once it is closed; while a box
    // of this kind is up, closes that one instead and returns at once.
    void Tell(News news, ui::WindowHandle owner);

private:
    std::optional<News> m_latest;  // not shown yet
    bool m_up{};
};

}  // namespace vtn::panels
