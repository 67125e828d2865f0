#pragma once

// The desktop's trash: a file moved there can be brought back from the
// file manager. The home trash of the freedesktop layout ($XDG_DATA_HOME/
// Trash, else ~/.local/share/Trash), which the desktop's own file layer
// uses too: the file goes to "files" under a free name, its record
// (original path, date) to "info".

// Moves the file (a link is moved itself) to the trash. False when path is
// not absolute, names a folder or nothing, or lies on another file system
// than the trash; the file then stays where it was.
bool PMoveFileToTrash(const char* path);

// The trash folder into out (4096 bytes); false without a home.
bool PTrashFolder(char* out, unsigned long size);
