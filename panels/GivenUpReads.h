#pragma once
// Reads a newer list, or the close, made needless: each is told to stop and kept until it ends
// (its future would wait for it as it goes), without being waited for now. Their progress shows
// whether one still advances or the disk holds it.
// Thread: its owner's (the window's).
#include <chrono>
#include <cstdint>
#include <functional>
#include <future>
#include <memory>
#include <vector>

#include "panels/ReadProgress.h"

namespace vtn::panels {

class GivenUpReads {
public:
    template <typename T>
    void Add(std::future<T>& read, const std::shared_ptr<ReadProgress>& progress) {
        if (progress) progress->Stop();
        if (!read.valid()) return;
        m_reads.push_back({[kept = std::make_shared<std::future<T>>(std::move(read))] {
                               return kept->wait_for(std::chrono::seconds(0)) ==
                                      std::future_status::ready;
                           },
                           progress});
    }
    // Lets go of those that have ended; true when none is left.
    bool DropEnded() {
        std::erase_if(m_reads, [](const Read& read) { return read.ended(); });
        return m_reads.empty();
    }
    bool Empty() const { return m_reads.empty(); }
    std::size_t Count() const { return m_reads.size(); }
    std::uint64_t Steps() const {
        std::uint64_t steps = 0;
        for (const Read& read : m_reads)
            if (read.progress) steps += read.progress->Steps();
        return steps;
    }

private:
    struct Read {
        std::function<bool()> ended;
        std::shared_ptr<ReadProgress> progress;
    };
    std::vector<Read> m_reads;
};

}  // namespace vtn::panels
