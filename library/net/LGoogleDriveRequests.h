#pragma once

// The pieces that the Drive client's two source files share: the stored
// token, the requests to the interface, the JSON answers, and the texts of
// the search expressions.

#include <cstdint>

#include "library/core/LProcess.h"
#include "library/core/LString.h"
#include "library/net/LJSON.h"

class LGoogleDrive;

// The last part of a path, after its last "/" or "\" (260-byte buffer).
void LGoogleDriveGetLastPart(const char* path, char* out);

// The stored access token; false when there is none.
bool LGoogleDriveReadToken(LStringLongTemplate<char>& token);

// The token check before a request: a token with at least 1,200 seconds
// left (renewed for the application's own files when needed), then the
// token itself; 2 when it is empty.
int LGoogleDriveTokenCheck(LProcessInterface& pi, const LGoogleDrive& drive, LStringLongTemplate<char>& token);

// The folder part of a path ("/" for an entry of the top folder, empty
// when the path has no separator: both name the top folder).
void LGoogleDriveGetFolderPart(const char* path, char* out);

// The first steps of an operation, each in the share of its progress from
// offset on: the token check above;
int LGoogleDriveTokenCheck(LProcessInterface& pi, double offset, double scale, const LGoogleDrive& drive,
                           LStringLongTemplate<char>& token);
// LGoogleDrive::AccessTokenGet;
int LGoogleDriveTokenGet(LProcessInterface& pi, double offset, double scale, const LGoogleDrive& drive,
                         LStringLongTemplate<char>& token);
// LGoogleDrive::GetFolderID;
int LGoogleDriveFindFolder(LProcessInterface& pi, double offset, double scale, const char* path, char* id,
                           bool create);
// LGoogleDrive::GetFileID, revision null when only the identifier matters;
int LGoogleDriveFindFile(LProcessInterface& pi, double offset, double scale, const char* path, char* id,
                         char* revision);
// the file of that path, or, when there is none, the folder;
int LGoogleDriveFindItem(LProcessInterface& pi, double offset, double scale, const char* path, char* id);
// where an item of that path goes: its title (failing when empty) and the
// identifier of its folder, made when missing (260-byte buffers each).
int LGoogleDriveFindTarget(LProcessInterface& pi, double offset, double scale, const char* path, char* title,
                           char* folderID);

// Appends the text between single quotes with a backslash before every
// quote and backslash: a literal of Drive's search expressions.
void LGoogleDriveAppendQuoted(LStringLongTemplate<char>& out, const char* text);

// Appends the text percent-encoded; with a limit, at most that many
// characters, never cutting an escape in two.
void LGoogleDriveAppendURIEncoded(LStringLongTemplate<char>& out, const char* text, uint64_t limit = UINT64_MAX);

// GET of the interface path into a string (the query without "?").
int LGoogleDriveGet(LProcessInterface& pi, const char* path, const char* query, const LStringLongTemplate<char>& token,
                    LStringLongTemplate<char>& response);

// A request with a body (a null body sends none) to the interface path;
// response may be null when only the status matters.
int LGoogleDriveSend(LProcessInterface& pi, const char* method, const char* path,
                     const LStringLongTemplate<char>& token, const LStringLongTemplate<char>* body,
                     LStringLongTemplate<char>* response, const char* contentType);

// Reads an answer into the value tree.
int LGoogleDriveParse(LProcessInterface& pi, const LStringLongTemplate<char>& text,
                      LJSONValueNamedTemplate<char>& root);

// The member's text when it is a string, else the empty text (260-byte
// buffer, like LJSONValueTemplate::GetString).
void LGoogleDriveGetString(const LJSONValueTemplate<char>* value, const char* name, char* out);
