#pragma once
// Where the program and the user's files live.
#include <string>

namespace vtn::sys {

// The folder that holds the running executable, without a trailing slash.
std::string ProgramFolder();
// The user's Pictures, Documents and Music folders (XDG user dirs, else under $HOME).
std::string PicturesFolder();
std::string DocumentsFolder();
std::string MusicFolder();
// The value of KEY (for example "XDG_PICTURES_DIR") from a user-dirs.dirs text, with $HOME
// expanded; empty when the key is absent.
std::string ParseUserDirsEntry(const std::string& text, const std::string& key,
                               const std::string& home);

}  // namespace vtn::sys
