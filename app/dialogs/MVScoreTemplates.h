#pragma once

// What the new-score wizard's pages choose, and the building of a score
// from a blank template or a template file with those choices.

#include "app/model/MVScoreTypes.h"

class MVScore;

// Ids of the blank templates.
constexpr unsigned kMVBlankTemplateTreble = 10000000;
constexpr unsigned kMVBlankTemplateTablature = 10000001;
constexpr unsigned kMVBlankTemplateDrums = 10000002;
constexpr unsigned kMVBlankTemplateTablature5 = 10000003;
constexpr unsigned kMVBlankTemplateSnare = 10000004;
constexpr unsigned kMVBlankTemplateNumbered = 10000005;
constexpr unsigned kMVTemplateNone = 0xFFFFFFFFu;

// One run of the wizard. Texts are UTF-8, cut at 259 bytes on a character
// boundary. A kind of -1 (time) or a key of -1 means "none" for the
// template's values and "keep the template's" for the chosen ones; counts
// of 0 leave the score as it is.
struct MVScoreWizardData {
    MVScoreWizardData();

    // Remembers the template; a new file path is read for its time
    // signature and key, each kept only when every bar shares it.
    void SetTemplateFilePath(const char* path, unsigned id);
    void SetTitle(const char* text);
    void SetLyricist(const char* text);
    void SetComposer(const char* text);
    void SetCopyright(const char* text);

    char szTitle[260];
    char szLyricist[260];
    char szComposer[260];
    char szCopyright[260];
    unsigned nTemplateId = kMVTemplateNone;
    char szTemplatePath[260];
    int nTemplateTimeKind = -1;
    int nTemplateTimeBeats = 4;
    int nTemplateTimeUnit = 4;
    int nTemplateKey = -1;
    int nTimeKind = -1;
    int nTimeBeats = 4;
    int nTimeUnit = 4;
    int nKey = -1;
    int nMeasureCount = 0;
    int nMeasuresPerLine = 0;
    int nLinesPerPage = 0;
};

// The blank template of an id; false for an unknown id.
int MVInitTemplateScore(MVScore& score, unsigned id);
// Appends n bars like the last, which hands its bar line to the new last.
void MVInsertTemplateMeasures(MVScore& score, int n);
// Removes up to n blank bars (rests only, no marks) from the end, never the
// first bar; the last bar's bar line goes to the new last bar.
void MVRemoveTemplateMeasures(MVScore& score, int n);
// Even bar widths that put n bars on a line.
void MVTemplateLineMeasures(MVScore& score, int n);
// A page break before system n of every page that has more.
void MVTemplatePageLines(MVScore& score, int n);
// The wizard's choices built into the empty score: 1 when built, 0 when
// the template could not be loaded or made.
int MVBuildWizardScore(MVScore& score, const MVScoreWizardData& data);
// A whole decimal count without sign, spaces or trailing text that fits
// an int; false (value untouched) otherwise.
bool MVParseWizardCount(const char* text, int& value);
// A score of one part with one stave of the type and one bar that ends
// the score, unmodified.
void MVInitEmptyScore(MVScore& score, MVStaffType type);
// Bars without a tempo mark of their own whose mark sits at height 0 get
// the height a new bar has (2.0) and are marked changed.
void MVResetMetronomePositionY(MVScore& score);
