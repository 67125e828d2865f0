#pragma once

#include "library/core/LQueuedNotify.h"
#include "library/core/LThread.h"
#include "library/sound/LSoundSource.h"
#include "mac/controls/LPaintControl.h"

// The waveform of a source over a frame range, one peak byte per pixel
// column, with a play cursor. A worker thread reads the source and hands
// the columns over by queued notification; the main thread scrolls and
// repaints what changed. Setters only record and signal.
class LWaveControl : public LPaintControl, public LThread, public LQueuedNotifyDataHandler {
public:
    static constexpr int kMaxColumns = 2048;
    static constexpr long long kReadFrames = 8192;
    static constexpr unsigned kNotifyColumns = 1;
    static constexpr int kMessageClick = 1;

    // The notification's 16 bytes.
    struct LWaveNotify {
        int64_t frame;
        int32_t count;
        int32_t unused;
    };

    LWaveControl();
    ~LWaveControl() override;

    // The source to show (the control keeps a handle); not while the
    // worker runs.
    void SetSource(const LSoundSource& source) { m_source = source; }
    const LSoundSource& GetSource() const { return m_source; }
    void SetFrame(long long start, long long length);
    void SetWaveCursor(long long frame);
    void SetBufferSize(int columns);
    // The text shown instead of a waveform; null shows the waveform again.
    void SetMessage(const char* text);

    void EvSize() override;
    void EvLButtonDown(int x, int y) override;
    void Paint(LPaintContext& context) override;
    void EvQueuedNotifyData(unsigned int type, const void* data, unsigned long size) override;
    // Stops the worker, waits for it, closes the source.
    void Stop();
    // Forgets what the last pass published, so that a new source is read
    // from its start; not while the worker runs.
    void ResetOverviewPosition();

    void PointsArrayReset(int n);
    void AddLines(int x, int first, int top, int bottom, int height);

    // One pass of the worker's steps 4 to 7 over the requested values:
    // false when nothing changed. Runs on the worker; callable directly.
    bool ComputeColumns();

    // What the last pass published, under the data lock.
    unsigned char GetColumn(int i);
    int GetColumnCount() const { return m_columns; }
    double GetFramesPerColumn();
    long long GetLastStart();
    LWaveNotify GetLastNotify();
    int GetOldCursorColumn() const { return m_oldPixel; }
    // The polylines of the last paint: per column the waveform line and
    // the two lines outside it.
    const LPoint* GetWavePoints() const { return m_wave; }
    const LPoint* GetOutsidePoints() const { return m_outside; }

protected:
    void ThreadFunction() override;
    // Painting needs a native view; tools and tests without one say so.
    virtual bool HasNativeView() const { return GetView() != nullptr; }

private:
    // The peak of the frames from the source's position up to end.
    float ReadPeakUntil(long long end, float* buffer);
    int CursorColumn();

    LSoundSource m_source;
    unsigned char m_data[kMaxColumns];
    int m_columns = 0;
    long long m_requestedStart = 0, m_requestedLength = 0, m_requestedCursor = 0;
    long long m_lastStart = 0, m_lastLength = 0, m_lastCursor = 0;
    double m_framesPerColumn = 0.0;
    LLockObject m_dataLock;
    LLockObject m_frameLock;
    LSignalObject m_change;
    LSignalObject m_size;
    bool m_sizeChanged = false;
    bool m_message = false;
    char m_messageText[260];
    LQueuedNotifyDataSender m_sender;
    LWaveNotify m_lastNotify = {0, 0, 0};
    // The cursor column last painted: the control's own.
    int m_oldPixel = 0;
    LPoint* m_wave = nullptr;
    LPoint* m_outside = nullptr;
    int m_pointColumns = 0;
    float* m_readBuffer = nullptr;
    uint64_t m_readBufferFloats = 0;
};
