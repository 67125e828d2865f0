/*
 * Draws a sound's waveform as one peak value per pixel column, computed by a worker thread. The
 * main thread stores the wanted range, cursor and width under m_frameLock and signals m_change;
 * the worker takes a snapshot, reads the source and publishes the columns under m_dataLock. A
 * posted notification then makes the main thread scroll or repaint, and Paint draws from the
 * published columns. The worker waits for a first SetBufferSize before it does anything, and it
 * must be stopped before the source is closed or the arrays are freed.
 */
#include "library/sound/LWaveControl.h"

#include <cmath>
#include <cstring>
#include <new>

#include "library/core/LFontAttributes.h"
#include "library/sound/LSoundEffects.h"
#include "mac/drawing/LGuiPen.h"

namespace {

const LGuiColor kCentreColour = LGuiColor8(0, 0, 0);
const LGuiColor kOutsideColour = LGuiColor8(224, 224, 224);
const LGuiColor kWaveColour = LGuiColor8(58, 81, 88);
const LGuiColor kCursorColour = LGuiColor8(255, 0, 0);
const LGuiColor kTextColour = LGuiColor8(58, 81, 88);
const LGuiColor kBackground = LGuiColor8(232, 232, 232);

void UsePen(LPaintContext& context, const LGuiColor& colour)
{
    LGuiPen pen;
    pen.colour = colour;
    pen.width = 1;
    LPaintSurface::SetPen(context, pen);
}

} // namespace

LWaveControl::LWaveControl() : LThread("LWaveControl"), m_sender(this)
{
    std::memset(m_data, 0, sizeof(m_data));
    m_messageText[0] = 0;
}

LWaveControl::~LWaveControl()
{
    // The worker uses the source, the sender and the read buffer, so it must have ended before any
    // of them goes. The receiver is cleared next, ahead of the notification handler's own
    // teardown.
    StopThreadAndWait();
    m_sender.SetReceiver(nullptr);
    QueuedNotifyDataHandlerDestroy();
    delete[] m_wave;
    delete[] m_outside;
    delete[] m_readBuffer;
}

void LWaveControl::SetFrame(long long start, long long length)
{
    {
        LLockObjectLocker lock(m_frameLock);
        m_requestedStart = start;
        m_requestedLength = length;
    }
    // Signalled after the lock is released, so the woken worker does not run straight into it. The
    // call stores a request and returns; no sound is read here.
    m_change.Set();
}

void LWaveControl::SetWaveCursor(long long frame)
{
    {
        LLockObjectLocker lock(m_frameLock);
        m_requestedCursor = frame;
    }
    m_change.Set();
}

void LWaveControl::SetBufferSize(int columns)
{
    {
        LLockObjectLocker lock(m_frameLock);
        // kMaxColumns is the size of the worker's column array, so a larger count would write past
        // its end. The size flag makes the worker recompute all columns, and m_size releases its
        // initial wait.
        m_columns = columns < 0 ? 0 : columns > kMaxColumns ? kMaxColumns : columns;
        m_sizeChanged = true;
    }
    m_size.Set();
    m_change.Set();
}

void LWaveControl::SetMessage(const char* text)
{
    LLockObjectLocker lock(m_dataLock);
    // Any non-null text, even an empty one, replaces the wave in Paint; null brings the wave back.
    m_message = text != nullptr;
    LSoundCopyText(m_messageText, text ? text : "", sizeof(m_messageText));
    Update();
}

void LWaveControl::EvSize()
{
    int width = GetWidth();
    if (width < 1)
        width = 1;
    if (width > kMaxColumns)
        width = kMaxColumns;
    long long start, length;
    {
        LLockObjectLocker lock(m_dataLock);
        // The start comes from what was last computed and the length from what was last asked for.
        // The two locks are taken one after the other, not nested, which rules out a deadlock
        // between them.
        start = m_lastStart;
    }
    {
        LLockObjectLocker lock(m_frameLock);
        length = m_requestedLength;
    }
    SetFrame(start, length);
    SetBufferSize(width);
}

void LWaveControl::Stop()
{
    StopThreadAndWait();
    m_source.Close();
}

void LWaveControl::ResetOverviewPosition()
{
    LLockObjectLocker lock(m_dataLock);
    std::memset(m_data, 0, sizeof(m_data));
    m_lastStart = 0;
    // With the last length at 0, the next request for a non-zero length counts as a change of
    // zoom, so nothing is reused from the cleared columns.
    m_lastLength = 0;
    m_lastCursor = 0;
}

void LWaveControl::EvLButtonDown(int x, int)
{
    long long frame;
    {
        LLockObjectLocker lock(m_dataLock);
        // Rounds up just as ComputeColumns does for a column's first frame: at 2.5 frames a column
        // and start 1000, column 3 gives 1008. The message is sent once the lock is released, so
        // the parent's handler does not run under it.
        frame = static_cast<long long>(std::ceil(x * m_framesPerColumn)) + m_lastStart;
    }
    SendParentInterWinMessage(kMessageClick, static_cast<long>(frame), 0);
}

unsigned char LWaveControl::GetColumn(int i)
{
    LLockObjectLocker lock(m_dataLock);
    return i >= 0 && i < kMaxColumns ? m_data[i] : 0;
}

double LWaveControl::GetFramesPerColumn()
{
    LLockObjectLocker lock(m_dataLock);
    return m_framesPerColumn;
}

long long LWaveControl::GetLastStart()
{
    LLockObjectLocker lock(m_dataLock);
    return m_lastStart;
}

LWaveControl::LWaveNotify LWaveControl::GetLastNotify()
{
    LLockObjectLocker lock(m_dataLock);
    return m_lastNotify;
}

// --- The worker ---

void LWaveControl::ThreadFunction()
{
    if (ProcessWaitSignalForever(m_size) == 1)
        return;
    for (;;) {
        if (IsToStop()) {
            LLockObjectLocker lock(m_dataLock);
            std::memset(m_data, 0, sizeof(m_data));
            m_lastStart = 0;
            m_lastCursor = 0;
            return;
        }
        if (!HasNativeView()) {
            ProcessWait(10);
            continue;
        }
        {
            LLockObjectLocker lock(m_frameLock);
            if (m_columns < 1)
                return;
        }
        if (ProcessWaitSignal(m_change, 1000) != 0)
            continue;
        // Reset before the pause and before the request is read, so a change that arrives later
        // sets the signal again and is not lost. If the coming pass has already covered it, the
        // extra round ends at once in ComputeColumns.
        m_change.Reset();
        // Bursts of changes are taken together.
        if (ProcessWait(70) == 1)
            continue;
        ComputeColumns();
    }
}

// Reads on from the source's present position, so successive columns need a single Seek before the
// first. A column that ends at or before that position gets a peak of 0.
float LWaveControl::ReadPeakUntil(long long end, float* buffer)
{
    float peak = 0.0f;
    const unsigned char channels = m_source->GetChannels();
    for (;;) {
        const long long left = end - m_source->GetPositionSample();
        if (left <= 0)
            return peak;
        const long long n = left < kReadFrames ? left : kReadFrames;
        m_source->Read(buffer, n);
        const float p = GetBufferPeak(buffer, n, channels);
        if (p > peak)
            peak = p;
        // A source that does not move on would never reach the end.
        if (m_source->GetPositionSample() <= end - left)
            return peak;
    }
}

bool LWaveControl::ComputeColumns()
{
    long long cursor, start, length;
    int columns;
    bool sizeChanged;
    {
        LLockObjectLocker lock(m_frameLock);
        cursor = m_requestedCursor;
        start = m_requestedStart;
        length = m_requestedLength;
        columns = m_columns;
        sizeChanged = m_sizeChanged;
        // Cleared under the same lock as the snapshot: a resize that comes during the computation
        // sets the flag afresh for the next round.
        m_sizeChanged = false;
        m_size.Reset();
    }
    // Only this thread writes the column data and the last values.
    if (cursor == m_lastCursor && start == m_lastStart && length == m_lastLength && !sizeChanged)
        return false;
    if (columns < 1)
        return false;
    const int C = columns;
    long long s = 0;
    // The scroll distance in columns, positive towards later sound: from 1000 to 1500 at 100
    // frames a column gives 5. It is 0 before the first computation, when there is no scale yet.
    if (m_framesPerColumn != 0.0)
        s = static_cast<long long>((start - m_lastStart) / m_framesPerColumn);
    unsigned char fresh[kMaxColumns];
    std::memset(fresh, 0, sizeof(fresh));
    int first, last; // computed columns [first, last)
    if (sizeChanged || length != m_lastLength) {
        first = 0;
        last = C;
    } else if (s > 0) {
        // With 100 columns and s = 5, columns 0 to 93 are copied from 5 to 98 and 94 to 99 are
        // computed. The old last column is computed again instead of being reused.
        for (long long i = 0; i < C - 1 - s; ++i)
            fresh[i] = m_data[s + i];
        first = static_cast<int>(C - 1 - s > 0 ? C - 1 - s : 0);
        last = C;
    } else {
        // The mirror case: s = -5 copies columns 6 to 99 from 1 to 94 and computes 0 to 5. With s
        // = 0, as when the cursor alone moves, just column 0 is computed.
        for (long long i = 1 - s; i < C; ++i)
            fresh[i] = m_data[i + s];
        first = 0;
        last = static_cast<int>(1 - s < C ? 1 - s : C);
    }
    const double fpc = static_cast<double>(length) / C;
    const unsigned char channels = m_source->GetChannels();
    const uint64_t floats = static_cast<uint64_t>(channels) * kReadFrames;
    // The buffer only grows. After a failed allocation its size is recorded as 0, so the next pass
    // tries again, and this pass leaves the uncopied columns at 0.
    if (m_readBufferFloats < floats) {
        delete[] m_readBuffer;
        m_readBuffer = new (std::nothrow) float[floats];
        m_readBufferFloats = m_readBuffer ? floats : 0;
    }
    int computedEnd = first;
    if (m_readBuffer) {
        m_source->Seek(start + static_cast<long long>(std::ceil(first * fpc)));
        for (int c = first; c < last; ++c) {
            if (c > first && IsToStop())
                break;
            // Each boundary is worked out from the start and not from the previous one, so
            // rounding does not add up: 2.5 frames a column gives ends at 3, 5, 8 and 10.
            const long long end = start + static_cast<long long>(std::ceil((c + 1) * fpc));
            const float peak = ReadPeakUntil(end, m_readBuffer);
            const int value = static_cast<int>(peak * 255.0f);
            fresh[c] = static_cast<unsigned char>(value > 255 ? 255 : value < 0 ? 0 : value);
            computedEnd = c + 1;
        }
    }
    LWaveNotify notify = {0, 0, 0};
    // A count of C tells the main thread to repaint everything. The scroll count -s is left for a
    // run that began past column 0 and did not reach the last column.
    if (first == 0) {
        notify.frame = 0;
        notify.count = C;
    } else if (computedEnd == C) {
        notify.frame = C;
        notify.count = C;
    } else {
        notify.frame = cursor;
        notify.count = static_cast<int32_t>(-s);
    }
    {
        LLockObjectLocker lock(m_dataLock);
        // The columns and the values that give them meaning change under one lock, so Paint cannot
        // pair new columns with an old start. The notification is posted before the copy, but its
        // handler needs this lock to paint and therefore finds the copy done.
        m_lastStart = start;
        m_lastLength = length;
        m_lastCursor = cursor;
        m_framesPerColumn = fpc;
        m_lastNotify = notify;
        m_sender.PostNotify(kNotifyColumns, &notify, sizeof(notify));
        std::memcpy(m_data, fresh, static_cast<size_t>(C));
    }
    return true;
}

// --- The main thread ---

int LWaveControl::CursorColumn()
{
    LLockObjectLocker lock(m_dataLock);
    if (m_framesPerColumn == 0.0)
        return 0;
    return static_cast<int>((m_lastCursor - m_lastStart) / m_framesPerColumn);
}

void LWaveControl::EvQueuedNotifyData(unsigned int type, const void* data, unsigned long size)
{
    if (type != kNotifyColumns || !data || size < sizeof(LWaveNotify))
        return;
    LWaveNotify notify;
    std::memcpy(&notify, data, sizeof(notify));
    // A shift by the full width or more leaves no old pixels worth moving.
    if (notify.count >= m_columns || -notify.count >= m_columns) {
        Update();
        m_oldPixel = CursorColumn();
        return;
    }
    Scroll(notify.count, 0);
    const int cursor = CursorColumn();
    // Scrolling carried the drawn cursor along, so its old place is shifted too. With the old
    // pixel at 40, count -5 and the cursor now at 37, the strip from 35 to 37 is repainted, which
    // erases one line and draws the other.
    const int old = m_oldPixel + notify.count;
    const int low = cursor < old ? cursor : old;
    const int high = cursor < old ? old : cursor;
    Update(low, 0, high - low + 1, GetHeight());
    m_oldPixel = cursor;
}

void LWaveControl::PointsArrayReset(int n)
{
    if (n <= m_pointColumns)
        return;
    // Both arrays are allocated before either old one is freed. On failure the old pair and its
    // size remain, and AddLines and Paint check that size.
    LPoint* wave = new (std::nothrow) LPoint[2 * n];
    LPoint* outside = new (std::nothrow) LPoint[4 * n];
    if (!wave || !outside) {
        delete[] wave;
        delete[] outside;
        return;
    }
    delete[] m_wave;
    delete[] m_outside;
    m_wave = wave;
    m_outside = outside;
    m_pointColumns = n;
}

void LWaveControl::AddLines(int x, int first, int top, int bottom, int height)
{
    const int i = x - first;
    if (i < 0 || i >= m_pointColumns)
        return;
    m_wave[2 * i] = {x, top};
    m_wave[2 * i + 1] = {x, bottom};
    // Four points make two separate segments, above and below the wave.
    m_outside[4 * i] = {x, 0};
    m_outside[4 * i + 1] = {x, top};
    m_outside[4 * i + 2] = {x, bottom};
    m_outside[4 * i + 3] = {x, height};
}

void LWaveControl::Paint(LPaintContext& context)
{
    LLockObjectLocker lock(m_dataLock);
    const int W = GetWidth();
    const int H = GetHeight();
    const int x = static_cast<int>(context.paintX);
    const int y = static_cast<int>(context.paintY);
    const int w = static_cast<int>(context.paintWidth);
    const int h = static_cast<int>(context.paintHeight);
    if (m_source.IsErrorSource() || m_source->GetError() != 0 || m_message) {
        LPaintSurface::FillRect(context, LGuiSolidBrush(kBackground), static_cast<float>(x), static_cast<float>(y),
                                static_cast<float>(w), static_cast<float>(h));
        if (m_messageText[0]) {
            LPaintSurface::SetFont(context, LFontAttributes("Helvetica", 24.0f, LFontAttributes::kUnitPixels));
            context.textColour = LGuiColorOpaque(kTextColour);
            LPaintSurface::DrawText(context, m_messageText, 0, H / 4, W, H / 2, kAlignmentXCenter,
                                    kAlignmentYCenter, kTextWrappingNone, kTextTrimmingNone);
        }
        return;
    }
    LPaintSurface::FillRect(context, LGuiSolidBrush(kBackground), static_cast<float>(x), static_cast<float>(y),
                            static_cast<float>(w), static_cast<float>(h));
    const int first = x > 0 ? x : 0;
    int last = x + w < W ? x + w : W;
    if (last > m_columns)
        last = m_columns;
    const int mid = H / 2;
    if (last > first) {
        PointsArrayReset(last - first);
        for (int i = first; i < last; ++i) {
            // Scales the peak to half the height: 255 at height 200 gives 99, so the line runs
            // from 1 to 200 around the middle at 100. Silence still gives a short line, from mid
            // to mid + 1.
            const int l = (m_data[i] * H) >> 9;
            AddLines(i, first, mid - l, mid + 1 + l, H);
        }
        // If the point arrays could not grow, the wave is left out, and the cursor and centre line
        // are still drawn.
        if (m_pointColumns >= last - first) {
            UsePen(context, kOutsideColour);
            for (int i = 0; i < 2 * (last - first); ++i)
                LPaintSurface::DrawLines(context, m_outside + 2 * i, 2);
            UsePen(context, kWaveColour);
            for (int i = 0; i < last - first; ++i)
                LPaintSurface::DrawLines(context, m_wave + 2 * i, 2);
        }
    }
    const int cursor = m_framesPerColumn != 0.0
                           ? static_cast<int>((m_lastCursor - m_lastStart) / m_framesPerColumn)
                           : 0;
    UsePen(context, kCursorColour);
    LPaintSurface::DrawLine(context, cursor, 0, cursor, H);
    LPaintSurface::DrawLine(context, last, 0, last, H);
    UsePen(context, kCentreColour);
    LPaintSurface::DrawLine(context, x, mid, last, mid);
    // The centre line has just been drawn across the cursor, so the cursor is drawn again on top
    // where it lies in the painted part.
    if (cursor >= x && cursor < last) {
        UsePen(context, kCursorColour);
        LPaintSurface::DrawLine(context, cursor, 0, cursor, H);
    }
}
