/*
 * Loads a dictation file and plays it as one sound source. Constructing LDCTSoundSource runs
 * Process, which parses the header into meta and gathers the WAV bytes of the channels in memory;
 * Initialise then writes those bytes to temporary files and opens each as a source of its own.
 * Read interleaves these sources and Seek moves them together. ReadHeader must run before
 * ReadAudio, because the version, length and cipher state in meta steer the later reads. The
 * temporary files stay until the destructor.
 */
#include "library/sound/LSoundDCT.h"

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <new>

#include "library/core/LBlowFish.h"
#include "library/core/LFile.h"
#include "library/core/LStream.h"
#include "library/sound/LSoundFilePCM.h"

namespace {

bool ReadU8(LReadFile& file, unsigned char& v) { return file.Read(&v, 1) == 1; }

bool ReadU16(LReadFile& file, unsigned& v)
{
    unsigned char b[2];
    if (file.Read(b, 2) != 2)
        return false;
    v = b[0] | (b[1] << 8);
    return true;
}

bool ReadU32(LReadFile& file, uint32_t& v)
{
    unsigned char b[4];
    if (file.Read(b, 4) != 4)
        return false;
    // Little-endian: bytes 10 27 00 00 give 0x2710, which is 10000. The top byte is widened to
    // unsigned first, since a promoted int shifted by 24 could run into its sign bit.
    v = b[0] | (b[1] << 8) | (b[2] << 16) | (static_cast<uint32_t>(b[3]) << 24);
    return true;
}

// "\r", "\n", "\r\n" and "\n\r" each become one "\n".
void NormaliseLineEnds(LStringLongTemplate<char>& text)
{
    char* s = text.GetBuffer();
    if (!s)
        return;
    const uint64_t n = text.GetLength();
    LStringLongTemplate<char> out;
    for (uint64_t i = 0; i < n; ++i) {
        const char c = s[i];
        if (c == '\r' || c == '\n') {
            // The partner is swallowed only when it is the other character, so "\n\n" stays two
            // line ends and "\r\r\n" becomes two.
            if (i + 1 < n && (s[i + 1] == '\r' || s[i + 1] == '\n') && s[i + 1] != c)
                ++i;
            out.Append('\n');
        } else {
            out.Append(c);
        }
    }
    text = out;
}

const char* FileName(const char* path)
{
    const char* name = path;
    for (const char* c = path; *c; ++c)
        if (*c == '/' || *c == '\\')
            name = c + 1;
    return name;
}

// Adds the bytes as unsigned values and keeps the low eight bits: "zzz" is 3 * 122 = 366, which
// leaves 110. A mismatch rules a key out; a match only suggests that it is right.
unsigned KeyCheck(const char* key)
{
    unsigned sum = 0;
    for (const unsigned char* c = reinterpret_cast<const unsigned char*>(key); *c; ++c)
        sum += *c;
    return sum & 0xFF;
}

} // namespace

// Clearing the first character is enough to make each text field an empty string. value1 and
// value2 are left as they are; the reading variant clears them.
void LDCTMetaDataWrite::Reset()
{
    first[0] = 0;
    for (auto& field : fields)
        field[0] = 0;
    notes = LStringLongTemplate<char>();
    attachments.Clear();
    time = static_cast<uint32_t>(std::time(nullptr));
    byte = 50;
}

void LDCTMetaDataRead::Reset()
{
    LDCTMetaDataWrite::Reset();
    value1 = value2 = 0;
    version = 0;
    fileLength = 0;
    flags = 0;
    cipher = kClear;
}

void LProcessDCTReadMetaData::Progress(LProcessInterface& pi, LReadFile& file) const
{
    if (meta.fileLength > 0)
        pi.SetProgress(static_cast<double>(file.Tell64()) / meta.fileLength);
}

// The position is compared with fileLength first, so the subtraction cannot wrap below zero. At
// position 90 of a 100-byte file, 10 more bytes fit and 11 do not. A negative position fits
// nothing.
bool LProcessDCTReadMetaData::Fits(LReadFile& file, uint64_t n) const
{
    const int64_t at = file.Tell64();
    return at >= 0 && static_cast<uint64_t>(at) <= meta.fileLength && n <= meta.fileLength - static_cast<uint64_t>(at);
}

// One length byte, then that many characters: at most 255 plus the terminator, which a 260-byte
// buffer holds.
bool LProcessDCTReadMetaData::ReadString(LReadFile& file, char* out) const
{
    unsigned char n;
    out[0] = 0;
    if (!ReadU8(file, n) || file.Read(out, n) != n)
        return false;
    out[n] = 0;
    return true;
}

bool LProcessDCTReadMetaData::ReadBytes(LReadFile& file, LSizedArray<unsigned char>& out, unsigned length,
                                        bool enciphered) const
{
    // The cipher works on 8-byte blocks, so 13 enciphered bytes take up 16 in the file. The sum is
    // done in 64 bits because a length near the 32-bit limit would otherwise wrap to a tiny one.
    const uint64_t stored = enciphered ? (static_cast<uint64_t>(length) + 7) / 8 * 8 : length;
    // Checked before memory is taken: a hostile length cannot ask for more
    // than the file holds.
    if (!Fits(file, stored))
        return false;
    // The extra byte leaves room for the zero at data[length] when length equals the stored size.
    // SetSize then leaves both that zero and any block padding out of the reported size.
    unsigned char* data = out.SetArrayCapacityLarge(stored + 1);
    if (!data)
        return false;
    if (file.Read(data, stored) != stored)
        return false;
    if (enciphered) {
        LBlowFish cipher;
        cipher.SetKey(key);
        cipher.Decode(data, stored);
    }
    data[length] = 0;
    out.SetSize(length);
    return true;
}

bool LProcessDCTReadMetaData::ReadString(LReadFile& file, LStringLongTemplate<char>& out, bool enciphered) const
{
    uint32_t length;
    LSizedArray<unsigned char> bytes;
    if (!ReadU32(file, length) || !ReadBytes(file, bytes, length, enciphered))
        return false;
    out = LStringLongTemplate<char>();
    out.Append(reinterpret_cast<const char*>(bytes.Get()), length);
    return true;
}

// A result of 0 covers three states that the caller tells apart through meta: a bare header
// (kFlagNoContent), the clear fields only (kNoKey), or everything up to the audio. Only the last
// leaves the file positioned for ReadAudio.
int LProcessDCTReadMetaData::ReadHeader(LProcessInterface& pi, LReadFile& file)
{
    uint32_t length, flags;
    if (!ReadU16(file, meta.version) || !ReadU32(file, length) || !ReadU32(file, flags) ||
        !ReadU32(file, meta.value1) || !ReadU32(file, meta.value2)) {
        pi.SetError("File read failed");
        return 2;
    }
    meta.fileLength = length;
    meta.flags = flags;
    if (meta.version >= 4) {
        pi.SetError("Unsupported DCT file format version");
        return 2;
    }
    // Fits measures every later read against fileLength, so it has to equal the real size before
    // any stored length is followed.
    if (length != file.GetSize64()) {
        pi.SetError("Invalid file length");
        return 2;
    }
    if (flags & kFlagNoContent)
        return 0;
    meta.cipher = LDCTMetaDataRead::kClear;
    // The check byte is present only with this flag and from version 2 on. It is consumed even
    // when there is no key, or the fields after it would be read one byte off.
    if ((flags & kFlagEnciphered) && meta.version >= 2) {
        unsigned char check;
        if (!ReadU8(file, check)) {
            pi.SetError("File read failed");
            return 2;
        }
        if (key[0]) {
            if (KeyCheck(key) != check) {
                pi.SetError("Decryption key is incorrect");
                meta.cipher = LDCTMetaDataRead::kWrongKey;
                return 2;
            }
            meta.cipher = LDCTMetaDataRead::kRightKey;
        } else {
            meta.cipher = LDCTMetaDataRead::kNoKey;
        }
    }
    bool ok = ReadU32(file, meta.time) && ReadString(file, meta.first);
    for (int i = 0; ok && i < 10; ++i)
        ok = ReadString(file, meta.fields[i]);
    ok = ok && ReadU8(file, meta.byte);
    if (!ok) {
        pi.SetError("File read failed");
        return 2;
    }
    Progress(pi, file);
    // The fields above are stored in clear, so a missing key still counts as success and the
    // caller keeps them; the notes and what follows cannot be deciphered.
    if (meta.cipher == LDCTMetaDataRead::kNoKey)
        return 0;
    const bool enciphered = meta.cipher == LDCTMetaDataRead::kRightKey;
    if (!ReadString(file, meta.notes, enciphered)) {
        pi.SetError("File read failed");
        return 2;
    }
    NormaliseLineEnds(meta.notes);
    Progress(pi, file);
    if (flags & kFlagAttachments) {
        unsigned char count;
        if (!ReadU8(file, count)) {
            pi.SetError("File read failed");
            return 2;
        }
        for (unsigned i = 0; i < count; ++i) {
            auto* attachment = new (std::nothrow) LDCTMetaDataWrite::Attachment;
            if (!attachment) {
                pi.SetError("File read failed");
                return 2;
            }
            // Joined to the list before its data is read, so an early return leaves it with meta.
            meta.attachments.AddTail(attachment);
            char stored[260];
            uint32_t size;
            if (!ReadString(file, stored) || !ReadU32(file, size) ||
                !ReadBytes(file, attachment->data, size, enciphered)) {
                pi.SetError("File read failed");
                return 2;
            }
            // Older versions stored bare names; the index keeps them apart.
            char name[300];
            if (meta.version <= 2)
                std::snprintf(name, sizeof(name), "Attachment%u%s", i, stored);
            else
                std::snprintf(name, sizeof(name), "%s", stored);
            // The prefix can make a long name outgrow the field: 255 stored characters with index
            // 10 come to 267, cut here to 259.
            const size_t n = std::min<size_t>(std::strlen(name), sizeof(attachment->name) - 1);
            std::memcpy(attachment->name, name, n);
            attachment->name[n] = 0;
            Progress(pi, file);
        }
    }
    return 0;
}

int LProcessDCTRead::ReadAudio(LProcessInterface& pi, LReadFile& file)
{
    const bool enciphered = meta.cipher == LDCTMetaDataRead::kRightKey;
    unsigned count = 1;
    if (meta.version >= 1) {
        unsigned char n;
        if (!ReadU8(file, n)) {
            pi.SetError("File read failed");
            return 2;
        }
        if (n == 0) {
            pi.SetError("File contains no audio channels");
            return 2;
        }
        if (n > LDCTSoundSource::kMaxChannels) {
            pi.SetError("File contains too many audio channels");
            return 2;
        }
        count = n;
    }
    for (unsigned i = 0; i < count; ++i) {
        uint32_t length;
        if (meta.version >= 1) {
            if (!ReadU32(file, length)) {
                pi.SetError("File read failed");
                return 2;
            }
        } else {
            const int64_t at = file.Tell64();
            // Version 0 has neither a channel count nor a length, so its audio runs to the end of
            // the file: 700 bytes at position 300 of 1000. Such a file is never treated as
            // enciphered, so no rounding to blocks pushes the read past the end.
            length = at >= 0 && static_cast<uint64_t>(at) <= meta.fileLength ? meta.fileLength - static_cast<uint32_t>(at) : 0;
        }
        auto* channel = new (std::nothrow) LDCTAudioData;
        if (!channel) {
            pi.SetError("File read failed");
            return 2;
        }
        audio.AddTail(channel);
        if (!ReadBytes(file, channel->data, length, enciphered)) {
            pi.SetError("File read failed");
            return 2;
        }
        Progress(pi, file);
    }
    return 0;
}

LProcessResult Process(LProcessInterface& pi, LProcessDCTRead& job)
{
    char status[300];
    std::snprintf(status, sizeof(status), "Loading DCT File: %s", FileName(job.path));
    pi.SetStatus(status, 0);
    job.meta.Reset();
    job.audio.Clear();
    LReadFile file;
    if (!file.Open(job.path, 3000)) {
        pi.SetError("File could not be opened");
        return LProcessResultFailed;
    }
    {
        LProcessInterfaceSubProcess header(pi, 0.0, 0.5);
        if (job.ReadHeader(header, file) != 0)
            return LProcessResultFailed;
    }
    // Done therefore does not promise audio; callers check the cipher state and the list.
    if (job.meta.cipher == LDCTMetaDataRead::kNoKey || (job.meta.flags & LProcessDCTReadMetaData::kFlagNoContent))
        return LProcessResultDone;
    if (job.ReadAudio(pi, file) != 0)
        return LProcessResultFailed;
    if (file.GetSize64() != job.meta.fileLength) {
        pi.SetError("Invalid file length");
        return LProcessResultFailed;
    }
    return LProcessResultDone;
}

LSoundSource LDCTSoundSource::Open(LProcessInterface& pi, const char* path)
{
    pi.SetStatus("Loading DCT File", 0);
    pi.SetStatus(path, 1);
    return LSoundSource(new (std::nothrow) LDCTSoundSource(pi, path));
}

// Trouble is left on the object as an error code: 4 for a missing path, 2 for memory or temporary
// files, 3 for bad content, 6 for a missing key. The format given to the base holds until
// Initialise sets the real one.
LDCTSoundSource::LDCTSoundSource(LProcessInterface& pi, const char* path) : LSoundSourceBase(44100, 1, 16.0f)
{
    if (!path || access(path, F_OK) != 0) {
        SetError(4);
        return;
    }
    auto* job = new (std::nothrow) LProcessDCTRead;
    if (!job) {
        SetError(2);
        return;
    }
    std::snprintf(job->path, sizeof(job->path), "%s", path);
    // The key test has to come before Initialise: a missing key ends as Done with an empty audio
    // list, which Initialise would report as error 3.
    if (Process(pi, *job) != LProcessResultDone)
        SetError(3);
    else if (job->meta.cipher == LDCTMetaDataRead::kNoKey)
        SetError(6);
    else {
        LProcessInterfaceSubProcess second(pi, 0.5, 0.5);
        Initialise(second, job->audio);
    }
    delete job;
}

// Each source is closed before its file is removed. An empty path marks an entry whose temporary
// file was never created.
LDCTSoundSource::~LDCTSoundSource()
{
    for (int i = 0; i < m_count; ++i) {
        m_files[i].source.Close();
        if (m_files[i].path[0])
            unlink(m_files[i].path);
    }
    delete[] m_files;
    delete[] m_scratch;
}

void LDCTSoundSource::Initialise(LProcessInterface& pi, const LList<LDCTAudioData>& audio)
{
    const uint64_t total = audio.GetCount();
    if (total == 0 || total > kMaxChannels) {
        SetError(3);
        return;
    }
    m_files = new (std::nothrow) AudioFile[total];
    if (!m_files) {
        SetError(2);
        return;
    }
    char folder[260];
    if (!LFile::GetTempFolder(folder)) {
        SetError(2);
        return;
    }
    int rate = 0;
    float peak = 0;
    int widest = 1;
    int made = 0;
    for (LListIterator<LDCTAudioData> it(audio.GetHead()); it.IsValid(); it.Next()) {
        if (pi.IsToStop())
            break;
        AudioFile& entry = m_files[made];
        // Counted before any step can fail, so the destructor also visits an entry left half made.
        m_count = ++made;
        char pattern[260];
        if (!LFile::_MakeFilePath(pattern, folder, "0XXXXXX", "")) {
            SetError(2);
            return;
        }
        const int fd = mkostemps(pattern, 0, O_CLOEXEC);
        if (fd < 0) {
            SetError(2);
            return;
        }
        // mkostemps has replaced the Xs with the name it chose. Recording that name at once lets
        // the destructor remove the file whatever fails next.
        std::memcpy(entry.path, pattern, sizeof(entry.path));
        LProcessInterfaceSubProcess step(pi, static_cast<double>(made - 1) / total, 1.0 / total);
        LWriteFileRef out(fd);
        const LSizedArray<unsigned char>& data = it.Get()->data;
        const LProcessResult written = LProcessFileWrite(step, out, data.Get(), data.GetSize());
        // Closed before the result is looked at, so both outcomes release the descriptor.
        close(fd);
        if (written != LProcessResultDone) {
            SetError(2);
            return;
        }
        entry.source = LWaveFile::OpenSource(entry.path);
        if (entry.source->GetError() != 0) {
            SetError(2);
            return;
        }
        if (entry.source->GetSampleRate() > rate)
            rate = entry.source->GetSampleRate();
        if (entry.source->GetMaxMagnitude() > peak)
            peak = entry.source->GetMaxMagnitude();
        if (entry.source->GetChannels() > widest)
            widest = entry.source->GetChannels();
        pi.SetProgress(static_cast<double>(made) / total);
    }
    // A single file keeps its own channels, so one stereo WAV plays as stereo; several files give
    // one output channel each. A stop before the first file leaves a count of 0, which ends in the
    // error below.
    const int channels = m_count == 1 ? m_files[0].source->GetChannels() : m_count;
    if (channels == 0 || channels > kMaxChannels) {
        SetError(3);
        return;
    }
    if (m_count > 1) {
        // A channel file with more than one channel gives its first: a
        // buffer of its width keeps the read inside.
        m_scratch = new (std::nothrow) float[8192 * static_cast<size_t>(widest)];
        if (!m_scratch) {
            SetError(2);
            return;
        }
    }
    SetChannels(static_cast<unsigned char>(channels));
    if (peak > 0)
        SetMaxMagnitude(peak);
    if (rate < 1) {
        SetSampleRate(44100);
        SetError(3);
        return;
    }
    SetSampleRate(rate);
}

void LDCTSoundSource::Read(float* buffer, long long frames)
{
    if (frames <= 0)
        return;
    if (m_count == 1 && !m_scratch) {
        m_files[0].source->Read(buffer, frames);
        return;
    }
    // With several channels but no scratch buffer, or after an error, the caller gets zeros
    // instead of leftover memory.
    if (m_count <= 1 || !m_scratch || !IsOK()) {
        std::memset(buffer, 0, sizeof(float) * static_cast<size_t>(frames) * GetChannels());
        return;
    }
    // Works in pieces that fit the scratch buffer: 20000 frames go as 8192, 8192 and 3616. With
    // three files, channel 1 of the second piece starts at float 8192 * 3 + 1 = 24577 and steps by
    // 3.
    for (long long done = 0; done < frames;) {
        const long long n = frames - done < 8192 ? frames - done : 8192;
        for (int c = 0; c < m_count; ++c) {
            LSoundSource& source = m_files[c].source;
            const int width = source->GetChannels();
            source->Read(m_scratch, n);
            float* out = buffer + done * m_count + c;
            for (long long f = 0; f < n; ++f)
                out[f * m_count] = m_scratch[f * width];
        }
        done += n;
    }
}

// Read draws the same number of frames from each file, so they all have to stand at the same
// frame.
void LDCTSoundSource::Seek(long long frame)
{
    for (int i = 0; i < m_count; ++i)
        m_files[i].source->Seek(frame);
}

// The first file answers for all channels, here and for the end below; with no files the answer is
// 0.
long long LDCTSoundSource::GetPositionSample() const { return m_count > 0 ? m_files[0].source->GetPositionSample() : 0; }

long long LDCTSoundSource::GetEndSample() const { return m_count > 0 ? m_files[0].source->GetEndSample() : 0; }
