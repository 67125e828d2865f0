#pragma once

// Small MusicXML documents for the import tests: a document built from its
// parts, written into a scratch folder and imported, and ".mxl" archives
// made with libzip.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <zip.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "app/interchange/MVMusicXMLToScore.h"
#include "tests/support/LoadedGlyphs.h"
#include "tests/support/ScratchHome.h"

namespace mvtest {

// A part-wise document; parts holds the "part" elements, header anything
// that goes before the part list (credits, defaults, identification).
inline std::string MusicXMLDocument(const std::string& parts, const std::string& partList = "",
                                    const std::string& header = "")
{
    std::string list = partList;
    if (list.empty())
        list = "<score-part id=\"P1\"><part-name>Music</part-name></score-part>";
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<!DOCTYPE score-partwise PUBLIC \"-//Recordare//DTD MusicXML 3.1 Partwise//EN\" "
           "\"http://www.musicxml.org/dtds/partwise.dtd\">\n"
           "<score-partwise version=\"3.1\">\n" +
        header + "<part-list>" + list + "</part-list>\n" + parts + "</score-partwise>\n";
}

// One part of the given measures (their contents, without "measure").
inline std::string MusicXMLPart(const std::vector<std::string>& measures, const char* id = "P1")
{
    std::string out = std::string("<part id=\"") + id + "\">\n";
    for (size_t i = 0; i < measures.size(); ++i)
        out += "<measure number=\"" + std::to_string(i + 1) + "\">" + measures[i] + "</measure>\n";
    return out + "</part>\n";
}

// A pitched note of a MusicXML type name at divisions 1 per quarter.
inline std::string MusicXMLNote(const char* step, int octave, const char* type, int duration,
                                const std::string& extra = "", int alter = 0)
{
    std::string pitch = std::string("<pitch><step>") + step + "</step>" +
        (alter ? "<alter>" + std::to_string(alter) + "</alter>" : std::string()) + "<octave>" + std::to_string(octave) +
        "</octave></pitch>";
    return "<note>" + pitch + "<duration>" + std::to_string(duration) + "</duration><type>" + type + "</type>" + extra +
        "</note>";
}

inline bool WriteTextFile(const std::string& path, const std::string& text)
{
    std::ofstream out(path, std::ios::binary);
    out << text;
    // Checked after the close: a full disk shows only when the buffer is
    // written.
    out.close();
    return !out.fail();
}

struct MusicXMLImport {
    std::unique_ptr<MVScore> score = std::make_unique<MVScore>();
    LProcessResult result = LProcessResultFailed;
    int error = -1;
    std::string errorText;
    // What the import left out (empty when nothing).
    std::string warningText;
};

inline MusicXMLImport ImportMusicXMLFile(const std::string& path, const PZipLimits* limits = nullptr)
{
    LoadGlyphs();
    MusicXMLImport out;
    MVMusicXMLToScore importer(path.c_str(), *out.score);
    if (limits)
        importer.zipLimits = *limits;
    LProcessInterfaceVoid job;
    out.result = importer.ProcessScore(&job);
    out.error = importer.errorCode;
    out.errorText = importer.GetErrorText();
    char warning[400];
    if (importer.GetWarningText(warning, sizeof warning))
        out.warningText = warning;
    return out;
}

inline MusicXMLImport ImportMusicXMLText(const std::string& text, const char* name = "score.musicxml")
{
    testsupport::ScratchFolder folder("mvxml-");
    const std::string path = folder / name;
    if (!WriteTextFile(path, text)) {
        ADD_FAILURE() << "the scratch file " << path << " could not be written";
        return MusicXMLImport();
    }
    return ImportMusicXMLFile(path);
}

// One entry of a test archive; a link entry holds its target as data.
struct ZipEntry {
    std::string name;
    std::string data;
    bool link = false;
    bool folder = false;
};

inline bool MakeZip(const std::string& path, const std::vector<ZipEntry>& entries)
{
    int code = 0;
    zip_t* archive = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    if (!archive)
        return false;
    for (const ZipEntry& entry : entries) {
        zip_int64_t index = -1;
        if (entry.folder) {
            index = zip_dir_add(archive, entry.name.c_str(), ZIP_FL_ENC_UTF_8);
        } else {
            zip_source_t* source = zip_source_buffer(archive, entry.data.data(), entry.data.size(), 0);
            index = source ? zip_file_add(archive, entry.name.c_str(), source, ZIP_FL_ENC_UTF_8) : -1;
            if (index < 0 && source)
                zip_source_free(source);
        }
        if (index < 0) {
            zip_discard(archive);
            return false;
        }
        if (entry.link)
            zip_file_set_external_attributes(archive, static_cast<zip_uint64_t>(index), 0, ZIP_OPSYS_UNIX,
                                             static_cast<zip_uint32_t>(S_IFLNK | 0777) << 16);
    }
    return zip_close(archive) == 0;
}

inline std::string MusicXMLContainer(const std::string& fullPath)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<container><rootfiles><rootfile full-path=\"" + fullPath +
        "\" media-type=\"application/vnd.recordare.musicxml+xml\"/></rootfiles></container>\n";
}

} // namespace mvtest
