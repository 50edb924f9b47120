// The player panel's save of its list: at the close the rows are copied in passes between which
// the windows are answered, taken with the rows still being read, and written off the thread.
#include <algorithm>
#include <chrono>
#include <climits>
#include <future>
#include <memory>
#include <thread>

#include "panels/UIPlayerFrame.h"
#include "panels/UserPlayList.h"
#include "platform/sys/Trace.h"
#include "platform/ui/Application.h"
#include "platform/ui/EndSignals.h"

using namespace vtn;

namespace {
// Rows a pass of the close copies from the list, between which the windows are answered.
constexpr int kRowsAPass = 20000;

// What the close leaves to a thread the disk holds (a future, whose destructor would wait for
// that thread): kept until the process ends, reachable, never destroyed. Window's thread only.
template <typename T>
void LeaveForGood(T thing) {
    static auto* const kept = new std::vector<T>();
    kept->push_back(std::move(thing));
}
}  // namespace

bool UIPlayerFrame::SaveList(bool ending) {
    return SaveList(ending, true);
}

bool UIPlayerFrame::SaveList(bool ending, bool answering) {
    // A save runs further down the stack: a lost display's end, which cannot go back to it.
    if (m_listSave) {
        while (!StepListSave()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return m_listSave->error.empty();
    }
    if (m_listSavedAtEnd) return m_listSavedOk;
    const bool answer = answering && ui::IsUiThread() && !ui::DisplayLost() && IsCreated();
    // Nothing else runs while the windows are answered: a close, a disc, a song's end and the
    // timers come once the save is done.
    std::optional<ui::HoldBack> hold;
    if (ui::IsUiThread()) hold.emplace();
    m_listSave = std::make_unique<ListSave>();
    ListSave& save = *m_listSave;
    save.ending = ending;
    if (!ending) {
        // Before a power-off the panel goes on with the whole list, once the reads have ended.
        save.phase = ListSave::Phase::kReads;
    } else {
        m_listSavedAtEnd = true;
        // Nothing changes the rows from here: the user's input waits, and so do the measures.
        if (IsCreated()) ui::KillTimer(Handle(), TIMER_MEASURED);
        save.phase = ListSave::Phase::kCopy;
        save.rows.path = UserListPath();
        save.rows.keepAside = m_keepListFile;
        save.copyRows = !m_discList;
        if (m_discList) {
            save.rows.shown = m_userList;
        } else {
            save.count = m_playList.Count();
            save.rows.shown.reserve(static_cast<std::size_t>(save.count));
        }
    }
    if (answer)
        ui::PumpUntilWithoutInput([this] { return StepListSave(); }, INT_MAX);
    else
        while (!StepListSave()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    const std::string error = std::move(save.error);
    panels::ProgressWatch watch = std::move(save.watch);
    const std::vector<ReadProgressPtr> watched = std::move(save.watched);
    m_listSave.reset();
    if (ending) {
        m_listSavedOk = error.empty();
        EndGivenUpReads(answer, watch, watched);
        // Last: the measuring may leave the readers to its thread, which the reads used.
        LetMeasuringGo();
    }
    if (error.empty()) return true;
    sys::DebugTrace("the play list was not saved: %s\n", error.c_str());
    return false;
}

bool UIPlayerFrame::StepListSave() {
    ListSave& save = *m_listSave;
    // Every read the save may wait for, given up ones too: one that advances keeps it waiting.
    const auto steps = [this, &save] {
        std::uint64_t sum = m_givenUpReads.Steps();
        for (const ReadProgressPtr& read : save.watched)
            if (read) sum += read->Steps();
        return sum;
    };
    const auto ended = [](const auto& read) {
        return !read.valid() || read.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
    };
    switch (save.phase) {
        case ListSave::Phase::kReads: {
            if (!ended(m_startReading) || !ended(m_listReading) || !ended(m_openReading)) {
                save.watched = {m_startProgress, m_listProgress, m_openProgress};
                if (!save.watch.Stalled(steps())) return false;
                // A read held by the disk (a hung mount): the file stays as it is.
                save.error = UserListPath() + ": rows still being read; the file is left as it is";
                save.phase = ListSave::Phase::kDone;
                return true;
            }
            TakeRestOfList();
            save.job = std::make_shared<ListWrite>();
            StartListWrite(UserListPath(), m_discList ? m_userList : m_playList.Entries(),
                           m_keepListFile);
            return false;
        }
        case ListSave::Phase::kCopy:
            if (save.copyRows && save.copied < save.count) {
                m_playList.CopyEntries(save.copied, kRowsAPass, save.rows.shown);
                save.copied += kRowsAPass;
                if (save.copied < save.count) return false;
            }
            TakeRowsAtClose(save.rows);
            // Judged from here: the copy of the rows is the window's own work, not the reads'.
            save.watched = {save.rows.building};
            if (save.rows.start.valid()) save.watched.push_back(m_startProgress);
            if (save.rows.load.valid()) save.watched.push_back(m_listProgress);
            if (save.rows.openRead.valid()) save.watched.push_back(m_openProgress);
            save.watch = panels::ProgressWatch(kReadsWaitAtSave);
            save.job = std::make_shared<ListWrite>();
            save.rows.givenUp = [job = std::weak_ptr<ListWrite>(save.job)] {
                const std::shared_ptr<ListWrite> held = job.lock();
                return held == nullptr || held->state == ListWrite::kGivenUp;
            };
            save.take = std::async(
                std::launch::async, [job = save.job, rows = std::move(save.rows)]() mutable {
                    TakenRows taken;
                    taken.entries = WholeListAtClose(rows);
                    taken.keepAside = rows.keepAside;
                    int taking = ListWrite::kTaking;
                    job->state.compare_exchange_strong(taking, ListWrite::kWriting);
                    return taken;
                });
            save.phase = ListSave::Phase::kTake;
            return false;
        case ListSave::Phase::kTake: {
            if (save.take.wait_for(std::chrono::seconds(0)) == std::future_status::ready) {
                TakenRows taken = save.take.get();
                StartListWrite(UserListPath(), std::move(taken.entries), taken.keepAside);
                return false;
            }
            int taking = ListWrite::kTaking;
            if (!save.watch.Stalled(steps()) ||
                !save.job->state.compare_exchange_strong(taking, ListWrite::kGivenUp))
                return false;
            // The rows still being read stopped coming (a hung mount): the reads are told to
            // stop, and the thread is left to them, and its future too, which would wait for it
            // as it goes.
            for (const ReadProgressPtr& read : save.watched)
                if (read) read->Stop();
            LeaveForGood(std::move(save.take));
            save.error = UserListPath() + ": rows still being read; the file is left as it is";
            save.phase = ListSave::Phase::kDone;
            return true;
        }
        case ListSave::Phase::kWrite: {
            const sys::BoundedWrite::State state = save.write->Look();
            if (state == sys::BoundedWrite::State::kWriting) return false;
            m_listWriteGivenUp = state == sys::BoundedWrite::State::kGivenUp;
            if (m_listWriteGivenUp) {
                // The disk holds the write (a hung mount): it is left to its thread.
                save.error = UserListPath() + ": " + save.write->Error();
            } else {
                save.error = save.write->Error();
                if (save.job->movedAside) m_keepListFile = false;
            }
            save.phase = ListSave::Phase::kDone;
            return true;
        }
        case ListSave::Phase::kDone:
            return true;
    }
    return true;
}

void UIPlayerFrame::StartListWrite(std::string path, std::vector<panels::PlayListEntry> entries,
                                   bool keepAside) {
    ListSave& save = *m_listSave;
    save.write = std::make_unique<sys::BoundedWrite>([job = save.job, path = std::move(path),
                                                      entries = std::move(entries),
                                                      keepAside](sys::WriteSteps& steps) {
        return WriteUserList(path, entries, keepAside, &job->movedAside, &steps);
    });
    save.phase = ListSave::Phase::kWrite;
}

void UIPlayerFrame::TakeRowsAtClose(RowsAtClose& rows) {
    rows.types = panels::SongTypes::OfListReaders();
    rows.building = std::make_shared<panels::ReadProgress>();
    rows.start = std::move(m_startReading);
    rows.load = std::move(m_listReading);
    rows.openedDuringLoad = std::move(m_openedDuringLoad);
    m_openedDuringLoad.clear();
    rows.loadMark = m_loadMark;
    rows.rows = std::move(m_rowsToAppend);
    m_rowsToAppend.clear();
    rows.nextRow = m_nextRow;
    if (m_opened) {
        rows.opened = true;
        rows.openRead = std::move(m_openReading);
        rows.openedPaths.assign(
            m_opened->paths.begin() +
                static_cast<std::ptrdiff_t>(std::min(m_opened->next, m_opened->paths.size())),
            m_opened->paths.end());
    }
    m_opened.reset();
    DropOpenStart();
}

void UIPlayerFrame::EndGivenUpReads(bool answer, panels::ProgressWatch& watch,
                                    const std::vector<ReadProgressPtr>& watched) {
    // Told to stop, they end soon; none is waited for once the disk holds them all (a hung
    // mount): those are left to their threads, with what they use (their own copies).
    const auto ended = [this, &watch, &watched] {
        if (m_givenUpReads.DropEnded()) return true;
        std::uint64_t steps = m_givenUpReads.Steps();
        for (const ReadProgressPtr& read : watched)
            if (read) steps += read->Steps();
        return watch.Stalled(steps);
    };
    if (answer)
        ui::PumpUntilWithoutInput(ended, INT_MAX);
    else
        while (!ended()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    if (m_givenUpReads.Empty()) return;
    sys::DebugTrace("the close left %zu reads held by the disk\n", m_givenUpReads.Count());
    LeaveForGood(std::move(m_givenUpReads));
    m_givenUpReads = {};
}
