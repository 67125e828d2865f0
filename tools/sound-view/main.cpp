// sound-view FILE [--seconds S] [--columns OUT] [--offscreen DIR] [--width W]
// Copies a WAV file into a sound-cache item and shows the item as a
// waveform with a level meter and a time display, the cursor moving at
// playing speed. --seconds ends after that time (else at the window's
// close); --columns writes the waveform's column bytes once they are in;
// --offscreen paints the three controls into DIR/waveform.png, meter.png
// and time.png without a display, the cursor at a quarter of the file.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "library/sound/LDBDisplay.h"
#include "library/sound/LSoundCache.h"
#include "library/sound/LSoundFilePCM.h"
#include "library/sound/LWaveControl.h"
#include "mac/drawing/LImagePainter.h"
#include "mac/windows/LMacWindow.h"
#include "platform/windows/PApplication.h"
#include "platform/windows/PBackend.h"
#include "platform/core/PClock.h"
#include "platform/gtk/PGtkBackend.h"
#include "platform/drawing/PImage.h"
#include "platform/core/PMainQueue.h"
#include "platform/windows/PRunLoop.h"
#include "platform/windows/PWindow.h"

namespace {

// Each id is used twice in main, once to add a view surface and once to initialise its control,
// and that shared number ties the two together.
constexpr int kWaveId = 10, kMeterId = 11, kTimeId = 12;

// Answers true for a native view while offscreen is set, although no window was made. main sets
// the flag before it sizes the control and computes its columns; with the flag off the base class
// decides.
class ViewWave : public LWaveControl {
public:
    bool offscreen = false;

protected:
    bool HasNativeView() const override { return offscreen || LWaveControl::HasNativeView(); }
};

class ViewWindow : public LMacWindow {
public:
    bool closed = false;
    // The flag is raised before the base class runs, so main's loop sees the close whatever the
    // base does with the window.
    void Close(int code) override
    {
        closed = true;
        LMacWindow::Close(code);
    }
};

// The level of each channel over the frames from the cursor, in whole dB.
LDBLevels LevelsAt(LSoundSource& source, long long frame, long long frames)
{
    LDBLevels levels;
    const unsigned ch = source->GetChannels();
    // The meter shows at most kLDBMaxChannels channels. The buffer below still has room for all ch
    // channels, because the samples of one frame lie side by side and the stride must stay ch.
    levels.channels = static_cast<unsigned char>(ch < kLDBMaxChannels ? ch : kLDBMaxChannels);
    // The vector starts as zeros, so samples that Read does not fill, as near the end of the
    // sound, count as silence.
    std::vector<float> buffer(static_cast<size_t>(frames) * ch);
    source->Seek(frame);
    source->Read(buffer.data(), frames);
    for (unsigned c = 0; c < levels.channels; ++c) {
        float peak = 0;
        for (long long i = 0; i < frames; ++i)
            peak = std::fmax(peak, std::fabs(buffer[i * ch + c]));
        // Rounds down to whole dB: a peak of 0.5 is about -6.02 dB and gives -7, a peak of 1.0
        // gives 0. Silence is given -127 directly, since the logarithm of zero is minus infinity
        // and could not be converted to an int.
        const int dB = peak > 0 ? static_cast<int>(std::floor(20.0 * std::log10(peak))) : -127;
        // Limits the value to -127..0 before the narrowing cast. A peak of 2.0 gives 6 dB and is
        // shown as 0.
        levels.levels[c] = LdB<signed char>(static_cast<signed char>(dB < -127 ? -127 : dB > 0 ? 0 : dB));
    }
    return levels;
}

// Paints one control into an image of the given pixel size and saves it. The size is set on both
// the control and the painting context, so the two agree.
bool PaintToPNG(LPaintControl& control, int width, int height, const std::string& path)
{
    control.SetPixelSize(width, height);
    control.EvSize();
    LImagePainterImageTarget target;
    {
        // The painter lives in its own block, so it is destroyed before target.image is examined
        // and written.
        LImagePainter painter(&target);
        painter.CreateContext(width, height);
        LPaintContext& context = painter.GetPaintContext();
        context.paintWidth = width;
        context.paintHeight = height;
        control.Paint(context);
    }
    // A target without an image gives false, and the PNG writer is not called.
    return target.image && PImageWritePNGFile(target.image, path.c_str());
}

// Writes one byte per column, left to right, with no header, so the file's length is the column
// count. The result of fclose counts because buffered bytes may reach the disk only there.
bool WriteColumns(LWaveControl& wave, const char* path)
{
    FILE* out = std::fopen(path, "wb");
    if (!out)
        return false;
    for (int i = 0; i < wave.GetColumnCount(); ++i)
        std::fputc(wave.GetColumn(i), out);
    return std::fclose(out) == 0;
}

// Seconds as a fraction from the monotonic clock, so a change of the wall clock does not shorten
// or stretch --seconds. Only differences between two calls mean anything.
double Now()
{
    const PClockTime t = PClockGetMonotonicTime();
    return static_cast<double>(t.seconds) + t.microseconds / 1e6;
}

void DrainMainQueue(PDescriptorSource*, int, void*)
{
    PMainQueue::GetMain().Drain();
}

// What the timer callback needs. The pointers are borrowed from main, whose controls and source
// must outlive the timer; frame is the position carried from one tick to the next.
struct Cursor {
    ViewWave* wave;
    LDBDisplayHorizontal* meter;
    LSndTimeDisplay* time;
    LSoundSource* levels;
    int rate;
    long long end;
    long long frame = 0;
};

void Tick(PTimer* timer, void* context)
{
    Cursor& c = *static_cast<Cursor*>(context);
    // A twentieth of a second in frames: 2205 at 44,100 Hz. It has to match the 50000 microsecond
    // delay below, or the cursor leaves playing speed.
    c.frame += c.rate / 20;
    // Starts again at the beginning once the end is reached, so the position handed to the
    // controls stays below end for a sound that has frames.
    if (c.frame >= c.end)
        c.frame = 0;
    c.wave->SetWaveCursor(c.frame);
    // Measures as many frames as one step, so successive ticks cover adjoining stretches. A rate
    // below 20 would give 0 frames, hence the minimum of 1.
    c.meter->SetLevel(LevelsAt(*c.levels, c.frame, c.rate / 20 > 0 ? c.rate / 20 : 1));
    char text[64];
    LSndTimeDisplay::FormatTime(text, sizeof(text), LSoundConvertSamplesToMS64(c.frame, c.rate));
    c.time->SetTime(text);
    // Sets the delay again on each tick, which brings the next one.
    timer->SetDelay(50000);
}

// The defaults serve a wrong command line: text on stderr and status 2. --help passes stdout and 0
// instead.
int Usage(FILE* out = stderr, int status = 2)
{
    std::fprintf(out, "usage: sound-view FILE [--seconds S] [--columns OUT] [--offscreen DIR] [--width W]\n");
    return status;
}

} // namespace

int main(int argc, char** argv)
{
    const char* file = nullptr;
    const char* columnsOut = nullptr;
    const char* offscreen = nullptr;
    double seconds = -1;
    int width = 800;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--help"))
            return Usage(stdout, 0);
        // An option with a value is taken only if another argument follows. As the last argument
        // it falls through to the test for a leading dash and ends in the usage text.
        if (!std::strcmp(argv[i], "--seconds") && i + 1 < argc)
            seconds = std::atof(argv[++i]);
        else if (!std::strcmp(argv[i], "--columns") && i + 1 < argc)
            columnsOut = argv[++i];
        else if (!std::strcmp(argv[i], "--offscreen") && i + 1 < argc)
            offscreen = argv[++i];
        else if (!std::strcmp(argv[i], "--width") && i + 1 < argc)
            width = std::atoi(argv[++i]);
        else if (argv[i][0] == '-' || file)
            return Usage();
        else
            file = argv[i];
    }
    // Text that is no number becomes 0 in atoi, so the lower bound refuses it too.
    if (!file || width < 1 || width > 4096)
        return Usage();

    LSoundSource in = LWaveFile::OpenSource(file);
    if (in->GetError() != 0 || in.IsErrorSource()) {
        std::fprintf(stderr, "sound-view: %s cannot be read as a sound file (error %d)\n", file, in->GetError());
        return 1;
    }
    LSoundCacheInit();
    if (!gLSoundCache.GetWorkingFolder()[0]) {
        std::fprintf(stderr, "sound-view: no sound cache folder\n");
        return 1;
    }
    // This reference keeps the item alive while its file is in use. The exits below have to give
    // it back with DecRef.
    const unsigned short item = gLSoundCache.ItemCreateNewAndIncRef();
    long long frames = 0;
    LProcessInterfaceVoid process;
    // The item number is tested first, so nothing is copied into an invalid item. frames receives
    // the length used from here on.
    if (item >= kLSoundCacheItemInvalid || LSoundCacheItemAdd(process, in, item, frames) != LProcessResultDone) {
        std::fprintf(stderr, "sound-view: the file could not be copied into the sound cache\n");
        gLSoundCache.DecRef(item);
        return 1;
    }
    in.Close();
    char path[260];
    gLSoundCache.GetFilePath(item, path, ".aud");
    LSoundSource cached = LSoundCacheSource::OpenSource(path);
    // A second source on the same file: LevelsAt seeks and reads in this one without moving the
    // position of the source given to the waveform.
    LSoundSource levels = LSoundCacheSource::OpenSource(path);
    const int rate = cached->GetSampleRate();
    int result = 0;
    {
        // The inner block ends the lives of the controls, the window and the backend before the
        // sources are closed and the cache item is released.
        ViewWave wave;
        LDBDisplayHorizontal meter;
        LSndTimeDisplay time;
        char total[64];
        LSndTimeDisplay::FormatTime(total, sizeof(total), LSoundConvertSamplesToMS64(frames, rate));
        time.SetTotal(total);
        wave.SetSource(cached);
        // No event loop runs here, so the columns are computed by a direct call, after the size
        // and the frame range they depend on are set.
        if (offscreen) {
            wave.offscreen = true;
            wave.SetPixelSize(width, 200);
            wave.EvSize();
            wave.SetFrame(0, frames);
            // A sound of 441,000 frames puts the cursor at frame 110,250. The meter and the time
            // text use the same position, so the three pictures agree.
            wave.SetWaveCursor(frames / 4);
            wave.ComputeColumns();
            meter.SetLevel(LevelsAt(levels, frames / 4, rate / 20 > 0 ? rate / 20 : 1));
            char text[64];
            LSndTimeDisplay::FormatTime(text, sizeof(text), LSoundConvertSamplesToMS64(frames / 4, rate));
            time.SetTime(text);
            const std::string dir = offscreen;
            // Stops at the first picture that fails. The column file is still attempted
            // afterwards.
            if (!PaintToPNG(wave, width, 200, dir + "/waveform.png") || !PaintToPNG(meter, 240, 24, dir + "/meter.png") ||
                !PaintToPNG(time, 400, 40, dir + "/time.png"))
                result = 1;
            if (columnsOut && !WriteColumns(wave, columnsOut))
                result = 1;
        } else {
            PRef<PGtkBackend> backend = PRef<PGtkBackend>::Adopt(PGtkBackend::Create());
            if (!backend) {
                std::fprintf(stderr, "sound-view: no X display\n");
                gLSoundCache.DecRef(item);
                return 1;
            }
            // Declared before the window, so it is destroyed after it and the backend stays
            // installed for the window's whole life.
            PBackendInstallation install(backend.Get());
            PRunLoop& loop = PRunLoopGetMain();
            PDescriptorSource* queue =
                loop.AddDescriptorSource(PMainQueue::GetMain().GetWakeDescriptor(), &DrainMainQueue, nullptr);
            ViewWindow window;
            window.CreateCocoaWindow(width, 300, PWindowStyleTitled | PWindowStyleClosable, false, nullptr);
            window.InitCommon(kLCocoaDialogCenterScreen, true);
            const double scale = LPaintControlSaneScale(LMacWindow::GetBackingScaleFactor(window.GetRootView()));
            // The layout below is in pixels and views are placed in points: a width of 800 at a
            // scale of 2 is 400 points.
            const double points = width / scale;
            struct Place {
                int id;
                LPaintControl* control;
                double y, height;
            } places[] = {{kWaveId, &wave, 0, 200}, {kMeterId, &meter, 210, 24}, {kTimeId, &time, 244, 40}};
            for (const Place& p : places) {
                PView* view = window.AddViewSurface(p.id, LPaintControlFlags{});
                p.control->Init(window, p.id);
                if (view)
                    view->SetFrame(PRectMake(0, p.y / scale, points, p.height / scale));
            }
            window.ShowWindow(true);
            // The frame range is set before Start, which begins the work on the columns; the loop
            // below learns of results through GetLastNotify.
            wave.SetFrame(0, frames);
            wave.Start(4);
            Cursor cursor{&wave, &meter, &time, &levels, rate, frames};
            PTimer* timer = loop.CreateTimer(&Tick, &cursor);
            timer->SetDelay(50000);
            const double start = Now();
            bool columnsWritten = false;
            while (!window.closed && window.IsWindowValid()) {
                loop.RunOnce(10000);
                PMainQueue::GetMain().Drain();
                // Written once, after the first notice with columns. A failed write marks the
                // result and is tried again on the next pass.
                if (columnsOut && !columnsWritten && wave.GetLastNotify().count > 0) {
                    columnsWritten = WriteColumns(wave, columnsOut);
                    if (!columnsWritten)
                        result = 1;
                }
                // The default of -1 means no limit. A limit of 0 ends after one pass.
                if (seconds >= 0 && Now() - start >= seconds)
                    break;
            }
            // The timer goes first, because its callback uses the cursor, the controls and the
            // level source.
            timer->Invalidate();
            timer->Release();
            wave.Stop();
            if (queue) {
                queue->Invalidate();
                queue->Release();
            }
            // Closing by the user may already have ended the window; only a valid one is destroyed
            // here.
            if (window.IsWindowValid())
                window.DestroyCommon();
            // Lets the loop handle what the teardown left pending, without waiting and for at most
            // 20 turns.
            for (int i = 0; i < 20 && loop.RunOnce(0) > 0; ++i) {
            }
        }
    }
    // Both sources read the item's file, so they are closed before its reference is dropped, and
    // the cache itself is destroyed last.
    cached.Close();
    levels.Close();
    // The item goes with its last reference; the cache keeps nothing.
    gLSoundCache.DecRef(item);
    LSoundCacheDestroy();
    return result;
}
