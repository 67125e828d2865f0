/*
 * Holds a counted reference to a platform path, which copies share.
 */
#include "mac/drawing/LPaintTypes.h"

#include "platform/drawing/PPath.h"

LPaintRegion::LPaintRegion(PPath* path)
{
    SetPath(path);
}

LPaintRegion::LPaintRegion(const LPaintRegion& other)
{
    SetPath(other.m_path);
}

LPaintRegion& LPaintRegion::operator=(const LPaintRegion& other)
{
    SetPath(other.m_path);
    return *this;
}

LPaintRegion::~LPaintRegion()
{
    PPathRelease(m_path);
}

void LPaintRegion::SetPath(PPath* path)
{
    // Retaining first keeps the path alive when the new one is the one already held.
    PPathRetain(path);
    PPathRelease(m_path);
    m_path = path;
}
