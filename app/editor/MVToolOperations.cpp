/*
 * Translates a tool number into an operation in two steps. MVDescribeToolOperation maps the number
 * to a class and plain values without creating anything; MVCreateOperationForTool calls it first,
 * then switches on the class and casts the values to the types the constructors take. The tool
 * numbers form runs that do not overlap, so the order of the tests does not decide a result. A new
 * tool needs its number handled in the first function and its class in the second, or creation
 * returns null.
 */
#include "app/editor/MVToolOperations.h"

#include <new>

#include "app/commands/MVSignatureCommands.h"
#include "app/editor/MVEditDialogs.h"
#include "app/editor/MVUsageStats.h"
#include "app/tools/MVBarLevelOperations.h"
#include "app/tools/MVCellPropertyOperations.h"
#include "app/tools/MVConnectionOperations.h"
#include "app/tools/MVPanZoomOperations.h"
#include "app/tools/MVRangeMarkOperations.h"
#include "app/tools/MVInsertPitchOperation.h"
#include "app/tools/MVLyricOperations.h"
#include "app/tools/MVPlacedMarkOperations.h"
#include "app/tools/MVTupletOperation.h"

namespace {

// Indexed by tool minus 37: tool 40 reads entry 3 and gets the value 2. The range test before the
// lookup is the only bound on the index, so the table needs an entry for each tool of the run.
constexpr int32_t kMVDynamicsByTool[] = {4, 3, 5, 2, 6, 1, 7, 0, 10, 11, 12, 8, 9}; // 37..49

struct MVToolVolta {
    int32_t number;
    bool form;
};
// Tool 54 reads entry 2, number 2 with the form flag set; tool 55 has the same number without it.
constexpr MVToolVolta kMVVoltaByTool[] = {{0, true}, {1, false}, {2, true}, {2, false}, {3, true}}; // 52..56

// Entry n belongs to tool 82 + n, so tool 86 is 6/8. Tools 90 and 91 lie outside the table: 90
// asks in a dialog and 91 is 6/4, given directly at the lookup.
constexpr MVTimeSignature kMVTimeByTool[] = {
    {MVTimeNumbers, 4, 4}, {MVTimeNumbers, 3, 4}, {MVTimeNumbers, 2, 4}, {MVTimeNumbers, 2, 2},
    {MVTimeNumbers, 6, 8}, {MVTimeCommon, 4, 4},  {MVTimeCut, 2, 2},     {MVTimeFree, 4, 4},
}; // 82..89

// rit. .. molto accel. in palette order, 134..144.
constexpr int32_t kMVTempoByTool[] = {3, 4, 5, 1, 2, 6, 7, 8, 9, 10, 11};

// Both ends belong to the range. The table lookups and unsigned subtractions below rely on this
// test having passed.
bool MVInRange(MVToolID tool, MVToolID first, MVToolID last) { return tool >= first && tool <= last; }

} // namespace

bool MVDescribeToolOperation(MVToolID tool, MVToolOperationValues& values)
{
    // Starts from the defaults, so a field the tool does not use holds its default and nothing
    // from the caller's earlier record is carried over.
    MVToolOperationValues v;
    // Handles a run of tools whose type values are consecutive: the type is the offset in the run
    // plus base. It writes v on a match only, so calls can be joined by || in a condition whose
    // branch is then empty. In the run 146 to 147 with base 1, tool 147 gives type 2.
    auto ranged = [&](MVToolOperationClass opClass, MVToolID first, MVToolID last, int32_t base) {
        if (!MVInRange(tool, first, last))
            return false;
        v.opClass = opClass;
        v.type = static_cast<int32_t>(tool - first) + base;
        return true;
    };
    if (tool == 0) {
        v.opClass = kMVToolOpInsertMultiMeasureRest;
    } else if (tool == 1 || tool == 24) {
        v.opClass = kMVToolOpCreateSlur;
        // Tool 1 gives 1 and tool 24 gives 0, which creation turns into the slur operation's flag.
        v.type = tool == 1 ? 1 : 0;
    } else if (tool == 4 || tool == 7 || tool == 8) {
        v.opClass = kMVToolOpInsertBarLine;
        v.type = tool == 4 ? MVBarLineStandard : tool == 7 ? MVBarLineDouble : MVBarLineEnd;
    } else if (tool == kMVToolPan) {
        v.opClass = kMVToolOpPan;
    } else if (tool == kMVToolZoom) {
        v.opClass = kMVToolOpZoom;
    } else if (MVInRange(tool, kMVToolNoteFirst, kMVToolNoteLast)) {
        v.opClass = kMVToolOpInsertPitch;
        // Notes and rests alternate from tool 10, so half the offset is the note type and an odd
        // number means a rest: tool 17 gives 7 / 2 = 3 as a rest, tool 16 gives 3 as a note.
        v.type = static_cast<int32_t>(tool - kMVToolNoteFirst) / 2;
        v.rest = (tool & 1) != 0;
    } else if (tool == 25) {
        v.opClass = kMVToolOpCreateTuplet;
    } else if (tool == 34) {
        v.opClass = kMVToolOpCreateText;
    } else if (tool == 35) {
        v.opClass = kMVToolOpLyricText;
        v.lyricVerse = 1;
        v.lyricTolerance = 0.6f;
    } else if (MVInRange(tool, 37, 49)) {
        v.opClass = kMVToolOpCreateDynamics;
        v.type = kMVDynamicsByTool[tool - 37];
    } else if (ranged(kMVToolOpCreateHairpin, 50, 51, 0)) {
    } else if (MVInRange(tool, 52, 56)) {
        v.opClass = kMVToolOpInsertVolta;
        v.voltaNumber = kMVVoltaByTool[tool - 52].number;
        v.voltaForm = kMVVoltaByTool[tool - 52].form;
    } else if (ranged(kMVToolOpSetClef, 58, 64, 0) || ranged(kMVToolOpSetKey, 66, 80, 0)) {
    } else if (MVInRange(tool, 82, 89) || tool == 91) {
        v.opClass = kMVToolOpSetTimeSignature;
        v.time = tool == 91 ? MVTimeSignature{MVTimeNumbers, 6, 4} : kMVTimeByTool[tool - 82];
    } else if (tool == kMVToolTimeSignatureDialog) {
        v.opClass = kMVToolOpAskTimeSignature;
        // What the dialog opens with, not yet the signature of the operation.
        v.time = {MVTimeNumbers, 6, 4};
    } else if (ranged(kMVToolOpSetBarLine, 93, 95, MVBarLineBeginRepeat) ||
               ranged(kMVToolOpSetBarRepeat, 96, 106, MVBarRepeatNone)) {
    } else if (tool == kMVToolChord) {
        v.opClass = kMVToolOpCreateChord;
    } else if (ranged(kMVToolOpCreateOctaveMark, 118, 121, 0) || ranged(kMVToolOpCreatePedalLine, 123, 127, 0) ||
               ranged(kMVToolOpCreateGlissando, 129, 131, 0)) {
    } else if (MVInRange(tool, kMVToolTempoFirst, kMVToolTempoLast)) {
        v.opClass = kMVToolOpCreateDynamicTempo;
        // The type values do not follow the palette order, hence the table: tool 134 gives 3, tool
        // 137 gives 1.
        v.type = kMVTempoByTool[tool - kMVToolTempoFirst];
    } else if (ranged(kMVToolOpCreateGuitarLine, 146, 147, 1) || ranged(kMVToolOpCreateVibrato, 148, 148, 1) ||
               ranged(kMVToolOpCreateHandbellMark, 150, 164, 0)) {
    } else {
        return false;
    }
    values = v;
    return true;
}

MVOperation* MVCreateOperationForTool(MVToolID tool, long parameter, MVEditorPresenter* presenter)
{
    MVToolOperationValues values;
    if (!MVDescribeToolOperation(tool, values))
        return nullptr;
    // The chord record is dereferenced when the operation is made, so a zero parameter has to be
    // turned away first.
    if (values.opClass == kMVToolOpCreateChord && !parameter)
        return nullptr;
    switch (values.opClass) {
    case kMVToolOpInsertMultiMeasureRest:
        return new (std::nothrow) MVInsertMultiMeasureRest;
    case kMVToolOpInsertBarLine:
        return new (std::nothrow) MVInsertBarLineOperation(static_cast<MVBarLineType>(values.type));
    case kMVToolOpInsertVolta:
        return new (std::nothrow) MVInsertVoltaOperation(values.voltaNumber, values.voltaForm);
    case kMVToolOpSetClef:
        return new (std::nothrow) MVSetCellPropertyOperation<MVClefType>(static_cast<MVClefType>(values.type));
    case kMVToolOpSetKey:
        return new (std::nothrow) MVSetCellPropertyOperation<MVKeyType>(static_cast<MVKeyType>(values.type));
    case kMVToolOpSetTimeSignature:
        return new (std::nothrow) MVSetCellPropertyOperation<MVTimeSignature>(values.time);
    case kMVToolOpAskTimeSignature: {
        // A cancelled dialog and numbers the command does not accept both end in null, before any
        // operation exists.
        MVTimeSignatureDialog dialog;
        dialog.beats = values.time.beats;
        dialog.beatUnit = values.time.beatUnit;
        if (!dialog.Open(presenter))
            return nullptr;
        const MVTimeSignature chosen{MVTimeNumbers, dialog.beats, dialog.beatUnit};
        if (!MVSetTimeSignatureCommand::IsValidSignature(chosen))
            return nullptr;
        return new (std::nothrow) MVSetCellPropertyOperation<MVTimeSignature>(chosen);
    }
    case kMVToolOpSetBarLine:
        return new (std::nothrow) MVSetCellPropertyOperation<MVBarLineType>(static_cast<MVBarLineType>(values.type));
    case kMVToolOpSetBarRepeat:
        return new (std::nothrow)
            MVSetCellPropertyOperation<MVBarLineRepeat>(static_cast<MVBarLineRepeat>(values.type));
    case kMVToolOpPan:
        return new (std::nothrow) MVPanOperation;
    case kMVToolOpZoom:
        return new (std::nothrow) MVZoomOperation;
    case kMVToolOpInsertPitch:
        return new (std::nothrow) MVInsertPitchOperation(static_cast<MVNoteType>(values.type), values.rest);
    case kMVToolOpCreateTuplet:
        return new (std::nothrow) MVCreateTupletOperation;
    case kMVToolOpCreateText:
        return new (std::nothrow) MVCreateTextOperation;
    case kMVToolOpCreateDynamics:
        return new (std::nothrow) MVCreateDynamicsOperation(static_cast<MVDynamicsType>(values.type));
    case kMVToolOpCreateChord:
        return new (std::nothrow) MVCreateChordOperation(*reinterpret_cast<const MVChordInfo*>(parameter));
    case kMVToolOpCreateDynamicTempo:
        // The record is optional here: unlike the chord's, a zero parameter is not turned away and
        // arrives as a null pointer.
        return new (std::nothrow) MVCreateDynamicTempoOperation(static_cast<MVDynamicTempoType>(values.type),
                                                                reinterpret_cast<const MVDynamicTempoProp*>(parameter));
    case kMVToolOpCreateHandbellMark:
        return new (std::nothrow) MVCreateHandbellMarkOperation(static_cast<MVHandbellMarkType>(values.type));
    case kMVToolOpLyricText:
        // The cast relies on the factory making an MVLyricTextOperation. Verse and tolerance are
        // no arguments of it, so they are set on the finished object.
        if (auto* op = static_cast<MVLyricTextOperation*>(MVCreateLyricTextOperation(nullptr))) {
            op->nCurrentVerse = values.lyricVerse;
            op->fLocationTolerance = values.lyricTolerance;
            return op;
        }
        return nullptr;
    case kMVToolOpCreateSlur:
        return new (std::nothrow) MVCreateSlurOperation(values.type != 0);
    case kMVToolOpCreateGlissando:
        return new (std::nothrow) MVCreateGlissandoOperation(static_cast<MVGlissandoType>(values.type));
    case kMVToolOpCreateHairpin:
        // This factory and the line factories below take the raw number, so the value from the
        // description reaches them unchanged: tool 51 passes 1.
        return MVCreateHairpinTool(values.type);
    case kMVToolOpCreateOctaveMark:
        return MVCreateOctaveMarkTool(values.type);
    case kMVToolOpCreatePedalLine:
        return MVCreatePedalLineTool(values.type);
    case kMVToolOpCreateGuitarLine:
        LAppUsageStatsSuccess(values.type == MVGuitarLinePalmMute ? "PalmMute" : "LetRing");
        return MVCreateGuitarLineTool(values.type);
    case kMVToolOpCreateVibrato:
        LAppUsageStatsSuccess("Vibrato");
        return MVCreateVibratoTool(values.type);
    default:
        // The tools without an operation of their own (those that act at
        // once or open a dialog): the view falls back to the selection tool.
        return nullptr;
    }
}
