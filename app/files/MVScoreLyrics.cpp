/*
 * Turns lyrics into tagged chunks and back again, both those hung on notes and the free ones
 * stored with a voice number. Reading has two stages, because a lyric names its note by index: the
 * readers collect created lyrics in a list, and MVAttachLoadedLyrics later resolves the indices
 * against the loaded notes. Until then the list holds plain pointers that nothing frees by itself.
 * A caller must therefore attach the note lyrics or pass the list to MVDestroyLoadedLyrics.
 * Malformed fields are mostly skipped, so one bad value rarely costs more than itself or its
 * lyric.
 */
#include "app/files/MVScoreLyrics.h"

#include <cmath>
#include <cstring>

#include "app/files/MVScoreFields.h"
#include "app/model/MVNote.h"
#include "app/model/MVScore.h"

namespace {

using Writer = LSDFWriter<LOutputStreamByteArray>;

// These numbers are the stored field tags, shared by writer and readers. A changed value would
// make the readers skip that field in existing files.
enum : uint16_t {
    kMVLyricVerse = 0x1363,
    kMVLyricText = 0x1353,
    kMVLyricHyphen = 0x1372,
    kMVLyricExtender = 0x1373,
    kMVLyricFont = 0x1340,
    kMVLyricFontFamily = 0x1341,
    kMVLyricFontSize = 0x1342,
    kMVLyricFontStyle = 0x1343,
    kMVLyricColor = 0x1354,
    // Older files kept the face and size directly in the record.
    kMVLyricOldFamily = 0x2805,
    kMVLyricOldSize = 0x2806,
    kMVFreeLyricVoice = 0x2404,
};

// Verses count from 0, so 0 to 5 gives six.
constexpr uint32_t kMVLyricLastVerse = 5;
// Beyond any text on a page, in millimetres: a larger size is damage.
constexpr float kMVLyricLargestSize = 1000.0f;
// The style bits: bold, italic, underline, strike-out.
constexpr int32_t kMVLyricLastStyle = 15;

// The length alone is not enough: a string that starts with a zero byte has a length but would be
// written as an empty C string.
bool MVLyricWritten(const MVLyric* lyric)
{
    return lyric && !lyric->text.IsEmpty() && lyric->text.GetString()[0] != 0;
}

// Returns true only when a string was read. A field of another type is skipped and clears text, so
// an earlier value does not survive it.
template <class S>
bool MVLyricsText(LSDFReaderChunk<S>& chunk, LStringLongTemplate<char>& text)
{
    if (chunk.GetType() != kLSDFTypeString) {
        chunk.Skip();
        text.Empty();
        return false;
    }
    if (!chunk.ReadString(text))
        return false;
    // A zero inside the payload ends the text, as it ends it on writing.
    if (std::strlen(text.GetString()) != text.GetLength())
        text = LStringLongTemplate<char>(text.GetString());
    return true;
}

// The font parts a lyric record gives; only those read override.
struct MVLyricFontRead {
    // Accepted sizes are above 0 and accepted styles at least 0, so 0 and -1 can only mean that
    // the part was not given. The flag any tells whether a single part was accepted.
    LStringLongTemplate<char> family;
    float size = 0;
    int32_t style = -1;
    bool any = false;
};

// The tags are parameters because the nested font record and the older flat layout number the
// family and size differently, while the checks are the same for both.
template <class S>
void MVLyricsFontField(LSDFReaderChunk<S>& field, uint16_t familyID, uint16_t sizeID, uint16_t styleID,
                       MVLyricFontRead& font)
{
    const uint16_t id = field.GetID();
    if (id == familyID) {
        if (MVLyricsText(field, font.family) && !font.family.IsEmpty())
            font.any = true;
    } else if (id == sizeID) {
        float v = 0;
        if (field.GetType() != kLSDFTypeFloat) {
            // The finite test comes before the range so that infinity and NaN are refused. A size
            // of 1200 is dropped and leaves the font as it was.
            field.Skip();
        } else if (field.ReadFloat(v) && std::isfinite(v) && v > 0 && v <= kMVLyricLargestSize) {
            font.size = v;
            font.any = true;
        }
    } else if (id == styleID) {
        int32_t v = 0;
        if (MVReadIntField(field, v) && v >= 0 && v <= kMVLyricLastStyle) {
            font.style = v;
            font.any = true;
        }
    } else {
        field.Skip();
    }
}

template <class S>
void MVLyricsReadFont(LSDFReader<S>& reader, LSDFReaderChunk<S>& chunk, MVLyricFontRead& font)
{
    if (!MVIsRecord(chunk))
        return;
    for (LSDFReaderChunkIterator<S> it(reader, chunk); it.IsValid(); it.StartNextChunk())
        MVLyricsFontField(it.GetChunk(), kMVLyricFontFamily, kMVLyricFontSize, kMVLyricFontStyle, font);
}

// The note a lyric may hang on: a note, not a grace note, in a voice.
MVNote* MVLyricsPlacedNote(const LVector<MVLoadedNote>& notes, int32_t index)
{
    // The cast turns a negative index into a huge one, -1 into 4294967295, so it cannot pass for a
    // low position in the list.
    MVBaseNote* note = MVResolveLoadedNote(notes, static_cast<uint32_t>(index));
    if (!note || note->GetNoteClassType() != MVNoteClassNote)
        return nullptr;
    MVNote* n = static_cast<MVNote*>(note);
    return n->voice ? n : nullptr;
}

} // namespace

// --- Writing ---------------------------------------------------------------

void MVWriteLyric(const MVLyric* lyric, Writer& writer)
{
    if (!MVLyricWritten(lyric))
        return;
    writer.StartContainer(kMVChunkLyric);
    writer.WriteInt(kMVLyricVerse, lyric->verse);
    writer.WriteString(kMVLyricText, lyric->text.GetString());
    // Flags are stored only when set; MVReadLyric starts both at false, so an absent field reads
    // back as false.
    if (lyric->bHyphen)
        writer.WriteBool(kMVLyricHyphen, true);
    if (lyric->bExtender)
        writer.WriteBool(kMVLyricExtender, true);
    MVWriteCellBinding(writer, lyric->binding, kMVChunkCellBinding);
    const uint8_t fontBits = MVLyric::kOverrideFamily | MVLyric::kOverrideSize | MVLyric::kOverrideStyle;
    // The font container is opened only if at least one of its three parts is overridden. The
    // colour has its own bit and is stored outside it.
    if (lyric->overrides & fontBits) {
        writer.StartContainer(kMVLyricFont);
        if (lyric->overrides & MVLyric::kOverrideFamily)
            writer.WriteString(kMVLyricFontFamily, lyric->font.szFamily);
        if (lyric->overrides & MVLyric::kOverrideSize)
            writer.WriteFloat(kMVLyricFontSize, lyric->font.size);
        if (lyric->overrides & MVLyric::kOverrideStyle)
            writer.WriteInt(kMVLyricFontStyle, lyric->font.style);
        writer.EndContainer(kMVLyricFont);
    }
    // The model colour has no alpha, so 255 is stored here and the reader drops the fourth
    // component.
    if (lyric->overrides & MVLyric::kOverrideColor)
        writer.WriteColorRGBAUInt8(kMVLyricColor,
                                   LGuiColorAlpha{lyric->color.red, lyric->color.green, lyric->color.blue, 255});
    writer.EndContainer(kMVChunkLyric);
}

void MVWriteLyric(const MVLyric* lyric, uint32_t voice, Writer& writer)
{
    // The lyric is tested before the container opens. The inner MVWriteLyric would return silently
    // for an empty one and leave a record with a voice but no lyric.
    if (voice > 3 || !MVLyricWritten(lyric))
        return;
    writer.StartContainer(kMVChunkFreeLyric);
    writer.WriteInt(kMVFreeLyricVoice, static_cast<int32_t>(voice));
    MVWriteLyric(lyric, writer);
    writer.EndContainer(kMVChunkFreeLyric);
}

// --- Reading ---------------------------------------------------------------

template <class S>
MVLoadedLyric MVReadLyric(MVScore& score, LSDFReader<S>& reader, LSDFReaderChunk<S>& chunk)
{
    // Fields are gathered in locals first, and the lyric is created only once the whole record has
    // been read. The early returns thus have nothing to free, and fields may come in any order.
    MVLoadedLyric loaded;
    if (!MVIsRecord(chunk))
        return loaded;
    // Stands for no verse read: as unsigned it becomes 4294967295, which fails the range test
    // after the loop.
    int32_t verse = -1;
    LStringLongTemplate<char> text;
    bool hyphen = false;
    bool extender = false;
    MVLyricFontRead font;
    bool coloured = false;
    LGuiColor colour{0, 0, 0};
    for (LSDFReaderChunkIterator<S> it(reader, chunk); it.IsValid(); it.StartNextChunk()) {
        LSDFReaderChunk<S>& field = it.GetChunk();
        bool b = false;
        switch (field.GetID()) {
        case kMVLyricVerse:
            MVReadIntField(field, verse);
            break;
        case kMVLyricText:
            if (!MVLyricsText(field, text))
                text.Empty();
            break;
        case kMVLyricHyphen:
            if (MVReadBoolField(field, b))
                hyphen = b;
            break;
        case kMVLyricExtender:
            if (MVReadBoolField(field, b))
                extender = b;
            break;
        case kMVChunkCellBinding:
            MVReadCellBinding(reader, field, loaded.binding);
            break;
        case kMVLyricFont:
            MVLyricsReadFont(reader, field, font);
            break;
        // The older fields sit directly in the lyric record and fill the same font as the nested
        // container. If both forms occur, the later accepted value wins for each part.
        case kMVLyricOldFamily:
        case kMVLyricOldSize:
        case kMVLyricFontStyle:
            MVLyricsFontField(field, kMVLyricOldFamily, kMVLyricOldSize, kMVLyricFontStyle, font);
            break;
        case kMVLyricColor: {
            LGuiColorAlpha c;
            if (field.GetType() != kLSDFTypeColorRGBAUInt8) {
                field.Skip();
            } else if (field.ReadColorRGBAUInt8(c)) {
                colour = LGuiColor{c.red, c.green, c.blue};
                coloured = true;
            }
            break;
        }
        default:
            field.Skip();
        }
    }
    if (static_cast<uint32_t>(verse) > kMVLyricLastVerse)
        return loaded;
    // An extender alone still draws its line; nothing at all is no lyric.
    if (!extender && text.IsEmpty())
        return loaded;
    // The verse is at most 5 here, so narrowing it loses nothing.
    MVLyric* lyric = score.CreateLyric(static_cast<unsigned char>(verse));
    if (!lyric)
        return loaded;
    score.AssignLyricString(*lyric, text);
    // The lyric and the layout are marked dirty only when a flag really changes.
    if (lyric->bHyphen != hyphen || lyric->bExtender != extender) {
        lyric->bHyphen = hyphen;
        lyric->bExtender = extender;
        lyric->Dirty();
        score.bLayoutDirty = true;
    }
    if (font.any)
        score.SetLyricFont(*lyric, font.family.GetString(), font.size, font.style);
    // Without a valid colour field the initial black is not applied, and the override bit stays
    // clear.
    if (coloured) {
        lyric->color = colour;
        lyric->overrides |= MVLyric::kOverrideColor;
        lyric->Dirty();
    }
    // From here the caller owns the lyric.
    loaded.lyric = lyric;
    return loaded;
}

template <class S>
void MVReadLyrics(MVScore& score, LSDFReader<S>& reader, LSDFReaderChunk<S>& chunk, LVector<MVLoadedLyric>& lyrics)
{
    if (!MVIsRecord(chunk))
        return;
    for (LSDFReaderChunkIterator<S> it(reader, chunk); it.IsValid(); it.StartNextChunk()) {
        LSDFReaderChunk<S>& child = it.GetChunk();
        if (child.GetID() != kMVChunkLyric) {
            child.Skip();
            continue;
        }
        MVLoadedLyric loaded = MVReadLyric(score, reader, child);
        // If the list cannot grow, the lyric has no other owner and is freed at once.
        if (loaded.lyric && !lyrics.Add(loaded))
            delete loaded.lyric;
    }
}

template <class S>
void MVReadFreeLyric(MVScore& score, LSDFReader<S>& reader, LSDFReaderChunk<S>& chunk,
                     LVector<MVLoadedFreeLyric>& lyrics)
{
    if (!MVIsRecord(chunk))
        return;
    MVLoadedFreeLyric record;
    for (LSDFReaderChunkIterator<S> it(reader, chunk); it.IsValid(); it.StartNextChunk()) {
        LSDFReaderChunk<S>& field = it.GetChunk();
        if (field.GetID() == kMVFreeLyricVoice) {
            MVReadIntField(field, record.voice);
        } else if (field.GetID() == kMVChunkLyric) {
            // A second lyric in one record replaces the first.
            MVLoadedLyric loaded = MVReadLyric(score, reader, field);
            // A second lyric that fails to load leaves the first in place.
            if (loaded.lyric) {
                delete record.loaded.lyric;
                record.loaded = loaded;
            }
        } else {
            field.Skip();
        }
    }
    // Tested after the loop, as the voice may follow the lyric in the record. Add comes last, so
    // the list takes over the lyric only when the voice is 0 to 3; in every other case, a voice of
    // 4 or a failed Add, it is deleted below.
    if (record.loaded.lyric && record.voice >= 0 && record.voice <= 3 && lyrics.Add(record))
        return;
    delete record.loaded.lyric;
}

template <class S>
void MVReadLyrics(MVScore& score, LSDFReader<S>& reader, LSDFReaderChunk<S>& chunk,
                  LVector<MVLoadedFreeLyric>& lyrics)
{
    if (!MVIsRecord(chunk))
        return;
    for (LSDFReaderChunkIterator<S> it(reader, chunk); it.IsValid(); it.StartNextChunk()) {
        LSDFReaderChunk<S>& child = it.GetChunk();
        if (child.GetID() == kMVChunkFreeLyric)
            MVReadFreeLyric(score, reader, child, lyrics);
        else
            child.Skip();
    }
}

// --- Attaching -------------------------------------------------------------

void MVAttachLoadedLyrics(MVScore& score, LVector<MVLoadedLyric>& lyrics, const LVector<MVLoadedNote>& notes)
{
    for (MVLoadedLyric& loaded : lyrics) {
        MVLyric* lyric = loaded.lyric;
        // The entry lets go of the lyric before its fate is decided, since it is then either
        // deleted or given to the score. The list never keeps a stale pointer.
        loaded.lyric = nullptr;
        if (!lyric)
            continue;
        MVNote* note = MVLyricsPlacedNote(notes, loaded.binding.noteIndex);
        if (!note) {
            delete lyric;
            continue;
        }
        MVCellBinding binding;
        binding.x = loaded.binding.x;
        binding.y = loaded.binding.y;
        binding.xOffset = loaded.binding.dx;
        binding.note = note;
        // AttachLyric is not told the note, so the binding that carries it has to be set first.
        score.SetLyricBinding(*lyric, binding);
        // At the end of the note's list: the lyrics come back in the order
        // they were written.
        score.AttachLyric(lyric, nullptr);
    }
    lyrics.SetCount(0);
}

// For lists that will not be attached. After MVAttachLoadedLyrics the list is empty, and calling
// this does nothing.
void MVDestroyLoadedLyrics(LVector<MVLoadedLyric>& lyrics)
{
    for (MVLoadedLyric& loaded : lyrics) {
        delete loaded.lyric;
        loaded.lyric = nullptr;
    }
    lyrics.SetCount(0);
}

void MVDestroyLoadedLyrics(LVector<MVLoadedFreeLyric>& lyrics)
{
    for (MVLoadedFreeLyric& record : lyrics) {
        delete record.loaded.lyric;
        record.loaded.lyric = nullptr;
    }
    lyrics.SetCount(0);
}

// --- Instances -------------------------------------------------------------

#define MV_SCORE_LYRICS_READERS(S)                                                                            \
    template MVLoadedLyric MVReadLyric<S>(MVScore&, LSDFReader<S>&, LSDFReaderChunk<S>&);                     \
    template void MVReadLyrics<S>(MVScore&, LSDFReader<S>&, LSDFReaderChunk<S>&, LVector<MVLoadedLyric>&);    \
    template void MVReadFreeLyric<S>(MVScore&, LSDFReader<S>&, LSDFReaderChunk<S>&,                           \
                                     LVector<MVLoadedFreeLyric>&);                                            \
    template void MVReadLyrics<S>(MVScore&, LSDFReader<S>&, LSDFReaderChunk<S>&, LVector<MVLoadedFreeLyric>&);
// The reader templates are defined in this source file, so other units can link only to the stream
// types instantiated here. Another stream type needs its own line.
MV_SCORE_LYRICS_READERS(LInputStreamFile)
MV_SCORE_LYRICS_READERS(LInputStreamBuffer)
#undef MV_SCORE_LYRICS_READERS
