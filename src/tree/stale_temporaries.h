#pragma once
// The hidden names a file's new bytes are written under before they replace
// it, and the sweep that removes those an earlier run left behind when it was
// killed (kill -9, a crash, a power cut: nothing a signal handler sees).
//
// Beside "dir/tree.obj" the safe writer makes "dir/.tree.obj.writing-XXXXXX"
// and the window's plant the folder "dir/.tree.obj.planting-XXXXXX", the
// Xs six letters or digits. A writer holds a lock (flock) on its temporary
// from the moment it has made it until the temporary is renamed or removed.
// So a sweep may remove a temporary only when it can prove it is a dead
// writer's: the exact name for that file, a plain file (or a folder) owned
// by the user the program runs as, and a lock that a non-blocking attempt
// gets at once, the name still standing for the file that was locked.

#include <string>

namespace vimble {

// The pattern for mkstemp() of a temporary file beside `file`, and for
// mkdtemp() of a staging folder. A name too long for the folder is cut (at
// a whole UTF-8 character), so the temporary's name is never what is too
// long when the file's own name is not (two names alike in their first
// 230 or so bytes then share their temporaries' names, and their sweeps,
// which still take only dead writers' temporaries).
std::string temporaryFilePattern(const std::string& file);
std::string stagingFolderPattern(const std::string& file);

// Makes a fresh file by `pattern`, which then holds the name made, opened
// for writing and locked; gives its descriptor, or -1 with errno set.
int createLockedFile(std::string& pattern);

// Makes a fresh folder by `pattern`, which then holds the name made, and
// locks it; gives the descriptor that holds the lock, or -1 with errno set.
int createLockedFolder(std::string& pattern);

// Removes the temporary files and staging folders beside `file` (links not
// followed: pass the file they stand for) that provably belong to no live
// writer. Whatever cannot be proven dead stays; nothing here throws.
void removeStaleTemporaries(const std::string& file) noexcept;

}  // namespace vimble
