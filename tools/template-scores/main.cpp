// Writes the template catalogue of the shared "templates" folder: the
// catalogue file "index.xml" and the template scores it lists, each an
// empty score with the parts, staves, clefs, tunings and drum kit its name
// says, built through the score model and saved with the score file's
// writer. The bytes depend on nothing but this table.
//
//   template-scores <folder>

#include <sys/stat.h>

#include <cstdio>
#include <string>
#include <vector>

#include "app/files/MVScoreFile.h"
#include "app/model/MVBar.h"
#include "app/model/MVPart.h"
#include "app/model/MVScore.h"
#include "app/model/MVStringTuning.h"

namespace {

// Empty bars of a template: four systems' worth on the first page.
constexpr unsigned kTemplateBars = 16;

// General MIDI programs, counted from 0.
constexpr uint8_t kPiano = 0, kGuitar = 24, kBassGuitar = 33, kChoir = 52, kVoice = 53, kBanjo = 105;

// The tables fill these members by position, so a new member belongs at the end with a default
// value. tuning is read for tablature staves only.
struct StaveSpec {
    MVStaffType type;
    MVClefType clef;
    // Tablature: the built-in tuning by name; empty for other staves.
    const char* tuning = "";
    // A tablature stave linked with the standard stave before it.
    bool linkedToPrevious = false;
};

// The one instrument is given to each stave of the part, such as both staves of a piano.
struct PartSpec {
    const char* name;
    uint8_t instrument;
    std::vector<StaveSpec> staves;
};

// folder must equal the folder of an entry in kCatalogues. Otherwise the score would be written
// but not listed in the index.
struct TemplateSpec {
    const char* folder;
    const char* file; // without ".mvd"
    const char* caption;
    std::vector<PartSpec> parts;
    // Last and false by default, so just the template that shows note names has to mention it.
    bool pitchNames = false;
};

struct CatalogueSpec {
    const char* folder;
    const char* caption;
};

const StaveSpec kTreble{MVStaffTypeStandard, MVClefTreble};
const StaveSpec kBass{MVStaffTypeStandard, MVClefBass};
// The treble clef with an 8 below: notes sound an octave lower than in the plain treble clef.
const StaveSpec kTenorVoice{MVStaffTypeStandard, MVClefTreble8vb};

// A list with a single part, used whole for piano templates and through its first element where
// the piano joins other parts.
std::vector<PartSpec> Piano() { return {{"Piano", kPiano, {kTreble, kBass}}}; }

std::vector<TemplateSpec> Templates()
{
    const StaveSpec guitarStaff{MVStaffTypeStandard, MVClefTreble8vb};
    // Marks the stave as linked, so its entry must come directly after the standard stave it
    // doubles.
    const auto tab = [](const char* tuning) {
        return StaveSpec{MVStaffTypeTablature, MVClefTablature, tuning, true};
    };
    std::vector<PartSpec> satb = {
        {"Soprano", kChoir, {kTreble}},
        {"Alto", kChoir, {kTreble}},
        {"Tenor", kChoir, {kTenorVoice}},
        {"Bass", kChoir, {kBass}},
    };
    // A copy, so adding the piano leaves the plain choir list at four parts.
    std::vector<PartSpec> satbPiano = satb;
    satbPiano.push_back(Piano()[0]);
    // Within one folder, the index lists templates in the order they have here.
    return {
        {"general", "treble_staff", "Treble Staff", {{"Treble", kPiano, {kTreble}}}},
        {"general", "bass_staff", "Bass Staff", {{"Bass", kPiano, {kBass}}}},
        {"general", "grand_staff", "Grand Staff", Piano()},
        {"general", "note_name", "Note Names", {{"Treble", kPiano, {kTreble}}}, true},
        {"choral", "voice+guitar", "Voice and Guitar", {{"Voice", kVoice, {kTreble}}, {"Guitar", kGuitar, {guitarStaff}}}},
        {"choral", "voice+piano", "Voice and Piano", {{"Voice", kVoice, {kTreble}}, Piano()[0]}},
        {"choral", "satb", "SATB", satb},
        {"choral", "satb+piano", "SATB and Piano", satbPiano},
        {"choral", "soprano+alto", "Soprano and Alto", {{"Soprano", kChoir, {kTreble}}, {"Alto", kChoir, {kTreble}}}},
        {"choral", "short_score", "Short Score", {{"Choir", kChoir, {kTreble, kBass}}}},
        {"solo", "drum_kits", "Drum Kit", {{"Drum Kit", kPiano, {{MVStaffTypePercussion, MVClefPercussion}}}}},
        {"solo", "guitar", "Guitar", {{"Guitar", kGuitar, {guitarStaff}}}},
        {"solo", "guitar_tab", "Guitar with Tablature", {{"Guitar", kGuitar, {guitarStaff, tab("Guitar - Standard")}}}},
        {"solo", "piano", "Piano", Piano()},
        {"tab", "banjo_tab", "Banjo", {{"Banjo", kBanjo, {kTreble, tab("Banjo - G Tuning")}}}},
        {"tab", "bass_guitar_tab", "Bass Guitar", {{"Bass Guitar", kBassGuitar, {kBass, tab("Bass - 4 String")}}}},
        {"tab", "ukulele_tab", "Ukulele", {{"Ukulele", kGuitar, {kTreble, tab("Ukulele")}}}},
    };
}

// The order here is the order of the catalogues in the index.
const std::vector<CatalogueSpec> kCatalogues = {
    {"general", "General"}, {"choral", "Choral"}, {"solo", "Solo"}, {"tab", "Tablature"}};

// Builds one score in a fixed order: parts and staves, then bars, then the contents of the cells,
// then the commit and the save. Returns false after a message if a tuning is not found or the file
// cannot be written.
bool WriteTemplate(const TemplateSpec& spec, const std::string& root)
{
    MVScore score;
    score.bShowPitchNames = spec.pitchNames;
    // One clef per stave, counted across all parts, so that clefs[s] matches stave s of the score.
    // For SATB and Piano, index 3 is the bass voice and index 4 the piano's upper stave.
    std::vector<MVClefType> clefs;
    for (const PartSpec& partSpec : spec.parts) {
        MVPart* part = MVScore::CreatePart();
        part->name = partSpec.name;
        score.AttachPart(part, score.GetPartCount());
        for (const StaveSpec& staveSpec : partSpec.staves) {
            // Each stave starts as a standard one with five lines and gets its real type after it
            // is attached.
            MVStave* stave = MVScore::CreateStave(MVStaffTypeStandard, 5);
            stave->instrument = partSpec.instrument;
            // The part's present stave count as position appends the stave, which keeps the
            // score's order equal to the order of clefs.
            score.AttachStave(stave, part, part->staveCount, nullptr, nullptr);
            if (staveSpec.type == MVStaffTypeTablature) {
                bool builtIn = false;
                const MVStringTuningPreset* preset =
                    MVStringTuningPresets::GetInstance().FindPreset(staveSpec.tuning, builtIn);
                // A tuning that is not built in is refused even if the name matches, so the output
                // does not depend on presets kept on one machine.
                if (!preset || !builtIn) {
                    std::fprintf(stderr, "template-scores: no built-in tuning \"%s\"\n", staveSpec.tuning);
                    return false;
                }
                // The type is changed before the tuning is set, and the string count comes from
                // the preset rather than from the table.
                score.SetStaveType(stave, MVStaffTypeTablature, preset->tuning.stringCount, false);
                score.SetTabStaveTuning(*stave, preset->tuning, preset->name);
            } else if (staveSpec.type != MVStaffTypeStandard) {
                score.SetStaveType(stave, staveSpec.type, 0, false);
            }
            // The new stave is already counted, so the one before it is at staveCount - 2; with a
            // single stave that unsigned subtraction would wrap. The link is entered on both
            // sides.
            if (staveSpec.linkedToPrevious && score.staveCount >= 2) {
                MVStave* a = score.GetStave(score.staveCount - 2);
                a->linkedStaves.Add(stave);
                stave->linkedStaves.Add(a);
            }
            // Pushed for tablature and drum staves too, though their entry is not used later.
            // Skipping them would shift the index of the staves after them.
            clefs.push_back(staveSpec.clef);
        }
    }
    std::vector<MVBar*> bars;
    for (unsigned i = 0; i < kTemplateBars; ++i)
        bars.push_back(score.CreateBar(5.2f));
    // Only the last of the sixteen bars gets the closing bar line.
    bars.back()->endBarLine = MVBarLineEnd;
    // Bars go in after all staves are attached, so the loops below can visit a cell for each pair
    // of bar and stave.
    score.AttachBars(bars.data(), unsigned(bars.size()), 0);
    MVTimeSignature common;
    common.form = MVTimeNumbers;
    common.beats = 4;
    common.beatUnit = 4;
    for (uint32_t b = 0; b < score.barCount; ++b) {
        // Each bar gets the 4/4 signature, not just the first, and its timing is updated
        // afterwards because it follows from the signature.
        score.SetTimeSignature(score.bars[b], common);
        for (uint32_t s = 0; s < score.staveCount; ++s)
            if (MVCell* cell = score.GetCell(b, s)) {
                // Tablature and drum staves draw the clef of their kind;
                // their cells keep the default, as a loaded file has it.
                if (score.GetStave(s)->staffType == MVStaffTypeStandard)
                    cell->clef = clefs[s];
                cell->key = MVKeyC;
            }
        score.UpdateBarTiming(score.bars[b]);
        score.bars[b]->MarkChanged();
    }
    // Both flags are raised before the commit, so it finds parts and layout marked as changed.
    score.bPartsDirty = true;
    score.bLayoutDirty = true;
    score.CommitChange();

    const std::string folder = root + "/" + spec.folder;
    // The result is not examined: for the second template of a folder it already exists. If it
    // could not be made, saving the file below fails and reports it.
    mkdir(folder.c_str(), 0755);
    const std::string path = folder + "/" + spec.file + ".mvd";
    if (!MVSaveScoreFile(&score, path.c_str())) {
        std::fprintf(stderr, "template-scores: cannot write %s\n", path.c_str());
        return false;
    }
    return true;
}

// Puts the whole text together in memory and writes it in one call. Names and captions go in
// unescaped, so the tables must not contain &, < or double quotes in them.
bool WriteIndex(const std::vector<TemplateSpec>& templates, const std::string& root)
{
    std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<catalogues>\n";
    for (const CatalogueSpec& catalogue : kCatalogues) {
        xml += std::string("  <catalogue foldername=\"") + catalogue.folder + "\" uiname=\"" + catalogue.caption +
               "\">\n";
        // Goes through all templates for each catalogue and compares folder names as strings,
        // since two equal literals need not share one address.
        for (const TemplateSpec& t : templates)
            if (std::string(t.folder) == catalogue.folder)
                xml += std::string("    <template filename=\"") + t.file + "\" uiname=\"" + t.caption + "\"/>\n";
        xml += "  </catalogue>\n";
    }
    xml += "</catalogues>\n";
    const std::string path = root + "/index.xml";
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
        return false;
    // The outcome is stored first and fclose stands first in the return, so the file is closed
    // after a short write too.
    const bool written = std::fwrite(xml.data(), 1, xml.size(), file) == xml.size();
    return std::fclose(file) == 0 && written;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 2 && std::string(argv[1]) == "--help") {
        std::printf("usage: template-scores <folder>\n");
        return 0;
    }
    // An option is never taken for the folder to write into.
    if (argc != 2 || argv[1][0] == '-') {
        std::fprintf(stderr, "usage: template-scores <folder>\n");
        return 2;
    }
    const std::string root = argv[1];
    // mkdir makes one level only, so the folder above must exist. The root has to come before the
    // catalogue folders inside it.
    mkdir(root.c_str(), 0755);
    const std::vector<TemplateSpec> templates = Templates();
    int failures = 0;
    // A failed template does not stop the others, and the index is written in any case; it lists
    // the whole table, not just the scores that were saved.
    for (const TemplateSpec& spec : templates)
        if (!WriteTemplate(spec, root))
            ++failures;
    if (!WriteIndex(templates, root)) {
        std::fprintf(stderr, "template-scores: cannot write %s/index.xml\n", root.c_str());
        ++failures;
    }
    // Any number of failures becomes status 1; status 2 is kept for a wrong command line.
    return failures ? 1 : 0;
}
