/*
 * Keeps the volta brackets and simile marks of a score and converts a bracket's passes to and from
 * text. A bracket spans startBar to endBar; bars at its ends may point to it directly, and other
 * bars find it by searching the score's list by index. Editing works through attachment records:
 * taking out a bar saves the bracket's former ends, while splitting over a range lists the ends
 * the brackets are to get. A simile is entered in the cell of each bar it covers, which lets a
 * repeated bar be followed back to its source. Changes to what is attached set bLayoutDirty, so
 * that the score is laid out again.
 */
#include <cstdio>
#include <cstring>
#include <new>

#include "app/model/MVScore.h"
#include "app/model/MVScoreQueries.h"

namespace {

// The size MVConvertVoltaToRangeText assumes for its caller's buffer; it is not told the real
// size, so a smaller buffer could be overrun.
constexpr unsigned kMVVoltaBracketsBufSize = 260;
constexpr unsigned kMVVoltaBracketsTokenMax = 259;

// Bars a simile covers: 1 or 2, none for any other kind.
unsigned MVVoltaBracketsSimileLength(MVSimileMarkType type)
{
    return type == MVSimileRepeatOneBar ? 1u : type == MVSimileRepeatTwoBars ? 2u : 0u;
}

// A bar that still belongs to the score: a bracket whose bars were removed
// would otherwise claim the indices they had.
bool MVVoltaBracketsInScore(const MVScore& score, const MVBar* bar)
{
    return bar && bar->index < score.barCount && score.bars[bar->index] == bar;
}

// The number a neighbour carries in the older per-bar form: its bracket's
// passes when it has one.
uint32_t MVVoltaBracketsBarNumber(const MVBar& bar)
{
    const MVVoltaBracket* bracket = bar.GetVoltaBracket();
    return bracket ? bracket->passes : bar.voltaNumber;
}

// Zero is not a blank, which is what stops MVVoltaBracketsSkipBlanks at the end of the text.
bool MVVoltaBracketsIsBlank(unsigned char c)
{
    return c >= 1 && c <= 32;
}

bool MVVoltaBracketsIsDigit(unsigned char c)
{
    return c >= '0' && c <= '9';
}

const unsigned char* MVVoltaBracketsSkipBlanks(const unsigned char* p)
{
    while (MVVoltaBracketsIsBlank(*p))
        ++p;
    return p;
}

// Reads digits from p up to a stop character or the end (at most the
// token limit); false when anything else is in the token. The value stops
// growing past 32, which is out of range anyway.
bool MVVoltaBracketsReadNumber(const unsigned char*& p, bool stopAtSpaceAndHyphen, unsigned& value)
{
    value = 0;
    bool digitsOnly = true;
    for (unsigned n = 0; n < kMVVoltaBracketsTokenMax && *p; ++n, ++p) {
        const unsigned char c = *p;
        if (c == ',' || (stopAtSpaceAndHyphen && (c == ' ' || c == '-')))
            break;
        if (!MVVoltaBracketsIsDigit(c)) {
            digitsOnly = false;
            continue;
        }
        // "999999" stops at 99, so a long number cannot overflow and still fails the callers' test
        // against 31.
        if (value <= 32)
            value = value * 10 + (c - '0');
    }
    return digitsOnly;
}

void MVVoltaBracketsAppend(char* buf, const char* format, size_t a, size_t b, bool pair)
{
    // Appends at the current end, so the buffer has to hold a terminated string already. snprintf
    // gets the room that is left and cuts off what does not fit.
    const size_t used = std::strlen(buf);
    if (used + 1 >= kMVVoltaBracketsBufSize)
        return;
    if (pair)
        std::snprintf(buf + used, kMVVoltaBracketsBufSize - used, format, a, b);
    else
        std::snprintf(buf + used, kMVVoltaBracketsBufSize - used, format, a);
}

} // namespace

// --- The bracket record ---------------------------------------------------

MVVoltaBracket::MVVoltaBracket(unsigned number, bool open)
    : bOpen(open), passes(number),
      font(MVGetDefaultFontName(), 0.5f, LFontAttributes::kUnitContext, LFontAttributes::kBold, 1.0f)
{
}

// The points and links belong to the bracket. Bars that point to it are not touched, which is why
// DestroyVoltaBracket insists on a bracket without bars.
MVVoltaBracket::~MVVoltaBracket()
{
    for (MVVoltaPoint* point : points)
        delete point;
    for (MVNodeLink* link : links)
        delete link;
}

// Empties the links but keeps them, so the bracket can be shown again.
void MVVoltaBracket::DetachFromScene()
{
    for (MVNodeLink* link : links)
        if (link)
            link->Clear();
}

// --- Bar side -------------------------------------------------------------

MVVoltaBracket* MVBar::GetVoltaBracket() const
{
    // The direct pointer is the quick way; bars without one, such as those in the middle of a
    // bracket, go through the search in MVScore::GetVoltaBracket.
    if (voltaBracket)
        return voltaBracket;
    MVScore* score = MVGetScore(this);
    return score ? score->GetVoltaBracket(this) : nullptr;
}

// The bar's place in its bracket: 2 at the start, 4 at the end, 1 between, 0 for none. With a
// bracket over bars 4-6, bar 4 gives 2, bar 5 gives 1 and bar 6 gives 4. A bar without bracket
// reports its stored voltaType.
uint32_t MVBar::GetVoltaType() const
{
    const MVVoltaBracket* bracket = GetVoltaBracket();
    if (!bracket)
        return voltaType;
    if (!bracket->startBar || !bracket->endBar)
        return 0;
    const uint32_t start = bracket->startBar->index;
    const uint32_t end = bracket->endBar->index;
    if (index < start || index > end)
        return 0;
    // Tested before the end, so the bar of a one-bar bracket gives 2.
    if (index == start)
        return 2;
    if (index == end)
        return 4;
    return 1;
}

// --- Brackets -------------------------------------------------------------

MVVoltaBracket* MVScore::CreateVoltaBracket(unsigned passes, bool open)
{
    MVVoltaBracket* bracket = new (std::nothrow) MVVoltaBracket(passes, open);
    if (!bracket)
        return nullptr;
    // The new bracket has no bars yet, so searches by bar pass over it until both ends are set.
    voltaBrackets.AddHead(bracket);
    return bracket;
}

void MVScore::DestroyVoltaBracket(MVVoltaBracket* bracket)
{
    // DetachVoltaBracket has to come first; otherwise bars could keep pointing to freed memory.
    if (!bracket || bracket->startBar || bracket->endBar)
        return;
    LListIterator<MVVoltaBracket> it(voltaBrackets.GetHead());
    while (it.IsValid() && it.Get() != bracket)
        it.Next();
    if (it.IsValid())
        voltaBrackets.Detach(it);
    delete bracket;
}

// Frees the bars and clears the drawing but leaves the bracket in the score's list, ready to get
// new ends.
void MVScore::DetachVoltaBracket(MVVoltaBracket* bracket)
{
    if (!bracket)
        return;
    bracket->DetachFromScene();
    // Only the pointers that are still this bracket's: a bar may already
    // serve another bracket.
    if (bracket->startBar && bracket->startBar->voltaBracket == bracket)
        bracket->startBar->voltaBracket = nullptr;
    if (bracket->endBar && bracket->endBar->voltaBracket == bracket)
        bracket->endBar->voltaBracket = nullptr;
    bracket->startBar = nullptr;
    bracket->endBar = nullptr;
    bLayoutDirty = true;
}

const MVVoltaBracket* MVScore::GetVoltaBracket(const MVBar* bar) const
{
    if (!bar)
        return nullptr;
    // A bar's own pointer wins over the search. Among overlapping brackets the search returns the
    // one nearest the head, which is the one created last.
    if (bar->voltaBracket)
        return bar->voltaBracket;
    for (const MVVoltaBracket* b = voltaBrackets.GetHead(); b; b = b->next) {
        if (!MVVoltaBracketsInScore(*this, b->startBar) || !MVVoltaBracketsInScore(*this, b->endBar))
            continue;
        if (b->startBar->index <= bar->index && bar->index <= b->endBar->index)
            return b;
    }
    return nullptr;
}

MVVoltaBracket* MVScore::GetVoltaBracket(const MVBar* bar)
{
    return const_cast<MVVoltaBracket*>(static_cast<const MVScore*>(this)->GetVoltaBracket(bar));
}

// Writes the older per-bar form: bit 1 is set for a bar given a number, 2 when a volta begins
// there, 4 when it ends there, and 8 carries flag. The neighbours are adjusted too, since their
// start and end bits depend on this bar's number.
void MVScore::SetBarVolta(MVBar* bar, unsigned number, bool flag)
{
    if (!bar)
        return;
    // Outside the score there are no neighbours to compare with, so just the number is kept.
    if (bar->index == kMVIndexNone) {
        bar->voltaNumber = number;
        bLayoutDirty = true;
        return;
    }
    uint32_t t = (flag ? 8u : 0u) + 1u;
    MVBar* previous = bar->index > 0 ? GetBar(bar->index - 1) : nullptr;
    if (previous) {
        const uint32_t n = MVVoltaBracketsBarNumber(*previous);
        // The same number continues the volta, so the previous bar is no longer its end. Otherwise
        // this bar begins one, and a numbered previous bar becomes an end. With 1 in the previous
        // bar, 2 here and nothing after, the previous bar gains 4 and this bar gets 1 + 2 + 4 = 7.
        if (n == number) {
            previous->voltaType = previous->GetVoltaType() & ~4u;
        } else {
            t |= 2;
            if (n != 0)
                previous->voltaType = previous->GetVoltaType() | 4u;
        }
    } else {
        t |= 2;
    }
    MVBar* following = bar->index + 1 < barCount ? GetBar(bar->index + 1) : nullptr;
    if (following) {
        const uint32_t n = MVVoltaBracketsBarNumber(*following);
        if (n == number) {
            following->voltaType = following->GetVoltaType() & ~2u;
        } else {
            t |= 4;
            if (n != 0)
                following->voltaType = following->GetVoltaType() | 2u;
        }
    } else {
        t |= 4;
    }
    bar->voltaType = t;
    bar->voltaNumber = number;
    bLayoutDirty = true;
}

// Shortens the bracket by a bar that is about to leave. It runs while the bar is still in the
// score, because the neighbour that takes over is found by the bar's index.
void MVScore::DetachBarFromVoltaBracket(MVBar& bar, MVVoltaBracket& bracket, LList<MVVoltaAttachment>& out)
{
    const bool isStart = bracket.startBar == &bar;
    const bool isEnd = bracket.endBar == &bar;
    if (!isStart && !isEnd)
        return;
    MVVoltaAttachment* record = new (std::nothrow) MVVoltaAttachment;
    if (!record)
        return;
    // The ends are saved before they move, so the record holds what is needed to put the bracket
    // back.
    record->bracket = &bracket;
    record->startBar = bracket.startBar;
    record->endBar = bracket.endBar;
    // The bracket's one bar goes, so there is no neighbour to shrink to.
    if (isStart && isEnd) {
        record->bDetached = true;
        DetachVoltaBracket(&bracket);
        bLayoutDirty = true;
        out.AddHead(record);
        return;
    }
    const bool inScore = MVVoltaBracketsInScore(*this, &bar);
    if (isEnd) {
        MVBar* previous = inScore && bar.index > 0 ? GetBar(bar.index - 1) : nullptr;
        if (!previous) {
            delete record;
            return;
        }
        if (!bracket.startBar) {
            out.AddHead(record);
            return;
        }
        // Removing bar 6 from a bracket over 4-6 leaves 4-5. Both remaining ends get the direct
        // pointer, and bar 6 loses its own below.
        bracket.endBar = previous;
        bracket.startBar->voltaBracket = &bracket;
        previous->voltaBracket = &bracket;
    } else {
        MVBar* following = inScore && bar.index + 1 < barCount ? GetBar(bar.index + 1) : nullptr;
        if (!following) {
            delete record;
            return;
        }
        if (!bracket.endBar) {
            out.AddHead(record);
            return;
        }
        bracket.startBar = following;
        bracket.endBar->voltaBracket = &bracket;
        following->voltaBracket = &bracket;
    }
    // The bar leaves the score; it must not keep pointing at the bracket.
    if (bar.voltaBracket == &bracket)
        bar.voltaBracket = nullptr;
    bLayoutDirty = true;
    out.AddHead(record);
}

// Works out what happens to the brackets when bars first to last are taken from them, without
// moving an end. Both bars null in a record means that the bracket lies wholly in the range; one
// null marks the side the range does not cut. For bars 4-6, a bracket over 2-5 is recorded with
// end 3, one over 6-9 with start 7.
void MVScore::GetSplitVoltaBracket(unsigned first, unsigned last, LList<MVVoltaAttachment>& out)
{
    // Records wait here until the walk is done, and then pass to out, which the caller owns. One
    // that cannot be added is deleted at once.
    LVector<MVVoltaAttachment*> made;
    auto record = [&made](MVVoltaBracket* bracket, MVBar* start, MVBar* end) {
        MVVoltaAttachment* r = new (std::nothrow) MVVoltaAttachment;
        if (!r)
            return;
        r->bracket = bracket;
        r->startBar = start;
        r->endBar = end;
        if (!made.Add(r))
            delete r;
    };
    // Brackets made here go to the head of the list, before the walk.
    for (MVVoltaBracket* bracket = voltaBrackets.GetHead(); bracket; bracket = bracket->next) {
        if (!MVVoltaBracketsInScore(*this, bracket->startBar) || !MVVoltaBracketsInScore(*this, bracket->endBar))
            continue;
        const uint32_t b = bracket->startBar->index;
        const uint32_t e = bracket->endBar->index;
        const bool before = b < first;
        const bool after = last < e;
        if (!before && !after) {
            record(bracket, nullptr, nullptr);
            continue;
        }
        // A bracket wholly before or after the range keeps its bars and gets no record.
        const bool touches = (b <= first && first <= e) || (b <= last && last <= e);
        if (!touches)
            continue;
        // b < first means first is at least 1, so first - 1 does not wrap. In the same way last <
        // e keeps last + 1 inside the bracket.
        if (before) {
            record(bracket, nullptr, GetBar(first - 1));
            if (after) {
                // The range cuts out the middle: for bars 4-6 and a bracket over 2-9, the old one
                // is to end at 3, and a new one with the same passes and openness takes 7-9. It
                // gets its bars when the record is applied.
                MVVoltaBracket* rest = CreateVoltaBracket(bracket->passes, bracket->bOpen);
                if (rest)
                    record(rest, GetBar(last + 1), bracket->endBar);
            }
        } else {
            record(bracket, GetBar(last + 1), nullptr);
        }
    }
    out.Clear();
    for (MVVoltaAttachment* r : made)
        out.AddHead(r);
}

// A bar in no bracket counts as its own end, so the result can be used without a test.
unsigned MVFindVoltaEndBar(const MVScore& score, unsigned i)
{
    const MVVoltaBracket* bracket = score.GetVoltaBracket(score.GetBar(i));
    if (bracket && bracket->endBar)
        return bracket->endBar->index;
    return i;
}

// --- Range text -------------------------------------------------------------

void MVConvertVoltaToRangeText(char* buf, unsigned passes, bool withDots)
{
    if (!buf)
        return;
    // Without kPassSet the value is a plain number, so 3 reads "3." or "3".
    if (!(passes & MVVoltaBracket::kPassSet)) {
        std::snprintf(buf, kMVVoltaBracketsBufSize, withDots ? "%u." : "%u", passes);
        return;
    }
    buf[0] = 0;
    // Bits 0 to 30 stand for passes 1 to 31, and a run of neighbouring bits becomes one range.
    // Passes 1, 2, 3 and 5 give "1.-3. 5." with dots and "1-3, 5" without.
    for (unsigned bit = 0; bit < 31; ++bit) {
        if (!(passes & (1u << bit)))
            continue;
        unsigned end = bit;
        while (end + 1 < 31 && (passes & (1u << (end + 1))))
            ++end;
        const size_t a = bit + 1;
        const size_t b = end + 1;
        if (a < b)
            MVVoltaBracketsAppend(buf, withDots ? "%zu.-%zu. " : "%zu-%zu, ", a, b, true);
        else
            MVVoltaBracketsAppend(buf, withDots ? "%zu. " : "%zu, ", a, 0, false);
        // Goes on after the run, so that its passes are not written again.
        bit = end;
    }
    // Each item was written with its separator, so the last space goes first and then the comma it
    // followed. A set without passes leaves an empty text.
    size_t length = std::strlen(buf);
    if (length > 0 && buf[length - 1] == ' ')
        buf[--length] = 0;
    if (length > 0 && buf[length - 1] == ',')
        buf[--length] = 0;
}

// Reads the form written without dots; a dot makes the number fail. "1-3, 5" sets bits 0, 1, 2 and
// 4, which is 23, plus kPassSet. 0 means unreadable text, and differs from an empty set, which is
// kPassSet alone.
unsigned MVParseVoltaRangeText(const char* text)
{
    if (!text)
        return 0;
    if (!*text)
        return MVVoltaBracket::kPassSet;
    const unsigned char* p = reinterpret_cast<const unsigned char*>(text);
    unsigned set = 0;
    for (;;) {
        p = MVVoltaBracketsSkipBlanks(p);
        if (!MVVoltaBracketsIsDigit(*p))
            return 0;
        unsigned n = 0;
        // This number may be followed by a space or hyphen, so the reader stops at both. The end
        // of a range is read up to a comma or the end of the text, so "1-3 5" is refused.
        if (!MVVoltaBracketsReadNumber(p, true, n) || n > 31)
            return 0;
        p = MVVoltaBracketsSkipBlanks(p);
        const unsigned char c = *p;
        // A lone 0 means the same as an empty text: a set without passes. Next to other passes it
        // is refused.
        if (n == 0)
            return set == 0 && c == 0 ? MVVoltaBracket::kPassSet : 0;
        if (c == 0) {
            set |= 1u << (n - 1);
        } else if (c == ',') {
            set |= 1u << (n - 1);
            ++p;
        } else if (c == '-') {
            p = MVVoltaBracketsSkipBlanks(p + 1);
            if (!MVVoltaBracketsIsDigit(*p))
                return 0;
            unsigned m = 0;
            if (!MVVoltaBracketsReadNumber(p, false, m) || m < 1 || m > 31)
                return 0;
            for (unsigned k = n; k <= m; ++k)
                set |= 1u << (k - 1);
            if (*p == ',')
                ++p;
        }
        // Any other character starts the next item; pass n is dropped.
        if (!*p)
            return set | MVVoltaBracket::kPassSet;
    }
}

// --- Similes ----------------------------------------------------------------

MVSimile* MVScore::CreateSimileMark(MVSimileMarkType type, float value)
{
    MVSimile* simile = new (std::nothrow) MVSimile;
    if (!simile)
        return nullptr;
    simile->type = type;
    simile->value = value;
    return simile;
}

void MVScore::AttachSimileMark(MVSimile* simile, MVCell* cell)
{
    if (!simile || !cell || !cell->stave || !MVVoltaBracketsInScore(*this, cell->bar))
        return;
    // Linking a mark twice would close the list into a ring.
    for (const MVSimile* s = similes.GetHead(); s; s = s->next)
        if (s == simile)
            return;
    // A kind with length 0 is listed but marks no cell. A two-bar mark on the last bar of ten
    // gives 9 + 2 > 10 and is not attached, as its second bar would not exist.
    const uint64_t n = MVVoltaBracketsSimileLength(simile->type);
    const uint64_t b = cell->bar->index;
    if (b + n > barCount)
        return;
    simile->cell = cell;
    similes.AddTail(simile);
    // Each covered cell on the stave points to the mark, so the second bar of a two-bar simile
    // finds it as well.
    const uint32_t stave = cell->stave->index;
    for (uint64_t i = b; i < b + n; ++i)
        if (MVCell* covered = bars[i]->GetCell(stave))
            covered->simile = simile;
    bLayoutDirty = true;
}

// Takes the mark out of the cells, the list and the scene; it is not freed here.
void MVScore::DetachSimileMark(MVSimile* simile)
{
    if (!simile)
        return;
    simile->link.Clear();
    MVCell* cell = simile->cell;
    if (!cell)
        return;
    if (cell->stave && MVVoltaBracketsInScore(*this, cell->bar)) {
        const uint64_t n = MVVoltaBracketsSimileLength(simile->type);
        const uint64_t b = cell->bar->index;
        // Bars may have been removed since the mark was attached, so the end is cut to the present
        // count.
        const uint64_t end = b + n < barCount ? b + n : barCount;
        for (uint64_t i = b; i < end; ++i) {
            MVCell* covered = bars[i]->GetCell(cell->stave->index);
            // A cell may have been given to another mark meanwhile; that pointer stays.
            if (covered && covered->simile == simile)
                covered->simile = nullptr;
        }
    }
    LListIterator<MVSimile> it(similes.GetHead());
    while (it.IsValid() && it.Get() != simile)
        it.Next();
    if (it.IsValid())
        similes.Detach(it);
    bLayoutDirty = true;
}

// Finds the bar whose music is heard in bar i under the simile. If the bar reached is itself under
// a simile, the search goes on from there until it meets a bar without one.
unsigned GetSimileRepeatSourceBar(const MVScore& score, unsigned i, const MVSimile& simile)
{
    unsigned result = kMVIndexNone;
    const MVSimile* s = &simile;
    // Every round moves i back by at least one bar, so the walk ends.
    for (;;) {
        const MVCell* cell = s->cell;
        if (!cell)
            return kMVIndexNone;
        if (!cell->bar || !cell->stave || cell->bar->index == kMVIndexNone || cell->stave->index == kMVIndexNone)
            return result;
        const uint64_t c = cell->bar->index;
        const unsigned n = MVVoltaBracketsSimileLength(s->type);
        // i has to be one of the bars the mark covers. Length 0 makes this true for other kinds of
        // mark, so they end the search here.
        if (i < c || i >= c + n)
            return result;
        int32_t remainder = 0;
        i = MVGetBackwardBar(score, i, n, remainder);
        // When the step back leads nowhere, the last bar reached is the answer, or kMVIndexNone if
        // this was the first step.
        if (i == kMVIndexNone || i >= score.barCount || !score.bars[i])
            return result;
        result = i;
        const MVCell* source = score.bars[i]->GetCell(cell->stave->index);
        const MVSimile* next = source ? source->simile : nullptr;
        if (!next || (next->type != MVSimileRepeatOneBar && next->type != MVSimileRepeatTwoBars))
            return result;
        s = next;
    }
}
