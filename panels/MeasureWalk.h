#pragma once
// A walk of the play list's rows for their measures, in passes of a few milliseconds between
// which the window answers. Rows taken out or moved between two passes start it again from the
// first row, so that no row slides past it unwalked.
// Thread: the user-interface thread (the list's).
#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class UIPlayList;

namespace vtn::panels {

class MeasureWalk {
public:
    using Known = std::function<const std::optional<std::string>*(std::string_view)>;

    // From the first row.
    void Start(const UIPlayList& list);
    bool Running() const { return m_next >= 0; }
    // The next row to walk, -1 when none is under way.
    int Next() const { return m_next; }
    // One pass, up to `until` (UIPlayList::TakeMeasured); true once the walk has reached the end.
    bool Pass(UIPlayList& list, const Known& known, std::vector<std::string>* dropped,
              std::chrono::steady_clock::time_point until);

private:
    int m_next{-1};
    unsigned long m_changes{};  // the list's changes the walk has seen
};

}  // namespace vtn::panels
