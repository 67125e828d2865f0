#pragma once

#include "app/scene/MVPickable.h"
#include "library/graphics/LGraphicsPath.h"

class MVPitch;

// The small marks of one pitch: its accidental, the octave dots of a
// numbered-notation digit and its fingering or picking sign. The pitch's
// scene update creates them under the note's node, calls the update
// member when the pitch's link is dirty and positions them; geometry is
// relative to the node's position, in scene units (stave heights times
// the score's stave height).

// The pitch's accidental glyph.
class MVAccidentalNode : public MVPickable {
public:
    explicit MVAccidentalNode(MVPitch* pitch);

    // Glyph bounds of the pitch's accidental type times the stave height.
    // Depends only on the pitch (no position needed); the caller positions
    // the node afterwards at the note head + the accidental offset.
    void UpdateNode();
    MVPitch* GetPitch() const { return m_pitch; }

    LBoundingBox2T<float> GetBoundingRect() override { return m_bounds; }
    MVPickable* IntersectPoint(float x, float y, const LMatrix<float>& matrix) override;
    void EvDraw(MVPainter& painter, const LMatrix<float>& matrix) override;
    bool CanSelect() const override { return true; }
    MVPickableType GetPickableType() override { return kMVPickableTypeAccidental; }

private:
    MVPitch* m_pitch;
    LBoundingBox2T<float> m_bounds;
};

// The octave dots above or below a numbered-notation digit.
class MVOctaveDotsNode : public MVPickable {
public:
    explicit MVOctaveDotsNode(MVPitch* pitch);

    // Rebuilds the dots from the pitch's step; the first dot is centred
    // on the node origin. Depends only on the pitch; the caller positions
    // the node at (note-head x, ComputeOctaveDotsPositionY).
    void UpdateOctaveDots();
    MVPitch* GetPitch() const { return m_pitch; }
    const LGraphicsPath& GetPath() const { return m_path; }

    LBoundingBox2T<float> GetBoundingRect() override;
    void EvDraw(MVPainter& painter, const LMatrix<float>& matrix) override;
    // Never picked: the base hit test answers through children only.
    MVPickableType GetPickableType() override { return kMVPickableTypeOctaveDots; }

private:
    MVPitch* m_pitch;
    LGraphicsPath m_path;
};

// A pitch's fingering or picking sign: a finger number or letter standing
// on the node origin, or one to three dots starting there.
class MVFingerPickingNode : public MVPickable {
public:
    explicit MVFingerPickingNode(MVPitch* pitch);

    // Bounds from the pitch's fingering value; value 0 leaves them as they
    // were. Depends only on the pitch; the caller positions the node
    // afterwards (left of the head for 1-5, GetSymbolPosition otherwise).
    void UpdateNode();
    // "1", "2", "3", "4", "T", "p", "i", "m", "a", "c" for values 1-10;
    // null otherwise or without a pitch.
    const char* GetText() const;
    MVPitch* GetPitch() const { return m_pitch; }

    LBoundingBox2T<float> GetBoundingRect() override { return m_bounds; }
    MVPickable* IntersectPoint(float x, float y, const LMatrix<float>& matrix) override;
    void EvDraw(MVPainter& painter, const LMatrix<float>& matrix) override;
    MVCell* GetCell() override;
    bool CanSelect() const override { return true; }
    MVPickableType GetPickableType() override { return kMVPickableTypeFingerPicking; }

private:
    MVPitch* m_pitch;
    LBoundingBox2T<float> m_bounds;
};
