#pragma once

#include "library/core/LString.h"
#include "library/sound/LSoundCD.h"

// The disc lookup on the MusicBrainz web service (version 2, JSON): by disc
// id, then by table of contents. The pieces below are the steps of the two
// lookups (ProcessPerformMusicBrainzLookupHashingID and ...TOCID, declared
// with the CD jobs).

// The service's host and port; a test points them at a server of its own.
void LCDLookupSetService(const char* host, int port);
const char* LCDLookupGetHost();
int LCDLookupGetPort();

// The audio tracks at the start of the disc (n) and the lead-out offset,
// both counted with the two-second offset; false for a disc without tracks
// or one that begins with a data track.
bool LCDLookupAudioSpan(const LCDDBInfo& info, const TOCTrackInfo* table, int& n, int32_t& leadOut);

// The 804-character text that is hashed into the disc id.
void LCDMakeDiscIdText(int n, int32_t leadOut, const TOCTrackInfo* table, LStringLongTemplate<char>& text);
// Its SHA-1 in the service's Base64 form: 28 characters and a zero.
void LCDMakeDiscId(const char* text, char* id);
// "1+n+leadout+offset..." for the toc parameter.
void LCDMakeTOCText(int n, int32_t leadOut, const TOCTrackInfo* table, LStringLongTemplate<char>& text);

// The HTTP/1.0 request of the path.
void LCDMakeLookupRequest(const char* path, LStringLongTemplate<char>& request);

// The answers read into the record: 0 when a medium's titles were taken.
LProcessResult LCDReadDiscIdAnswer(LProcessInterface& process, LCDDBInfo& info, int n, const char* discId,
                                   const char* body);
LProcessResult LCDReadTOCAnswer(LProcessInterface& process, LCDDBInfo& info, int n, const TOCTrackInfo* table,
                                const char* body);
