// The score header of a MusicXML document (credits, identification, page
// layout, fonts) and the part list (names, programs, percussion
// instruments).

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "app/interchange/MVMusicXMLToScore.h"
#include "app/model/MVDrumKitMap.h"
#include "library/core/LCharsets.h"

namespace {

// Turns the header of a MusicXML tree into score texts, staff height, page size, margins and
// default fonts, and its part list into part names, MIDI programs and drum kit maps. In
// SetScoreCredits typed credits are written at once, untyped ones get a role from their place on
// the page, and the title and identification elements serve what is still open. SetStaffAttributes
// and SetMidiInstruments find their part through an index sorted by id, which FindScorePart builds
// on first use. SetMidiInstruments has to run before the notes of a percussion part, because
// GetUnpitchedInstrument resolves a note through the instrument list and the kit id it leaves
// behind.
enum MVMusicXMLCreditKind {
    // The first three values are passed on unconverted as MVTextType, so their numbers must stay
    // equal to those of the title, composer and lyricist texts.
    kCreditTitle = 0,
    kCreditComposer = 1,
    kCreditLyricist = 2,
    kCreditRights = 3,
    // Values 4 to 6 are the remaining rows of the name table in MVMusicXMLCreditKind. Such credits
    // are recognised but neither written nor offered for placement by position.
    kCreditOther = 7,
};

float MVMusicXMLGetFontSizeMM(const LXMLElement& element)
{
    // A point is 1/72 inch, so 12 points give 12 / 72 * 25.4 = 4.23 mm. The result 0 means that no
    // usable size was given, and callers then keep the size they have.
    const double points = MVMusicXMLParseDouble(MVMusicXMLAttribute(element, "font-size", "0"), 0);
    return points > 0 && points < 10000 ? static_cast<float>(points / 72.0 * 25.4) : 0.0f;
}

int MVMusicXMLGetFontStyle(const LXMLElement& element)
{
    int style = 0;
    if (!std::strcmp(MVMusicXMLAttribute(element, "font-style", ""), "italic"))
        style |= LFontAttributes::kItalic;
    if (!std::strcmp(MVMusicXMLAttribute(element, "font-weight", ""), "bold"))
        style |= LFontAttributes::kBold;
    return style;
}

LFontAttributes MVMusicXMLFont(const LXMLElement& element)
{
    LFontAttributes font;
    // An empty family marks "not given", so that a default family of LFontAttributes is not taken
    // for one named by the file.
    font.SetFamily("");
    const char* family = MVMusicXMLAttribute(element, "font-family", "");
    if (family[0])
        font.SetFamily(family);
    font.size = MVMusicXMLGetFontSizeMM(element);
    font.sizeUnit = LFontAttributes::kUnitContext;
    font.secondFactor = 1.0f;
    font.style = MVMusicXMLGetFontStyle(element);
    return font;
}

// Merges a credit's font into the text's own: family and size change only when the credit names
// them. A type outside 0 to 3 leaves the text untouched.
void MVMusicXMLSetCreditsFont(MVScore& score, int type, const LFontAttributes& font)
{
    MVText* text = type >= 0 && type <= 3 ? score.GetScoreText(static_cast<MVTextType>(type)) : nullptr;
    if (!text)
        return;
    if (font.szFamily[0])
        text->font.SetFamily(font.szFamily);
    // The style is replaced even when the credit names none, so a text that was bold by default
    // becomes plain.
    text->font.style = font.style;
    if (font.size > 0) {
        text->font.size = font.size;
        text->font.sizeUnit = LFontAttributes::kUnitContext;
    }
    text->link.Dirty();
}

void MVMusicXMLSetScoreText(MVScore& score, int type, const char* content, const LFontAttributes& font)
{
    MVText* text = score.GetScoreText(static_cast<MVTextType>(type));
    if (!text)
        return;
    text->SetText(content);
    MVMusicXMLSetCreditsFont(score, type, font);
    text->link.Dirty();
    score.bLayoutDirty = true;
}

// Maps the credit type to its row number in the table. The comparison is exact, so "Title" with a
// capital counts as kCreditOther, as does a credit without a type.
int MVMusicXMLCreditKind(const LXMLElement& credit)
{
    const LXMLElement* type = credit.GetElement("credit-type");
    if (!type)
        return kCreditOther;
    const char* text = MVMusicXMLChildText(credit, "credit-type");
    static const char* const names[] = {"title",    "composer", "lyricist",   "rights",
                                        "subtitle", "arranger", "page number"};
    for (int i = 0; i < 7; ++i)
        if (!std::strcmp(text, names[i]))
            return i;
    return kCreditOther;
}

// The candidate that best fits; removed from the list and returned (the
// caller frees it), or null.
template <class Better>
MVCreditsData* MVMusicXMLTakeCredit(LList<MVCreditsData>& list, Better better)
{
    MVCreditsData* best = nullptr;
    // The comparer gets a null best until a first candidate has passed, so it must test for that.
    // Its strict comparisons keep the earlier list entry on a tie, and as the list is filled from
    // the head, that is the credit later in the document.
    for (MVCreditsData* c = list.GetHead(); c; c = c->next)
        if (!c->text.IsEmpty() && c->x >= 0 && c->y >= 0 && better(*c, best))
            best = c;
    if (!best)
        return nullptr;
    for (LListIterator<MVCreditsData> it(list.GetHead()); it.IsValid(); it.Next())
        if (it.Get() == best) {
            // The node leaves the list before it is returned, so the later roles cannot choose it
            // again and the Clear at the end of SetScoreCredits does not meet it.
            list.Detach(it);
            break;
        }
    best->next = nullptr;
    return best;
}

} // namespace

// Typed credits win over guesses by position. If several credits carry the same type, the last one
// in the document stays.
void MVMusicXMLToScore::SetScoreCredits(MVScore& s, const LXMLElement& root)
{
    bool found[4] = {};
    bool lyricistTyped = false;
    LList<MVCreditsData> candidates;
    for (LXMLElement::ConstNamedElementIterator c(root, "credit"); c.IsValid(); c.Next()) {
        const LXMLElement* words = c->GetElement("credit-words");
        if (!words)
            continue;
        const char* text = words->GetElementData();
        if (!text[0])
            continue;
        const LFontAttributes font = MVMusicXMLFont(*words);
        const int kind = MVMusicXMLCreditKind(*c.Get());
        if (kind <= kCreditRights) {
            MVMusicXMLSetScoreText(s, kind == kCreditRights ? MVTextTypeCopyright : kind, text, font);
            found[kind] = true;
            if (kind == kCreditLyricist)
                lyricistTyped = true;
        } else if (kind == kCreditOther) {
            // A missing coordinate reads as -1 and fails the test below, since a credit without a
            // place cannot be given a role by position.
            const double x = MVMusicXMLParseDouble(MVMusicXMLAttribute(*words, "default-x", "-1"), -1);
            const double y = MVMusicXMLParseDouble(MVMusicXMLAttribute(*words, "default-y", "-1"), -1);
            if (x >= 0 && y >= 0) {
                MVCreditsData* data = new (std::nothrow) MVCreditsData;
                if (!data)
                    continue;
                data->text = text;
                data->x = static_cast<float>(x);
                data->y = static_cast<float>(y);
                data->font = font;
                candidates.AddHead(data);
            }
        }
    }
    if (!candidates.IsEmpty()) {
        const LXMLElement* defaults = root.GetElement("defaults");
        const LXMLElement* page = defaults ? defaults->GetElement("page-layout") : nullptr;
        // Positions mean something only relative to the page height, in the same unit of tenths.
        // Without a height the candidates are dropped and the header elements further down decide.
        const double height = page ? MVMusicXMLParseDouble(MVMusicXMLChildText(*page, "page-height"), 0) : 0;
        if (height > 0) {
            auto apply = [&](int type, MVCreditsData* chosen) {
                if (!chosen)
                    return;
                MVMusicXMLSetScoreText(s, type, chosen->text.GetString(), chosen->font);
                delete chosen;
            };
            // The order of the four picks matters, as each takes its credit out of the list. With
            // a height of 1000 and credits at (600, 950), (1100, 880) and (100, 880), the title
            // takes the highest, the composer the rightmost of the other two, and the lyricist the
            // one left over. With just one credit left beside the title, the composer gets it,
            // even at the left edge.
            if (!found[kCreditTitle])
                apply(MVTextTypeTitle,
                      MVMusicXMLTakeCredit(candidates, [&](const MVCreditsData& c, const MVCreditsData* b) {
                          return c.y > 0.66 * height && (!b || c.y > b->y);
                      }));
            if (!found[kCreditComposer])
                apply(MVTextTypeComposer,
                      MVMusicXMLTakeCredit(candidates, [&](const MVCreditsData& c, const MVCreditsData* b) {
                          return c.y > 0.66 * height && (!b || c.x > b->x);
                      }));
            if (!found[kCreditRights])
                apply(MVTextTypeCopyright,
                      MVMusicXMLTakeCredit(candidates, [&](const MVCreditsData& c, const MVCreditsData* b) {
                          const char first = c.text.GetString()[0];
                          return !(first >= '0' && first <= '9') && c.y < 0.333 * height && (!b || c.y < b->y);
                      }));
            if (!found[kCreditLyricist])
                apply(MVTextTypeLyricist,
                      MVMusicXMLTakeCredit(candidates, [&](const MVCreditsData& c, const MVCreditsData* b) {
                          return c.y > 0.667 * height && (!b || c.x < b->x);
                      }));
            // Once positions have been used, title, composer and rights count as settled even if
            // no credit fitted, and the elements below no longer supply them. A lyricist guessed
            // by position stays open and can still be replaced by a typed creator.
            found[kCreditTitle] = found[kCreditComposer] = found[kCreditRights] = true;
            found[kCreditLyricist] = lyricistTyped;
        }
        candidates.Clear();
    }
    // A file that names its work but no movement is titled by the work.
    if (!found[kCreditTitle]) {
        const char* title = MVMusicXMLChildText(root, "movement-title");
        if (!title[0])
            if (const LXMLElement* work = root.GetElement("work"))
                title = MVMusicXMLChildText(*work, "work-title");
        // A movement-title element that is present but empty still sets the title, to an empty
        // text if the work has none either. With neither title in the file the score keeps the one
        // it has.
        if (title[0] || root.GetElement("movement-title")) {
            s.title.SetText(title);
            s.title.link.Dirty();
            s.bLayoutDirty = true;
        }
    }
    if (const LXMLElement* identification = root.GetElement("identification")) {
        for (LXMLElement::ConstNamedElementIterator c(*identification, "creator"); c.IsValid(); c.Next()) {
            const char* type = MVMusicXMLAttribute(*c.Get(), "type", "");
            int target = -1;
            // Creators of other types, such as an arranger, leave the target at -1 and are
            // skipped, as are roles a credit has already filled.
            if (!std::strcmp(type, "composer") && !found[kCreditComposer])
                target = MVTextTypeComposer;
            else if (!std::strcmp(type, "lyricist") && !found[kCreditLyricist])
                target = MVTextTypeLyricist;
            if (target < 0)
                continue;
            MVText* text = s.GetScoreText(static_cast<MVTextType>(target));
            text->SetText(c->GetElementData());
            text->link.Dirty();
            s.bLayoutDirty = true;
            break;
        }
        if (!found[kCreditRights] && identification->GetElement("rights")) {
            s.copyrightText.SetText(MVMusicXMLChildText(*identification, "rights"));
            s.copyrightText.link.Dirty();
            s.bLayoutDirty = true;
        }
    }
}

// The scaling element says how many millimetres a number of tenths measures, and lengths are
// converted as value / tenths * millimetres. With 7 mm to 40 tenths, a page width of 1200 becomes
// 210 mm.
void MVMusicXMLToScore::SetScoreLayout(MVScore& s, const LXMLElement& root)
{
    const LXMLElement* defaults = root.GetElement("defaults");
    const LXMLElement* scaling = defaults ? defaults->GetElement("scaling") : nullptr;
    double millimetres = scaling ? MVMusicXMLParseDouble(MVMusicXMLChildText(*scaling, "millimeters"), 8) : 8;
    // Written as a negated range so that a value that is not a number also falls back to 8.
    if (!(millimetres >= 1 && millimetres <= 35))
        millimetres = 8;
    s.staveHeight = static_cast<float>(millimetres);
    s.bPartsDirty = true;
    s.bLayoutDirty = true;
    double tenths = scaling ? MVMusicXMLParseDouble(MVMusicXMLChildText(*scaling, "tenths"), 40) : 40;
    // A staff of no height would divide by zero.
    if (!(tenths > 0))
        tenths = 40;
    // The staff height and the dirty flags are set by now even for a file without defaults; the
    // page and the two fonts then stay as they were.
    if (!defaults)
        return;
    if (const LXMLElement* page = defaults->GetElement("page-layout")) {
        // A missing width or height is filled in from A4, 210 by 297 mm, independently of the
        // other.
        const double width = page->GetElement("page-width")
            ? MVMusicXMLParseDouble(MVMusicXMLChildText(*page, "page-width"), 0) / tenths * millimetres
            : 210;
        const double height = page->GetElement("page-height")
            ? MVMusicXMLParseDouble(MVMusicXMLChildText(*page, "page-height"), 0) / tenths * millimetres
            : 297;
        LPaperSizeIterator sizes;
        for (sizes.Next(); sizes.IsValid(); sizes.Next()) {
            const LPaperCategory category = sizes.GetPaperCategory();
            const LPaperSizeID id = sizes.GetPaperSize();
            if ((category != LPaperCategoryISOA && category != LPaperCategoryNorthAmerican) || id == 20)
                continue;
            double w = 0, h = 0;
            LPaperSizeGetPhysicalDimensionsMm(id, w, h);
            // Half a millimetre absorbs the rounding of sizes written in tenths. Width and height
            // are compared in the given order, so a landscape page matches only a size listed that
            // way round. Without a match the score keeps its page size.
            if (std::fabs(w - width) < 0.5 && std::fabs(h - height) < 0.5) {
                s.SetPageSize(id, static_cast<float>(w), static_cast<float>(h));
                break;
            }
        }
        // Read after the page size, since the upper limit is a third of the score's own page
        // width: 70 mm on a page of 210 mm. A margin of zero, or of the limit or more, becomes 14
        // mm.
        if (const LXMLElement* margins = page->GetElement("page-margins")) {
            const double left =
                MVMusicXMLParseDouble(MVMusicXMLChildText(*margins, "left-margin"), 0) / tenths * millimetres;
            const double right =
                MVMusicXMLParseDouble(MVMusicXMLChildText(*margins, "right-margin"), 0) / tenths * millimetres;
            // A margin wider than the page would leave no room for a bar.
            s.systemLeftOffset = left > 0 && left < s.pageWidth / 3 ? static_cast<float>(left) : 14.0f;
            s.systemRightOffset = right > 0 && right < s.pageWidth / 3 ? static_cast<float>(right) : 14.0f;
        }
    }
    // Takes over family and size only, and leaves in place whatever the element does not name.
    // SetPitchMarks copies wordFont into its records, so the layout must be read before the notes.
    auto readFont = [](const LXMLElement* element, LFontAttributes& font) {
        if (!element)
            return;
        const char* family = MVMusicXMLAttribute(*element, "font-family", "");
        if (family[0])
            font.SetFamily(family);
        const float size = MVMusicXMLGetFontSizeMM(*element);
        if (size > 0) {
            font.size = size;
            font.sizeUnit = LFontAttributes::kUnitContext;
        }
    };
    readFont(defaults->GetElement("lyric-font"), lyricFont);
    readFont(defaults->GetElement("word-font"), wordFont);
}

// The plain walk, which FindScorePart falls back on when its index cannot be built. The first part
// with the id wins.
const LXMLElement* MVMusicXMLToScore::GetScorePartElement(const char* partId, const LXMLElement& root)
{
    const LXMLElement* list = root.GetElement("part-list");
    if (!list || !partId)
        return nullptr;
    for (LXMLElement::ConstNamedElementIterator p(*list, "score-part"); p.IsValid(); p.Next())
        if (!std::strcmp(MVMusicXMLAttribute(*p.Get(), "id", ""), partId))
            return p.Get();
    return nullptr;
}

// The index stores pointers into the tree and is recognised by the address of the root. The tree
// must therefore outlive it, and its part list must not change between calls.
const LXMLElement* MVMusicXMLToScore::FindScorePart(const char* partId, const LXMLElement& root)
{
    // The part list sorted by id once, so that a score of many parts does
    // not walk the list for every part; equal ids keep document order, so
    // the first one wins as in the plain walk.
    if (scorePartIndexRoot != &root) {
        scorePartIndex.SetCount(0);
        // Set before the list is looked for, so a root without a part list is remembered as having
        // an empty index.
        scorePartIndexRoot = &root;
        if (const LXMLElement* list = root.GetElement("part-list"))
            for (LXMLElement::ConstNamedElementIterator p(*list, "score-part"); p.IsValid(); p.Next())
                if (!scorePartIndex.Add(p.Get())) {
                    // A half-filled index would miss parts. Forgetting the root makes the next
                    // call rebuild it, while this call is answered by the plain walk.
                    scorePartIndexRoot = nullptr;
                    return GetScorePartElement(partId, root);
                }
        std::stable_sort(scorePartIndex.begin(), scorePartIndex.end(), [](const LXMLElement* a, const LXMLElement* b) {
            return std::strcmp(MVMusicXMLAttribute(*a, "id", ""), MVMusicXMLAttribute(*b, "id", "")) < 0;
        });
    }
    if (!partId)
        return nullptr;
    // Finds the first entry whose id is not less than partId. The order is that of strcmp: among
    // P1, P10, P2 a search for P2 looks at P10, moves low to 2, and ends there.
    uint64_t low = 0, high = scorePartIndex.GetCount();
    while (low < high) {
        const uint64_t middle = low + (high - low) / 2;
        if (std::strcmp(MVMusicXMLAttribute(*scorePartIndex[middle], "id", ""), partId) < 0)
            low = middle + 1;
        else
            high = middle;
    }
    // low equals the count when the wanted id sorts after the whole index, so the bound is tested
    // before the entry is read.
    if (low < scorePartIndex.GetCount() && !std::strcmp(MVMusicXMLAttribute(*scorePartIndex[low], "id", ""), partId))
        return scorePartIndex[low];
    return nullptr;
}

void MVMusicXMLToScore::SetStaffAttributes(MVScore& s, MVStave& stave, const char* partId, const LXMLElement& root)
{
    const LXMLElement* scorePart = FindScorePart(partId, root);
    if (!scorePart || !stave.part)
        return;
    MVPart& part = *stave.part;
    // A name the file does not print (often a placeholder) is no label.
    const LXMLElement* name = scorePart->GetElement("part-name");
    // A missing print-object attribute counts as shown; only "no" hides the name.
    const bool nameShown = name && !MVMusicXMLIs(MVMusicXMLAttribute(*name, "print-object", ""), "no");
    if (nameShown) {
        ++namesShown;
        part.name = name->GetElementData();
        part.labelWidthChanged = true;
        s.bLayoutDirty = true;
    }
    const LXMLElement* abbreviation = scorePart->GetElement("part-abbreviation");
    if (abbreviation && !MVMusicXMLIs(MVMusicXMLAttribute(*abbreviation, "print-object", ""), "no")) {
        part.shortName = abbreviation->GetElementData();
        part.labelWidthChanged = true;
        s.bLayoutDirty = true;
    } else if (abbreviation && nameShown) {
        // Counts abbreviations hidden while the full name is shown. A part with no abbreviation
        // element at all is not counted.
        ++abbreviationsHidden;
    }
    if (const LXMLElement* midi = scorePart->GetElement("midi-instrument")) {
        // MusicXML numbers programs from 1 and the stave from 0, so program 1 is stored as 0 and
        // 128 as 127. A missing or out-of-range program leaves the stave's instrument alone.
        const int program = MVMusicXMLParseInt(MVMusicXMLChildText(*midi, "midi-program"), 0);
        if (program >= 1 && program <= 128)
            stave.instrument = static_cast<uint8_t>(program - 1);
    }
}

namespace {

// Links a midi-instrument to its name through the id it shares with a score-instrument. An id
// without a name gives an empty string, on which SetMidiInstruments skips the entry.
const char* MVMusicXMLInstrumentName(const char* id, const LXMLElement& scorePart)
{
    for (LXMLElement::ConstNamedElementIterator i(scorePart, "score-instrument"); i.IsValid(); i.Next())
        if (!std::strcmp(MVMusicXMLAttribute(*i.Get(), "id", ""), id) && i->GetElement("instrument-name"))
            return MVMusicXMLChildText(*i.Get(), "instrument-name");
    return "";
}

} // namespace

void MVMusicXMLToScore::SetMidiInstruments(MVScore& s, MVStave& stave, const char* partId, const LXMLElement& root)
{
    const LXMLElement* scorePart = FindScorePart(partId, root);
    if (!scorePart)
        return;
    for (LXMLElement::ConstNamedElementIterator m(*scorePart, "midi-instrument"); m.IsValid(); m.Next()) {
        const char* id = MVMusicXMLAttribute(*m.Get(), "id", "");
        const char* name = MVMusicXMLInstrumentName(id, *scorePart);
        const int value = MVMusicXMLParseInt(MVMusicXMLChildText(*m.Get(), "midi-unpitched"), 0);
        if (value == 0 || !name[0])
            continue;
        MVMusicXMLUnpitchedInstrument* entry = new (std::nothrow) MVMusicXMLUnpitchedInstrument;
        if (!entry)
            continue;
        utf8strlcpy(entry->id, id, sizeof(entry->id));
        utf8strlcpy(entry->name, name, sizeof(entry->name));
        // The file counts unpitched keys from 1, so 36 is stored as key 35. The value 0, which
        // stands for a missing element, was skipped above.
        entry->key = static_cast<unsigned>(value - 1);
        unpitchedInstruments.AddHead(entry);
    }
    // This method only adds to the list, so entries already there from an earlier call also lead
    // to a new map for this stave.
    if (unpitchedInstruments.IsEmpty())
        return;
    MVDrumKitMap* map = new (std::nothrow) MVDrumKitMap;
    if (!map)
        return;
    map->id = -1;
    utf8strlcpy(map->name, partId, sizeof(map->name));
    // On success the map is left with the score; on failure it still belongs to this method and is
    // deleted. The stave takes the map's id only after attaching, when the -1 set above no longer
    // stands.
    if (!s.AttachCustomizedDrumKitMap(map, false)) {
        delete map;
        return;
    }
    stave.drumKitMapId = static_cast<uint32_t>(map->id);
}

// Returns the key counted from 0, or -1 for an unknown id, since 0 is itself a valid key. New
// entries go in at the head, so for a repeated id the later one answers.
int MVMusicXMLToScore::GetUnpitchedMidi(const char* instrumentId) const
{
    for (const MVMusicXMLUnpitchedInstrument* i = unpitchedInstruments.GetHead(); i; i = i->next)
        if (!std::strcmp(i->id, instrumentId))
            return static_cast<int>(i->key);
    return -1;
}

const char* MVMusicXMLToScore::GetUnpitchedInstrumentName(const char* instrumentId) const
{
    for (const MVMusicXMLUnpitchedInstrument* i = unpitchedInstruments.GetHead(); i; i = i->next)
        if (!std::strcmp(i->id, instrumentId))
            return i->name;
    return "";
}

// Returns the note's key and, if need be, enters its instrument in the stave's customized kit. The
// return value is the key whether or not the kit could be extended; -1 means only that the
// instrument id is unknown.
int MVMusicXMLToScore::GetUnpitchedInstrument(MVScore& s, MVStave& stave, const MVMusicXMLNote& note)
{
    const int key = GetUnpitchedMidi(note.instrumentId);
    if (key < 0)
        return -1;
    const MVDrumKitMap* kit = &mapDefaultDrumKit;
    // Ids below 256 and ids found in none of the score's maps leave the default kit selected,
    // which is never altered here.
    if (stave.drumKitMapId != kMVIndexNone && stave.drumKitMapId >= 256)
        for (const MVDrumKitMap* map : s.drumKitMaps)
            if (map && map->id == static_cast<int32_t>(stave.drumKitMapId))
                kit = map;
    const int position = note.pitchValue - 37;
    // If the kit already lists this key at the note's position, nothing needs to be added.
    if (position >= MVDrumKitMap::kLowestSharedPosition && position <= MVDrumKitMap::kHighestSharedPosition)
        for (signed char shared : kit->GetSharedInstruments(position))
            if (shared == key)
                return key;
    const char* name = GetUnpitchedInstrumentName(note.instrumentId);
    if (!name[0] || kit == &mapDefaultDrumKit)
        return key;
    // The change is made on a copy that is then exchanged for the old map, so running out of
    // memory here leaves the kit as it was. The copy keeps the id, so staves that refer to the kit
    // by id need no change.
    MVDrumKitMap* copy = new (std::nothrow) MVDrumKitMap(*kit);
    if (!copy)
        return key;
    copy->id = kit->id;
    utf8strlcpy(copy->name, kit->name, sizeof(copy->name));
    if (key < 128) {
        MVUnpitchedInstrument instrument;
        utf8strlcpy(instrument.name, name, sizeof(instrument.name));
        // The position is clamped to -128 to 127 because a plain cast to int8_t would wrap: 130
        // would become -126.
        instrument.staffPosition = static_cast<int8_t>(position < -128 ? -128 : position > 127 ? 127 : position);
        instrument.noteheadGroup = note.notehead;
        instrument.soundKey = static_cast<uint8_t>(key);
        copy->SetInstrument(static_cast<unsigned char>(key), instrument);
    }
    // The lists copied from the old kit are emptied first, so that UpdateShare does not start from
    // entries made before the instrument was added.
    for (LVector<signed char>& list : copy->shared)
        list.SetCount(0);
    copy->UpdateShare();
    // A returned map is the one taken out of the score and is freed here; null means the copy was
    // not taken, and it is freed instead. kit may point to the freed map from here on and must not
    // be used again.
    MVDrumKitMap* replaced = s.UpdateCustomizedDrumKitMap(copy);
    if (replaced)
        delete replaced;
    else
        delete copy;
    return key;
}
