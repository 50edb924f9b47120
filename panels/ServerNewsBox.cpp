#include "panels/ServerNewsBox.h"

#include <utility>

#include "panels/PlayerNotices.h"
#include "platform/ui/Shell.h"

namespace vtn::panels {

namespace {

constexpr char kTag[] = "sound server";

const char* TextOf(ServerNewsBox::News news) {
    switch (news) {
        case ServerNewsBox::News::Silent:
            return kServerSilentText;
        case ServerNewsBox::News::Gone:
            return kServerGoneText;
        case ServerNewsBox::News::Back:
            return kServerBackText;
    }
    return "";
}

}  // namespace

void ServerNewsBox::Tell(News news, ui::WindowHandle owner) {
    m_latest = news;
    // The box up is in a loop further down the stack: once it has ended there, the latest news
    // shows.
    if (m_up) {
        ui::CloseMessageBoxes(kTag);
        return;
    }
    m_up = true;
    while (m_latest)
        ui::MessageBox(owner, TextOf(*std::exchange(m_latest, std::nullopt)), kPlayerCaption,
                       ui::MB_OK, kTag);
    m_up = false;
}

}  // namespace vtn::panels
