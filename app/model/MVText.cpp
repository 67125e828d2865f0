/*
 * Builds the score's title texts and replaces their content. A new or changed text has size 0, 0
 * until it is measured, and a change also marks its scene node dirty.
 */
#include "app/model/MVText.h"

#include "app/model/MVScoreElements.h"
#include "app/model/MVTextMeasure.h"
#include "library/core/LCharsets.h"

const char* MVGetDefaultFontName()
{
    // Found once and kept; a function-local static is initialised safely
    // from any thread.
    static const char* const name = MVFindDefaultFont();
    return name;
}

MVText::MVText(const MVScore* owner, MVTextType textType, const LFontAttributes& requested,
               const char* content, const LGuiColor& colour)
    : score(owner), type(textType), color(colour)
{
    // The family is a fixed buffer, so it is copied with its size as the limit.
    utf8strlcpy(font.szFamily, requested.szFamily, sizeof(font.szFamily));
    font.size = requested.size;
    font.sizeUnit = requested.sizeUnit;
    font.secondFactor = requested.secondFactor;
    font.style = requested.style;
    if (content && content[0])
        text = content;
}

void MVText::SetText(const char* content)
{
    if (content && content[0])
        text = content;
    else
        text.Free();
    // The old size belonged to the old content, so it is dropped even when the text is now empty.
    width = 0;
    height = 0;
    link.Dirty();
}

MVTitle::MVTitle(const MVScore* owner)
    : MVText(owner, MVTextTypeTitle,
             LFontAttributes(MVGetDefaultFontName(), 10.0f, LFontAttributes::kUnitContext, 0, 1.0f),
             "Untitled Score", LGuiColor{})
{
}
