#pragma once
// The texts the player shows when songs do not play as asked.
#include <string>
#include <vector>

namespace vtn::panels {

// The caption of the player's boxes about songs that do not play and about the sound server; the
// boxes about the play list's files say "Play list".
inline constexpr char kPlayerCaption[] = "Player";

// Why a song could not be played.
enum class Unplayable {
    kKindNotRead,   // no reader takes its kind of file (told by its ending)
    kMissing,       // its file is not there
    kDamaged,       // its reader could not open it, or failed at once
    kNotAnswering,  // its file did not answer (a drive or a mount that hangs)
};
struct UnplayedSong {
    std::string path;
    Unplayable why{};
    bool operator==(const UnplayedSong&) const = default;
};
// One message for songs that could not be played, in the order they were tried, each with why.
std::string UnplayedSongsText(const std::vector<UnplayedSong>& songs);
// The same for songs that opened but gave no sound at all (not even silence).
std::string SoundlessSongsText(const std::vector<std::string>& paths);
// The same for files that could not be added to the play list: no reader takes them as a song.
std::string NotAddedSongsText(const std::vector<std::string>& paths);
// A song's sound that could not start because the sound server did not answer in time.
inline constexpr char kServerSilentText[] =
    "The sound server does not answer. The song plays on without sound.";
// The sound server went away, and the program's sound with it; and it is back.
inline constexpr char kServerGoneText[] =
    "The sound server went away. The program plays on without sound until it is back.";
inline constexpr char kServerBackText[] =
    "The sound server is back. The program's sound is heard again.";
// A seek that could not reach the place `ms` into the song, which has stopped.
std::string SeekFailedText(unsigned ms);

}  // namespace vtn::panels
