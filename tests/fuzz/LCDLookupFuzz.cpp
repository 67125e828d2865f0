// The outside data of an audio CD: the first byte picks the reader, the
// rest is its input: 0 and 1 a lookup answer (by disc id, by table of
// contents) read into a disc record, 2 a drive's READ TOC answer turned
// into the track list and the lookup texts. Nothing may crash, overrun or
// hang, whatever the input.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "library/core/LProcess.h"
#include "library/sound/LSoundCD.h"
#include "library/sound/LSoundCDLookup.h"
#include "platform/sound/POpticalDrive.h"

namespace {

// A disc of a few tracks with generated names, as the answers fill it.
void LCDLookupFuzzDisc(LCDDBInfo& info, TOCTrackInfo* table, int tracks)
{
    info.Reset(0, true);
    for (int i = 0; i <= tracks; ++i) {
        table[i].start = 15000 * i;
        table[i].length = 15000;
        table[i].audio = i != 3;
    }
    info.m_trackCount = static_cast<uint8_t>(tracks);
    InitTracks(info, table);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const int kind = data[0] % 3;
    LProcessInterfaceVoid process;
    static TOCTrackInfo table[kLCDTOCEntries];
    std::memset(table, 0, sizeof table);
    LCDDBInfo info;
    if (kind < 2) {
        const std::string body(reinterpret_cast<const char*>(data + 1), size - 1);
        LCDLookupFuzzDisc(info, table, 1 + data[0] / 3 % 8);
        int n;
        int32_t leadOut;
        if (!LCDLookupAudioSpan(info, table, n, leadOut))
            return 0;
        if (kind == 0)
            LCDReadDiscIdAnswer(process, info, n, "49HHV7Eb8UKF3aQiNmu1GR8vKTY-", body.c_str());
        else
            LCDReadTOCAnswer(process, info, n, table, body.c_str());
        return 0;
    }
    PRef<PMemoryOpticalDriveSource> source = PRef<PMemoryOpticalDriveSource>::Adopt(new PMemoryOpticalDriveSource());
    PRef<PMemoryOpticalDrive> drive = PRef<PMemoryOpticalDrive>::Adopt(new PMemoryOpticalDrive("Fuzz", "Drive", "sr0"));
    drive->SetTOCResponse(std::vector<uint8_t>(data + 1, data + size));
    source->AddDrive(drive.Get());
    POpticalDriveSourceInstallation install(source.Get());
    info.Reset(0, false);
    if (ProcessReadCDInfo(process, info, table) != LProcessResultDone)
        return 0;
    InitTracks(info, table);
    int n;
    int32_t leadOut;
    if (LCDLookupAudioSpan(info, table, n, leadOut)) {
        LStringLongTemplate<char> text;
        LCDMakeDiscIdText(n, leadOut, table, text);
        char id[29];
        LCDMakeDiscId(text.GetString(), id);
        LCDMakeTOCText(n, leadOut, table, text);
    }
    return 0;
}
