#include "library/sound/LAudacityProject.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "library/core/LFile.h"
#include "library/core/LXML.h"
#include "library/sound/LCutList.h"
#include "library/sound/LSoundAIFF.h"
#include "library/sound/LSoundConvertChannels.h"
#include "library/sound/LSoundJoin.h"

namespace {

// The largest sample position and rate taken from a project; beyond them a
// hostile number would ask for days of silence.
constexpr long long kMaxBlockStart = 0x7FFFFFFF;
constexpr long long kMaxRate = 768000;

// A decimal attribute; what is no number reads as 0.
long long AupNumber(const LXMLElement& element, const char* name, long long fallback)
{
    const char* text = element.attributes.GetString(name, nullptr);
    return text ? std::strtoll(text, nullptr, 10) : fallback;
}

class AupReader {
public:
    AupReader(LProcessInterface& process, const char* dataFolder) : m_process(process), m_dataFolder(dataFolder) {}

    // The track's cut list; false when a stop was asked for.
    bool LoadTrack(const LXMLElement& track, LCutListAudio& list)
    {
        const long long rate = AupNumber(track, "rate", LAudacityProjectFile::kDefaultRate);
        // The blocks hold samples at the track's rate, so the list plays
        // at it; 44,100 Hz when the rate is none.
        if (rate >= 1 && rate <= kMaxRate)
            list.m_rate = static_cast<int>(rate);
        for (LXMLElement::ConstNamedElementIterator clip(track, "waveclip"); clip.IsValid(); clip.Next())
            for (LXMLElement::ConstNamedElementIterator sequence(*clip.Get(), "sequence"); sequence.IsValid();
                 sequence.Next())
                for (LXMLElement::ConstNamedElementIterator block(*sequence.Get(), "waveblock"); block.IsValid();
                     block.Next())
                    for (LXMLElement::ConstNamedElementIterator file(*block.Get(), "simpleblockfile");
                         file.IsValid(); file.Next()) {
                        if (m_process.IsToStop())
                            return false;
                        const long long start = AupNumber(*block.Get(), "start", 0);
                        if (start < 0 || start > kMaxBlockStart)
                            continue;
                        // The start itself: rounded to whole milliseconds, a
                        // block that does not begin on one would land inside
                        // the block before it and cut that one in two.
                        LoadBlock(*file.Get(), start, list);
                    }
        return true;
    }

private:
    void LoadBlock(const LXMLElement& blockFile, long long position, LCutListAudio& list)
    {
        char path[260];
        if (!LAudacityProjectFile::BlockFilePath(path, m_dataFolder, blockFile.attributes.GetString("filename", "")))
            return;
        LSoundSource source = LAuFile::OpenSource(path);
        if (source->GetError() != 0 || source.IsErrorSource())
            return;
        if (source->GetChannels() > 1)
            LSPConvertSourceRateChannels(source->GetSampleRate(), 1, source);
        LCutListAudio block;
        LCutListAudioLoadSource job(block, source);
        m_process.SetStatus("Creating Clip", 0);
        if (Process(m_process, job) == LProcessResultDone)
            list.EfInsert(position, block);
    }

    LProcessInterface& m_process;
    const char* m_dataFolder;
};

} // namespace

bool LAudacityProjectFile::BlockFilePath(char* out, const char* dataFolder, const char* fileName)
{
    // A block is a plain file name inside its data folder: a project may
    // not point elsewhere.
    if (!fileName || !*fileName || std::strchr(fileName, '/') || std::strcmp(fileName, ".") == 0 ||
        std::strcmp(fileName, "..") == 0)
        return false;
    unsigned int outer = 0;
    unsigned int inner = 0;
    std::sscanf(fileName, "e%2x%2x%*s", &outer, &inner);
    char sub[16];
    std::snprintf(sub, sizeof sub, "e%02x/d%02x", outer & 0xFF, inner & 0xFF);
    return LFile::_MakeFilePath(out, dataFolder, sub, "") && LFile::_MakeFilePath(out, out, fileName, "");
}

LSoundSource LAudacityProjectFile::OpenSource(LProcessInterface& process, const char* path)
{
    if (!path)
        return LSoundSource();
    LXMLDocument document;
    char error[260] = {};
    // A broken text keeps the tree read up to the fault.
    if (document.LoadFromFile(process, path, error) == LProcessResultStopped)
        return LSoundSource();
    const LXMLElement* project = document.GetElement("project");
    if (!project)
        return LSoundSource();
    char folder[260];
    char dataFolder[260];
    if (!LFile::_GetFolderFromPath(folder, path) ||
        !LFile::_MakeFilePath(dataFolder, folder, project->attributes.GetString("projname", ""), ""))
        return LSoundSource();

    process.SetProgressIndeterminateOn();
    AupReader reader(process, dataFolder);
    LSoundSource result;
    for (LXMLElement::ConstNamedElementIterator track(*project, "wavetrack"); track.IsValid(); track.Next()) {
        LCutListAudio list;
        if (!reader.LoadTrack(*track.Get(), list)) {
            process.SetProgressIndeterminateOff();
            return LSoundSource();
        }
        LSoundSource trackSource = list.OpenSource();
        if (result.IsErrorSource() || result->GetError() != 0) {
            result = trackSource;
        } else {
            result = LSoundSource(new (std::nothrow) LSRCJoin(result, trackSource));
            if (result->GetChannels() >= 2)
                LSPConvertSourceRateChannels(result->GetSampleRate(), 1, result);
        }
    }
    process.SetProgressIndeterminateOff();
    return result;
}
