/*
 * Writes a score's global settings as one nested chunk and reads them back: page and spacing,
 * fonts, title and score texts, tempo, lyric looks, watermark, voice colours and chord-name
 * defaults. Writing walks the score in a fixed order, opening a container for each nested record.
 * Reading loops over a record's children and switches on their ids, so order does not matter and
 * unknown ids are skipped. Most values go straight into the score once a read succeeds. Those that
 * belong together, or need another field to find their target, wait in locals until the loop ends.
 * The readers are templates over the input stream, instantiated at the bottom.
 */
#include "app/files/MVScoreGlobals.h"

#include <cmath>
#include <cstring>

#include "app/files/MVScoreFields.h"
#include "app/files/MVScoreFileChunks.h"
#include "app/model/MVBar.h"
#include "app/model/MVScore.h"
#include "library/core/LCharsets.h"
#include "library/core/LPaperSize.h"

namespace {

using Writer = LSDFWriter<LOutputStreamByteArray>;

// These numbers are stored in files, so changing one makes existing files unreadable in that
// field. Two runs must also stay consecutive because code computes with them: the seven modes from
// kMVClefRepetition (0x1301) to kMVPageNumberMode (0x1307), and the four voice colours from 0x1208
// to 0x120B.
enum : uint16_t {
    kMVFontRecord = 0x1340,
    kMVFontFamily = 0x1341,
    kMVFontSize = 0x1342,
    kMVFontStyle = 0x1343,

    kMVStaveHeight = 0x1101,
    kMVPaperSize = 0x1102,
    kMVPageWidth = 0x1103,
    kMVPageHeight = 0x1104,
    kMVBottomMargin = 0x1105,
    kMVPageAlignment = 0x1106,
    kMVSystemSpacingMM = 0x1107,
    kMVStaveSpacingMM = 0x1108,
    kMVSystemLeftMargin = 0x1201,
    kMVSystemRightMargin = 0x1202,
    kMVSystemSpacing = 0x1203,
    kMVStaveSpacing = 0x1204,
    kMVCellTextSize = 0x1205,
    kMVDynamicsScale = 0x1206,
    kMVShowPitchNames = 0x1207,
    kMVVoiceColor1 = 0x1208,
    kMVVoiceColor4 = 0x120B,
    kMVVoiceStemDirections = 0x120C,
    kMVClefRepetition = 0x1301,
    kMVTimeRepetition = 0x1302,
    kMVKeyRepetition = 0x1303,
    kMVPartLabelRepetition = 0x1304,
    kMVFullLabelRepetition = 0x1305,
    kMVMeasureNumberMode = 0x1306,
    kMVPageNumberMode = 0x1307,
    kMVPartFontFamily = 0x1311,
    kMVPartFontSize = 0x1312,
    kMVPartFontStyle = 0x1313,
    kMVTitleFontFamily = 0x1321,
    kMVTitleFontSize = 0x1322,
    kMVTitleFontStyle = 0x1323,
    kMVTitleText = 0x1324,
    kMVTitleSpacing = 0x1325,
    kMVTitleColor = 0x1326,
    kMVScoreTextRecord = 0x1351,
    kMVScoreTextType = 0x1352,
    kMVScoreTextContent = 0x1353,
    kMVRecordColor = 0x1354,
    kMVLyricsRecord = 0x1360,
    kMVLyricsVerses = 0x1361,
    kMVLyricsVerse = 0x1362,
    kMVLyricsVerseNumber = 0x1363,
    kMVTempo = 0x1401,
    kMVTempoBeatUnit = 0x1402,
    kMVSavedPath = 0x1500,
    kMVWatermarkTextRecord = 0x1700,
    kMVWatermarkShowText = 0x1701,
    kMVWatermarkText = 0x1702,
    kMVWatermarkTextColor = 0x1703,
    kMVWatermarkTextAlignX = 0x1704,
    kMVWatermarkTextAlignY = 0x1705,
    kMVWatermarkTextOpacity = 0x1706,
    kMVWatermarkImageRecord = 0x1707,
    kMVWatermarkShowImage = 0x1708,
    kMVWatermarkImagePath = 0x1709,
    kMVWatermarkImageSize = 0x170A,
    kMVWatermarkImageAlignX = 0x170B,
    kMVWatermarkImageAlignY = 0x170C,
    kMVWatermarkImageOpacity = 0x170D,
    kMVWatermarkDiagonal = 0x170E,
    kMVWatermarkAlternative = 0x170F,
    kMVChordNameRecord = 0x2D28,
};

// Beyond any page or font a score can use: a larger or non-finite value in
// a file is damage, and the field keeps its value.
constexpr float kMVLargestLength = 10000.0f;
// Bounds the tempo and the beat unit alike; both are read through one case with 1 as the least
// value.
constexpr int32_t kMVLargestTempo = 10000;

// The score's colours are handed to a writer call that takes an alpha as well, so full alpha is
// filled in here.
LGuiColorAlpha MVOpaque(const LGuiColor& colour)
{
    LGuiColorAlpha c;
    c.red = colour.red;
    c.green = colour.green;
    c.blue = colour.blue;
    c.alpha = 255;
    return c;
}

// Writers use this to leave out a default colour that is black; the reader then meets no colour
// chunk and the score keeps the colour it has.
bool MVIsBlack(const LGuiColor& c) { return c.red == 0 && c.green == 0 && c.blue == 0; }
// Decides whether a verse font is worth writing: it needs both a family name and a size above
// zero.
bool MVFontOfItsOwn(const LFontAttributes& font) { return font.szFamily[0] != '\0' && font.size > 0; }

// The starting value for reading a font record: whatever the record lacks keeps the value given
// here, such as the size 1.0. MVReadFont changes the unit once it accepts a size.
LFontAttributes MVEmptyFont() { return LFontAttributes("", 1.0f, 0, 0, 1.0f); }

// Writes the three stored parts of a font under ids the caller picks, so the same code serves the
// font record and the part and title fonts, which lie directly in the globals chunk. The size unit
// is not stored.
void MVWriteFontFields(Writer& writer, uint16_t familyID, uint16_t sizeID, uint16_t styleID,
                       const LFontAttributes& font)
{
    writer.WriteString(familyID, font.szFamily);
    writer.WriteFloat(sizeID, font.size);
    writer.WriteInt(styleID, font.style);
}

} // namespace

// --- Font record ----------------------------------------------------------

void MVWriteFont(const LFontAttributes& font, Writer& writer)
{
    // The end call names the same id as the start call, and containers close innermost first; the
    // other writers here keep to the same pairing.
    writer.StartContainer(kMVFontRecord);
    MVWriteFontFields(writer, kMVFontFamily, kMVFontSize, kMVFontStyle, font);
    writer.EndContainer(kMVFontRecord);
}

// Fills in the caller's font rather than returning a new one, so a part that is missing keeps what
// the caller put there. Callers that must know whether a font came test the family name
// afterwards.
template <class S>
void MVReadFont(LFontAttributes& font, LSDFReader<S>& reader, LSDFReaderChunk<S>& chunk)
{
    if (!MVIsRecord(chunk))
        return;
    for (LSDFReaderChunkIterator<S> it(reader, chunk); it.IsValid(); it.StartNextChunk()) {
        switch (it->GetID()) {
        case kMVFontFamily:
            MVReadTextField(it.GetChunk(), font.szFamily);
            break;
        case kMVFontSize:
            // The size and its unit change together: the file holds no unit, so an accepted size
            // is marked as kUnitContext. A size of 12000 lies beyond the limit and leaves both as
            // they were.
            if (MVReadFloatField(it.GetChunk(), font.size, 0.0f, kMVLargestLength))
                font.sizeUnit = LFontAttributes::kUnitContext;
            break;
        case kMVFontStyle:
            MVReadIntField(it.GetChunk(), font.style, 0, 15);
            break;
        default:
            // A child with an unknown id is passed over, so the walk goes on to the next one.
            it->Skip();
        }
    }
}

// --- Score texts -----------------------------------------------------------

void MVWriteScoreText(const MVText& text, Writer& writer)
{
    writer.StartContainer(kMVScoreTextRecord);
    writer.WriteInt(kMVScoreTextType, text.type);
    writer.WriteString(kMVScoreTextContent, text.text.GetString());
    MVWriteFont(text.font, writer);
    writer.WriteColorRGBAUInt8(kMVRecordColor, MVOpaque(text.color));
    writer.EndContainer(kMVScoreTextRecord);
}

// Collects the whole record before touching the score, since the type that picks the target text
// may come after the other fields. All collected values are then applied together, so a record
// without a font still sets the text's size, to the 1.0 of MVEmptyFont.
template <class S>
void MVLoadScoreText(MVScore& score, LSDFReader<S>& reader, LSDFReaderChunk<S>& chunk)
{
    if (!MVIsRecord(chunk))
        return;
    int32_t type = -1;
    LStringLongTemplate<char> content;
    LFontAttributes font = MVEmptyFont();
    LGuiColor colour;
    for (LSDFReaderChunkIterator<S> it(reader, chunk); it.IsValid(); it.StartNextChunk()) {
        switch (it->GetID()) {
        case kMVScoreTextType:
            MVReadIntField(it.GetChunk(), type);
            break;
        case kMVScoreTextContent:
            MVReadTextField(it.GetChunk(), content);
            break;
        case kMVFontRecord:
            MVReadFont(font, reader, it.GetChunk());
            break;
        case kMVRecordColor:
            MVReadColorField(it.GetChunk(), colour);
            break;
        default:
            it->Skip();
        }
    }
    // The number comes from the file, so it is held to the range of the enumeration before the
    // cast; a type outside it drops the whole record.
    if (type < MVTextTypeTitle || type > MVTextTypeCopyright)
        return;
    MVText* text = score.GetScoreText(static_cast<MVTextType>(type));
    if (!text)
        return;
    // The font is copied member by member, with the name bounded by the target's own array. A
    // member added to LFontAttributes is not carried over here until it gets a line of its own.
    utf8strlcpy(text->font.szFamily, font.szFamily, sizeof(text->font.szFamily));
    text->font.size = font.size;
    text->font.sizeUnit = font.sizeUnit;
    text->font.secondFactor = font.secondFactor;
    text->font.style = font.style;
    text->SetText(content.GetString());
    text->color = colour;
    // Content and font have both changed by now, so the text's link is marked stale first and then
    // the score's layout.
    text->link.Dirty();
    score.bLayoutDirty = true;
}

// --- Lyric properties ------------------------------------------------------

namespace {

// Finds the font set for one verse. Verse 0 has a member of its own and verse n uses entry n - 1,
// so verse 3 reads entry 2. The output may be overwritten even when the result is false, so
// callers use it only on true.
bool MVVerseFont(const MVScore& score, unsigned verse, LFontAttributes& font)
{
    // Verse 0 has to be handled first: verse is unsigned, and 0 - 1 would wrap round to a huge
    // index.
    if (verse == 0)
        font = score.verse0LyricFont;
    else if (verse - 1 < score.verseLyricFonts.GetCount())
        font = score.verseLyricFonts[verse - 1];
    else
        return false;
    return MVFontOfItsOwn(font);
}

// The counterpart of MVVerseFont for colours. A colour has no value that means unset, so a
// separate flag decides; for verse 0 the colour is copied out even when the flag says it is not
// set.
bool MVVerseColor(const MVScore& score, unsigned verse, LGuiColor& colour)
{
    if (verse == 0) {
        colour = score.verse0LyricColor;
        return score.bVerse0ColorSet;
    }
    const uint64_t i = verse - 1;
    // Colours and their flags live in two arrays, so the index is checked against both counts
    // before either is read.
    if (i >= score.verseLyricColors.GetCount() || i >= score.verseLyricColorSet.GetCount() ||
        !score.verseLyricColorSet[i])
        return false;
    colour = score.verseLyricColors[i];
    return true;
}

} // namespace

// Writes the default font and colour first, then a container of verses holding just those with a
// font or colour of their own. If only verse 2 has a colour, there is one verse record, with the
// number 2 and that colour. The container of verses is written even when it stays empty.
void MVWriteScoreLyricsProp(const MVScore& score, Writer& writer)
{
    writer.StartContainer(kMVLyricsRecord);
    MVWriteFont(score.defaultLyricFont, writer);
    if (!MVIsBlack(score.defaultLyricColor))
        writer.WriteColorRGBAUInt8(kMVRecordColor, MVOpaque(score.defaultLyricColor));
    writer.StartContainer(kMVLyricsVerses);
    // The upper limit matches the check in MVLoadScoreLyricsVerseProp, which drops numbers above
    // 5; the two must be changed together.
    for (unsigned verse = 0; verse <= 5; ++verse) {
        LFontAttributes font;
        LGuiColor colour;
        const bool ownFont = MVVerseFont(score, verse, font);
        const bool ownColor = MVVerseColor(score, verse, colour);
        if (!ownFont && !ownColor)
            continue;
        writer.StartContainer(kMVLyricsVerse);
        // Verses without settings are left out, so a record's position does not tell its verse and
        // the number has to be stored.
        writer.WriteInt(kMVLyricsVerseNumber, static_cast<int32_t>(verse));
        if (ownFont)
            MVWriteFont(font, writer);
        if (ownColor)
            writer.WriteColorRGBAUInt8(kMVRecordColor, MVOpaque(colour));
        writer.EndContainer(kMVLyricsVerse);
    }
    writer.EndContainer(kMVLyricsVerses);
    writer.EndContainer(kMVLyricsRecord);
}

// Reads one verse record into locals and applies it at the end, because the setters need the verse
// number and it may follow the font or colour.
template <class S>
void MVLoadScoreLyricsVerseProp(MVScore& score, LSDFReader<S>& reader, LSDFReaderChunk<S>& chunk)
{
    if (!MVIsRecord(chunk))
        return;
    int32_t verse = -1;
    LFontAttributes font = MVEmptyFont();
    LGuiColor colour;
    bool colourRead = false;
    for (LSDFReaderChunkIterator<S> it(reader, chunk); it.IsValid(); it.StartNextChunk()) {
        switch (it->GetID()) {
        case kMVLyricsVerseNumber:
            MVReadIntField(it.GetChunk(), verse);
            break;
        case kMVFontRecord:
            MVReadFont(font, reader, it.GetChunk());
            break;
        case kMVRecordColor:
            // The read stands to the left of the || so that it runs even when an earlier colour
            // was read; the other way round, a second colour chunk would be left unread. One
            // success is enough to keep the flag set.
            colourRead = MVReadColorField(it.GetChunk(), colour) || colourRead;
            break;
        default:
            it->Skip();
        }
    }
    // This also catches a record without a number, since verse is then still -1. It has to come
    // before the casts below, where -1 would turn into 255.
    if (verse < 0 || verse > 5)
        return;
    // A font without a family name counts as not given, so a record that holds just a colour
    // leaves the verse's font alone.
    if (font.szFamily[0])
        score.SetLyricFont(static_cast<unsigned char>(verse), font);
    if (colourRead)
        score.SetLyricColor(static_cast<unsigned char>(verse), colour);
}

// Applies the default font and colour as they are met and hands each verse record to
// MVLoadScoreLyricsVerseProp.
template <class S>
void MVLoadScoreLyricsProp(MVScore& score, LSDFReader<S>& reader, LSDFReaderChunk<S>& chunk)
{
    if (!MVIsRecord(chunk))
        return;
    for (LSDFReaderChunkIterator<S> it(reader, chunk); it.IsValid(); it.StartNextChunk()) {
        switch (it->GetID()) {
        case kMVFontRecord: {
            LFontAttributes font = MVEmptyFont();
            MVReadFont(font, reader, it.GetChunk());
            if (font.szFamily[0])
                score.SetDefaultLyricFont(font);
            break;
        }
        case kMVRecordColor: {
            LGuiColor colour;
            if (MVReadColorField(it.GetChunk(), colour))
                score.SetDefaultLyricColor(colour);
            break;
        }
        case kMVLyricsVerses:
            // The break leaves the switch and not the loop, so when the list of verses is no
            // proper record the remaining children are still read.
            if (!MVIsRecord(it.GetChunk()))
                break;
            // A second iterator walks one level down on the same reader; the outer loop moves on
            // once this one has run out of verses.
            for (LSDFReaderChunkIterator<S> verses(reader, it.GetChunk()); verses.IsValid();
                 verses.StartNextChunk()) {
                if (verses->GetID() == kMVLyricsVerse)
                    MVLoadScoreLyricsVerseProp(score, reader, verses.GetChunk());
                else
                    verses->Skip();
            }
            break;
        default:
            it->Skip();
        }
    }
}

// --- Watermark ---------------------------------------------------------------

void MVWriteWatermarkText(const MVWatermarkOption& option, Writer& writer)
{
    // The text and the image of the watermark are two separate records, although both are kept in
    // the score's one watermark option.
    writer.StartContainer(kMVWatermarkTextRecord);
    writer.WriteBool(kMVWatermarkShowText, option.bShowText);
    writer.WriteString(kMVWatermarkText, option.szText);
    MVWriteFont(option.font, writer);
    writer.WriteColorRGBAUInt8(kMVWatermarkTextColor, MVOpaque(option.color));
    writer.WriteInt(kMVWatermarkTextAlignX, option.textHorizontalAlignment);
    writer.WriteInt(kMVWatermarkTextAlignY, option.textVerticalAlignment);
    writer.WriteInt(kMVWatermarkTextOpacity, option.textOpacity);
    writer.WriteBool(kMVWatermarkDiagonal, option.bDiagonal);
    writer.WriteBool(kMVWatermarkAlternative, option.bAlternativeLayout);
    writer.EndContainer(kMVWatermarkTextRecord);
}

// Reads straight into the score's watermark, so a field that is missing or out of range keeps the
// value already there. The image half of the option is not touched.
template <class S>
void MVLoadWatermarkText(MVScore* score, LSDFReader<S>& reader, LSDFReaderChunk<S>& chunk)
{
    if (!MVIsRecord(chunk) || !score)
        return;
    MVWatermarkOption& option = score->watermark;
    for (LSDFReaderChunkIterator<S> it(reader, chunk); it.IsValid(); it.StartNextChunk()) {
        switch (it->GetID()) {
        case kMVWatermarkShowText:
            MVReadBoolField(it.GetChunk(), option.bShowText);
            break;
        case kMVWatermarkText:
            MVReadTextField(it.GetChunk(), option.szText);
            break;
        case kMVFontRecord: {
            // The font is built afresh and assigned whole, so parts the record lacks come from
            // MVEmptyFont and not from the watermark's previous font.
            LFontAttributes font = MVEmptyFont();
            MVReadFont(font, reader, it.GetChunk());
            option.font = font;
            break;
        }
        case kMVWatermarkTextColor:
            MVReadColorField(it.GetChunk(), option.color);
            break;
        case kMVWatermarkTextAlignX:
            MVReadIntField(it.GetChunk(), option.textHorizontalAlignment, 0, 2);
            break;
        case kMVWatermarkTextAlignY:
            MVReadIntField(it.GetChunk(), option.textVerticalAlignment, 0, 2);
            break;
        case kMVWatermarkTextOpacity:
            MVReadIntField(it.GetChunk(), option.textOpacity, 0, 100);
            break;
        case kMVWatermarkDiagonal:
            MVReadBoolField(it.GetChunk(), option.bDiagonal);
            break;
        case kMVWatermarkAlternative:
            MVReadBoolField(it.GetChunk(), option.bAlternativeLayout);
            break;
        default:
            it->Skip();
        }
    }
}

// Stores the path of the image and how it is shown, not the picture itself.
void MVWriteWatermarkImage(const MVWatermarkOption& option, Writer& writer)
{
    writer.StartContainer(kMVWatermarkImageRecord);
    writer.WriteBool(kMVWatermarkShowImage, option.bShowImage);
    writer.WriteString(kMVWatermarkImagePath, option.szImagePath);
    writer.WriteInt(kMVWatermarkImageSize, option.imageSize);
    writer.WriteInt(kMVWatermarkImageAlignX, option.imageHorizontalAlignment);
    writer.WriteInt(kMVWatermarkImageAlignY, option.imageVerticalAlignment);
    writer.WriteInt(kMVWatermarkImageOpacity, option.imageOpacity);
    writer.EndContainer(kMVWatermarkImageRecord);
}

// Works like MVLoadWatermarkText on the other half of the same option, but must also keep the
// cached image in step with the settings it reads.
template <class S>
void MVLoadWatermarkImage(MVScore* score, LSDFReader<S>& reader, LSDFReaderChunk<S>& chunk)
{
    if (!MVIsRecord(chunk) || !score)
        return;
    MVWatermarkOption& option = score->watermark;
    for (LSDFReaderChunkIterator<S> it(reader, chunk); it.IsValid(); it.StartNextChunk()) {
        switch (it->GetID()) {
        case kMVWatermarkShowImage:
            // An accepted value drops the cached image, so that one made under the earlier setting
            // is not used further; a failed read leaves the cache alone. The opacity below is
            // handled the same way.
            if (MVReadBoolField(it.GetChunk(), option.bShowImage))
                option.cachedImage.Destroy();
            break;
        case kMVWatermarkImagePath: {
            // The path is read into a local and passed to the setter only on success, so a damaged
            // chunk leaves the present path in place.
            LStringLongTemplate<char> path;
            if (MVReadTextField(it.GetChunk(), path))
                option.SetWatermarkImagePath(path.GetString());
            break;
        }
        case kMVWatermarkImageSize:
            // The least size is 1, so 0 is turned down, while the opacity below may be as low as
            // 0.
            MVReadIntField(it.GetChunk(), option.imageSize, 1, 100);
            break;
        case kMVWatermarkImageAlignX:
            MVReadIntField(it.GetChunk(), option.imageHorizontalAlignment, 0, 2);
            break;
        case kMVWatermarkImageAlignY:
            MVReadIntField(it.GetChunk(), option.imageVerticalAlignment, 0, 2);
            break;
        case kMVWatermarkImageOpacity:
            if (MVReadIntField(it.GetChunk(), option.imageOpacity, 0, 100))
                option.cachedImage.Destroy();
            break;
        default:
            it->Skip();
        }
    }
}

// --- Chord-name defaults -----------------------------------------------------

void MVWriteChordNameDefault(const MVScore& score, Writer& writer)
{
    // A chord-name colour that is black is left out, as with the default lyric colour.
    writer.StartContainer(kMVChordNameRecord);
    MVWriteFont(score.chordNameFont, writer);
    if (!MVIsBlack(score.chordNameColor))
        writer.WriteColorRGBAUInt8(kMVRecordColor, MVOpaque(score.chordNameColor));
    writer.EndContainer(kMVChordNameRecord);
}

template <class S>
void MVLoadChordNameDefault(MVScore& score, LSDFReader<S>& reader, LSDFReaderChunk<S>& chunk)
{
    if (!MVIsRecord(chunk))
        return;
    for (LSDFReaderChunkIterator<S> it(reader, chunk); it.IsValid(); it.StartNextChunk()) {
        switch (it->GetID()) {
        case kMVFontRecord: {
            LFontAttributes font = MVEmptyFont();
            MVReadFont(font, reader, it.GetChunk());
            // Without a family name the record gave no usable font, and the score keeps the one it
            // has.
            if (font.szFamily[0])
                score.chordNameFont = font;
            break;
        }
        case kMVRecordColor:
            MVReadColorField(it.GetChunk(), score.chordNameColor);
            break;
        default:
            it->Skip();
        }
    }
}

// --- The globals chunk -------------------------------------------------------

void MVWriteGlobals(const MVScore* score, Writer& writer)
{
    // A null score writes nothing at all, not even an empty container.
    if (!score)
        return;
    const MVScore& s = *score;
    writer.StartContainer(kMVChunkGlobals);
    writer.WriteFloat(kMVStaveHeight, s.staveHeight);
    writer.WriteInt(kMVPaperSize, s.paperSize);
    writer.WriteFloat(kMVPageWidth, s.pageWidth);
    writer.WriteFloat(kMVPageHeight, s.pageHeight);
    writer.WriteFloat(kMVBottomMargin, s.bottomMargin);
    writer.WriteInt(kMVPageAlignment, s.pageAlignment);
    writer.WriteFloat(kMVSystemSpacingMM, s.systemSpacingMM);
    writer.WriteFloat(kMVStaveSpacingMM, s.staveSpacingMM);
    writer.WriteFloat(kMVSystemLeftMargin, s.systemLeftOffset);
    writer.WriteFloat(kMVSystemRightMargin, s.systemRightOffset);
    writer.WriteFloat(kMVSystemSpacing, s.systemSpacing);
    writer.WriteFloat(kMVStaveSpacing, s.staveSpacing);
    writer.WriteFloat(kMVCellTextSize, s.defaultCellTextSize);
    writer.WriteFloat(kMVDynamicsScale, s.dynamicsScale);
    // Written only when switched on. A file without this field therefore leaves the flag at
    // whatever the score held before loading.
    if (s.bShowPitchNames)
        writer.WriteInt(kMVShowPitchNames, 1);
    writer.WriteInt(kMVClefRepetition, s.clefRepetition);
    writer.WriteInt(kMVTimeRepetition, s.timeRepetition);
    writer.WriteInt(kMVKeyRepetition, s.keyRepetition);
    writer.WriteInt(kMVPartLabelRepetition, s.partLabelRepetition);
    writer.WriteInt(kMVFullLabelRepetition, s.fullLabelRepetition);
    writer.WriteInt(kMVMeasureNumberMode, s.measureNumberMode);
    writer.WriteInt(kMVPageNumberMode, s.pageNumberMode);
    MVWriteFontFields(writer, kMVPartFontFamily, kMVPartFontSize, kMVPartFontStyle, s.partLabelFont);
    // The title has field ids of its own for font, text, spacing and colour, unlike the three
    // score texts below, which share one record layout.
    MVWriteFontFields(writer, kMVTitleFontFamily, kMVTitleFontSize, kMVTitleFontStyle, s.title.font);
    writer.WriteString(kMVTitleText, s.title.text.GetString());
    writer.WriteFloat(kMVTitleSpacing, s.titleSpacing);
    writer.WriteColorRGBAUInt8(kMVTitleColor, MVOpaque(s.title.color));
    MVWriteScoreText(s.composerText, writer);
    MVWriteScoreText(s.lyricistText, writer);
    MVWriteScoreText(s.copyrightText, writer);
    // A score without bars keeps its own default tempo.
    const MVBar* first = s.GetBar(0);
    // The first bar's tempo wins over the score's own: with 120 in the score and 90 in bar 0, the
    // file gets 90. MVLoadGlobals puts the value back into both places.
    writer.WriteInt(kMVTempo, static_cast<int32_t>(first ? first->tempo : s.tempo));
    writer.WriteInt(kMVTempoBeatUnit, static_cast<int32_t>(first ? first->tempoBeatUnit : s.tempoBeatUnit));
    MVWriteScoreLyricsProp(s, writer);
    // The path is kept as information; MVLoadGlobals skips it and leaves the score's path alone.
    if (s.szFilePath[0])
        writer.WriteString(kMVSavedPath, s.szFilePath);
    MVWriteWatermarkText(s.watermark, writer);
    MVWriteWatermarkImage(s.watermark, writer);
    // Four colours are written in any case, with default ones when the score has no colour array.
    // The id is computed from the index: i = 3 gives 0x1208 + 3 = 0x120B, which is kMVVoiceColor4.
    for (int i = 0; i < 4; ++i)
        writer.WriteColorRGBAUInt8(static_cast<uint16_t>(kMVVoiceColor1 + i),
                                   MVOpaque(s.voiceColors ? s.voiceColors[i] : LGuiColor{}));
    writer.WriteBool(kMVVoiceStemDirections, s.bVoiceStemDirections);
    MVWriteChordNameDefault(s, writer);
    writer.EndContainer(kMVChunkGlobals);
}

// Reads the globals into the score field by field. A rejected value leaves its target unchanged
// and the loop goes on, so one damaged field does not cost the others. A null score or a chunk
// that is no record changes nothing.
template <class S>
void MVLoadGlobals(MVScore* score, LSDFReader<S>& reader, LSDFReaderChunk<S>& chunk)
{
    if (!score || !MVIsRecord(chunk))
        return;
    MVScore& s = *score;
    // Paper size, width and height belong together and may come in any order, so they wait here
    // for a single SetPageSize call after the loop. That call is made even when the chunk has none
    // of them, and the page is then 210 by 297, the A4 measures in millimetres.
    int32_t paperSize = 5;
    float pageWidth = 210.0f;
    float pageHeight = 297.0f;
    // Both fonts start from the default name and replace the score's fonts after the loop, whether
    // or not the chunk had fields for them.
    LFontAttributes partFont(MVGetDefaultFontName(), 0.5f, LFontAttributes::kUnitContext, 2, 1.0f);
    LFontAttributes titleFont(MVGetDefaultFontName(), 10.0f, LFontAttributes::kUnitContext, 0, 1.0f);
    for (LSDFReaderChunkIterator<S> it(reader, chunk); it.IsValid(); it.StartNextChunk()) {
        LSDFReaderChunk<S>& field = it.GetChunk();
        const uint16_t id = it->GetID();
        switch (id) {
        case kMVPaperSize:
            MVReadIntField(field, paperSize, 0, kLPaperSizeCustom);
            break;
        case kMVPageWidth:
            MVReadFloatField(field, pageWidth, 1.0f, kMVLargestLength);
            break;
        case kMVPageHeight:
            MVReadFloatField(field, pageHeight, 1.0f, kMVLargestLength);
            break;
        case kMVStaveHeight:
            // bPartsDirty is set here and for the two MM spacings only when the value was
            // accepted, whereas bLayoutDirty is set after the loop whatever was read. The least
            // height of 0.1 keeps zero and negative staves out.
            if (MVReadFloatField(field, s.staveHeight, 0.1f, kMVLargestLength))
                s.bPartsDirty = true;
            break;
        case kMVSystemSpacingMM:
            // Both MM spacings may be negative, while kMVSystemSpacing and kMVStaveSpacing further
            // down start at 0.
            if (MVReadFloatField(field, s.systemSpacingMM, -kMVLargestLength, kMVLargestLength))
                s.bPartsDirty = true;
            break;
        case kMVStaveSpacingMM:
            if (MVReadFloatField(field, s.staveSpacingMM, -kMVLargestLength, kMVLargestLength))
                s.bPartsDirty = true;
            break;
        case kMVBottomMargin:
            if (MVReadFloatField(field, s.bottomMargin, 0.0f, kMVLargestLength))
                s.bLayoutDirty = true;
            break;
        case kMVPageAlignment: {
            // Read as a plain integer and held to the range of the enumeration, so the cast below
            // cannot produce a value outside it.
            int32_t alignment = 0;
            if (MVReadIntField(field, alignment, MVPageAlignmentHorizontal, MVPageAlignmentVertical))
                s.SetPageAlignment(static_cast<MVPageAlignmentType>(alignment));
            break;
        }
        case kMVSystemLeftMargin:
            MVReadFloatField(field, s.systemLeftOffset, -kMVLargestLength, kMVLargestLength);
            break;
        case kMVSystemRightMargin:
            MVReadFloatField(field, s.systemRightOffset, -kMVLargestLength, kMVLargestLength);
            break;
        case kMVSystemSpacing:
            MVReadFloatField(field, s.systemSpacing, 0.0f, kMVLargestLength);
            break;
        case kMVStaveSpacing:
            MVReadFloatField(field, s.staveSpacing, 0.0f, kMVLargestLength);
            break;
        case kMVCellTextSize:
            MVReadFloatField(field, s.defaultCellTextSize, 0.0f, kMVLargestLength);
            break;
        case kMVDynamicsScale:
            if (MVReadFloatField(field, s.dynamicsScale, 0.0f, kMVLargestLength))
                s.bLayoutDirty = true;
            break;
        case kMVShowPitchNames: {
            // Stored as an integer, of which anything but 0 counts as on.
            int32_t shown = 0;
            if (MVReadIntField(field, shown))
                s.bShowPitchNames = shown != 0;
            break;
        }
        case kMVClefRepetition:
        case kMVTimeRepetition:
        case kMVKeyRepetition:
        case kMVPartLabelRepetition:
        case kMVFullLabelRepetition:
        case kMVMeasureNumberMode:
        case kMVPageNumberMode: {
            // The id picks the target: kMVMeasureNumberMode is 0x1306, less 0x1301 gives 5, the
            // entry for measureNumberMode. The entries must therefore stand in the order of the
            // ids, and a new mode needs its id, its case label and its entry added in step.
            int32_t* modes[] = {&s.clefRepetition,      &s.timeRepetition,    &s.keyRepetition,
                                &s.partLabelRepetition, &s.fullLabelRepetition, &s.measureNumberMode,
                                &s.pageNumberMode};
            // The modes are small enumerations; a negative or huge value
            // is damage and leaves the mode as it was.
            if (MVReadIntField(field, *modes[id - kMVClefRepetition], 0, 255))
                s.bLayoutDirty = true;
            break;
        }
        case kMVPartFontFamily:
            MVReadTextField(field, partFont.szFamily);
            break;
        case kMVPartFontStyle:
            MVReadIntField(field, partFont.style, 0, 15);
            break;
        case kMVTitleFontFamily:
            MVReadTextField(field, titleFont.szFamily);
            break;
        case kMVTitleFontSize:
            // No unit has to be set with the size, unlike in MVReadFont, because titleFont already
            // starts out with kUnitContext.
            MVReadFloatField(field, titleFont.size, 0.0f, kMVLargestLength);
            break;
        case kMVTitleFontStyle:
            MVReadIntField(field, titleFont.style, 0, 15);
            break;
        case kMVTitleText: {
            // The text is applied at once, but the title's font follows after the loop, which is
            // why the title's link is marked stale a second time there.
            LStringLongTemplate<char> text;
            if (MVReadTextField(field, text)) {
                s.title.SetText(text.GetString());
                s.title.link.Dirty();
                s.bLayoutDirty = true;
            }
            break;
        }
        case kMVTitleSpacing:
            if (MVReadFloatField(field, s.titleSpacing, -kMVLargestLength, kMVLargestLength))
                s.bLayoutDirty = true;
            break;
        case kMVTitleColor:
            MVReadColorField(field, s.title.color);
            break;
        case kMVScoreTextRecord:
            MVLoadScoreText(s, reader, field);
            break;
        case kMVTempo:
        case kMVTempoBeatUnit: {
            int32_t value = 0;
            // A tempo or beat unit of 0 falls below the least value of 1, and then neither the
            // score nor its first bar is changed.
            if (!MVReadIntField(field, value, 1, kMVLargestTempo))
                break;
            // The value goes into the score and, when there is one, into its first bar too, since
            // MVWriteGlobals prefers the bar. Bars have a chunk of their own that is written after
            // this one, so while a file is loading the score's own fields may be the only place
            // for it.
            MVBar* first = s.GetBar(0);
            if (id == kMVTempo) {
                s.tempo = static_cast<uint32_t>(value);
                if (first)
                    first->tempo = s.tempo;
            } else {
                s.tempoBeatUnit = static_cast<uint32_t>(value);
                if (first)
                    first->tempoBeatUnit = s.tempoBeatUnit;
            }
            // Shared by both ids, so the bar is marked changed whichever of its two values was
            // set.
            if (first)
                first->MarkChanged();
            break;
        }
        case kMVLyricsRecord:
            MVLoadScoreLyricsProp(s, reader, field);
            break;
        case kMVSavedPath:
            // Where the score was when it was saved: only a hint. Where it
            // is saved next is where it was loaded from, which the caller
            // knows, never what the file says.
            field.Skip();
            break;
        case kMVWatermarkTextRecord:
            MVLoadWatermarkText(score, reader, field);
            break;
        case kMVWatermarkImageRecord:
            MVLoadWatermarkImage(score, reader, field);
            break;
        // The second and third colours have no names in the enumeration, so their ids are spelled
        // as offsets from the first.
        case kMVVoiceColor1:
        case kMVVoiceColor1 + 1:
        case kMVVoiceColor1 + 2:
        case kMVVoiceColor4:
            // The id gives the index: 0x120A less 0x1208 is 2, the third colour. Without a colour
            // array there is nowhere to read to, so the chunk is skipped explicitly; a read that
            // was tried and failed gets no further skip.
            if (s.voiceColors && MVReadColorField(field, s.voiceColors[id - kMVVoiceColor1]))
                s.bLayoutDirty = true;
            else if (!s.voiceColors)
                field.Skip();
            break;
        case kMVVoiceStemDirections:
            MVReadBoolField(field, s.bVoiceStemDirections);
            break;
        case kMVChordNameRecord:
            MVLoadChordNameDefault(s, reader, field);
            break;
        default:
            field.Skip();
        }
    }
    // From here on the collected values are applied, after the last field, so that their order in
    // the file makes no difference.
    s.SetPageSize(paperSize, pageWidth, pageHeight);
    s.partLabelFont = partFont;
    s.title.font = titleFont;
    s.title.link.Dirty();
    s.bLayoutDirty = true;
}

// The reader templates are defined in this source file, so other sources can link only to the
// versions instantiated here. A new reader used elsewhere needs a line in the macro, and a new
// stream type needs another use of it below.
#define MV_SCORE_GLOBALS_READERS(S)                                                                      \
    template void MVLoadGlobals<S>(MVScore*, LSDFReader<S>&, LSDFReaderChunk<S>&);                     \
    template void MVReadFont<S>(LFontAttributes&, LSDFReader<S>&, LSDFReaderChunk<S>&);                \
    template void MVLoadScoreText<S>(MVScore&, LSDFReader<S>&, LSDFReaderChunk<S>&);                   \
    template void MVLoadScoreLyricsProp<S>(MVScore&, LSDFReader<S>&, LSDFReaderChunk<S>&);             \
    template void MVLoadScoreLyricsVerseProp<S>(MVScore&, LSDFReader<S>&, LSDFReaderChunk<S>&);        \
    template void MVLoadWatermarkText<S>(MVScore*, LSDFReader<S>&, LSDFReaderChunk<S>&);               \
    template void MVLoadWatermarkImage<S>(MVScore*, LSDFReader<S>&, LSDFReaderChunk<S>&);              \
    template void MVLoadChordNameDefault<S>(MVScore&, LSDFReader<S>&, LSDFReaderChunk<S>&);
MV_SCORE_GLOBALS_READERS(LInputStreamFile)
MV_SCORE_GLOBALS_READERS(LInputStreamBuffer)
#undef MV_SCORE_GLOBALS_READERS
