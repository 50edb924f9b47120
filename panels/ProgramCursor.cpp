#include "panels/ProgramCursor.h"

#include <map>

#include "panels/PanelHost.h"

namespace vtn::panels {
namespace {

struct CursorKind {
    int id;
    ui::Point hotSpot;
    ui::StockCursor standIn;
};

constexpr CursorKind kKinds[] = {
    {kCursorHand, {5, 0}, ui::StockCursor::Hand},
    {kCursorSizeLeftRight, {15, 15}, ui::StockCursor::SizeLeftRight},
    {kCursorSizeUpDown, {15, 15}, ui::StockCursor::SizeUpDown},
    {kCursorSizeCorner, {15, 15}, ui::StockCursor::SizeDiagonal},
    {kCursorDrag, {5, 0}, ui::StockCursor::SizeAll},
};

}  // namespace

ui::Cursor ProgramCursor(int id, const std::string& dataFolder) {
    const CursorKind* kind = nullptr;
    for (const CursorKind& k : kKinds)
        if (k.id == id) kind = &k;
    if (kind == nullptr) return ui::Cursor::Stock(ui::StockCursor::Arrow);
    std::string folder = dataFolder;
    if (folder.empty())
        if (PanelHost* host = GetPanelHost()) folder = host->DataFolder();
    const std::string path = folder + "/cursor" + std::to_string(id) + ".png";
    // The hover handlers ask on every mouse move: a picture is read once, a missing one too.
    // Kept past static destruction, as the stock cursors are: no cursor is freed after the
    // application has gone.
    static auto* loaded = new std::map<std::string, ui::Cursor>;
    auto it = loaded->find(path);
    if (it == loaded->end()) {
        ui::Cursor c = folder.empty() ? ui::Cursor() : ui::Cursor::FromFile(path, kind->hotSpot);
        if (c.IsEmpty()) c = ui::Cursor::Stock(kind->standIn);
        it = loaded->emplace(path, std::move(c)).first;
    }
    return it->second;
}

}  // namespace vtn::panels
