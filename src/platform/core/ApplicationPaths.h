// ApplicationPaths - the folders where the system keeps its files.
//
// The application data folder is $TESSIVANE_HOME when set, else $XDG_DATA_HOME/Tessivane, else
// ~/.local/share/Tessivane. Tests set TESSIVANE_HOME so that nothing touches the user's folders;
// users set it as they like, relative to where they start the program too.
#pragma once

#include <filesystem>

#include "platform/core/Error.h"

namespace tessivane {

// The application data folder (the application group container), always an absolute path (a
// relative $TESSIVANE_HOME is taken from the working folder); not created here.
std::filesystem::path applicationDataFolder();

// Makes a relative $TESSIVANE_HOME absolute in the environment, from the working folder at start,
// so that every part of the program and every program it starts name the same folder, and every
// path made from it is absolute. Each program's main calls it first, before any thread starts.
void resolveApplicationDataFolderAtStart();

// The application data folder, created with its parents when missing.
Expected<std::filesystem::path> ensureApplicationDataFolder();

// The per-user folder for sockets: $XDG_RUNTIME_DIR/tessivane, else /tmp/tessivane-<uid>,
// created with mode 0700; an existing folder owned by someone else or open to others is an error.
Expected<std::filesystem::path> ensureRuntimeFolder();

}  // namespace tessivane
