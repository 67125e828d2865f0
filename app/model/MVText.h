#pragma once

#include "app/model/MVNodeLink.h"
#include "app/model/MVScoreTypes.h"
#include "library/core/LFontAttributes.h"
#include "library/core/LString.h"
#include "library/graphics/LGuiBrush.h"

class MVScore;
class MVSceneNode;

// The family the score's generated texts use; the empty text selects the
// platform's default font. Looked up once and kept for the process.
const char* MVGetDefaultFontName();

// A score text of the title area (title, composer, lyricist, copyright).
class MVText {
public:
    // The font is copied field by field, the family cut to 259 bytes at a
    // character boundary. The size stays 0, 0 until the layout measures
    // the text.
    MVText(const MVScore* score, MVTextType type, const LFontAttributes& font, const char* text,
           const LGuiColor& color);
    MVText(const MVText&) = delete;
    MVText& operator=(const MVText&) = delete;

    // Replaces the content; the layout measures it again.
    void SetText(const char* content);
    // Measures the text in its font: width (plus 0.0001) and height in the
    // font's size unit; 0, 0 for an empty text.
    void UpdateDimension();
    // Creates, refreshes or removes the text's node under the root.
    void UpdateScene(MVSceneNode* root);

    const MVScore* score;
    MVTextType type;
    LFontAttributes font;
    LGuiColor color;
    LStringLongTemplate<char> text;
    float width = 0;
    float height = 0;
    MVNodeLink link;
};

// The title: "Untitled Score" in the default family at 10 mm, plain, black.
class MVTitle : public MVText {
public:
    explicit MVTitle(const MVScore* score);
};
