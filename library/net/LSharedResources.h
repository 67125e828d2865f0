#pragma once

// Large data files that the maker's programs share (the transcriber's
// model), kept per user under the data folder:
// "<data>/Razidu Zerodivi/Components/shared/<name>".

// The folder, made when missing; false when it is not there afterwards.
bool LComponentGetSharedResourceFolder(char* out);
// The resource's path in that folder (260 bytes); true when it exists.
bool LComponentSharedResourceGetPath(const char* name, char* out);
