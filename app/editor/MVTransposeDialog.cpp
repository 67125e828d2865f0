/*
 * Holds the values of a transpose request, passes them to the installed presenter and checks what
 * comes back before reporting OK.
 */
#include "app/editor/MVTransposeDialog.h"

#include "app/model/MVScoreTypes.h"

MVTransposeDialog::Presenter MVTransposeDialog::s_presenter = nullptr;

MVTransposeDialog::MVTransposeDialog(PView* parent, int lowest, int highest)
    : nLowest(lowest), nHighest(highest), nInterval(0), m_parent(parent)
{
    // The start is no shift or the nearest allowed one: a range of 3 to 8 starts at 3.
    if (nInterval < nLowest)
        nInterval = nLowest;
    else if (nInterval > nHighest)
        nInterval = nHighest;
}

MVTransposeDialog::~MVTransposeDialog() = default;

bool MVTransposeDialog::Run()
{
    if (!s_presenter || !s_presenter(*this))
        return false;
    if (nTargetKey < -1 || nTargetKey > MVKeyLastFlat)
        return false;
    if (nInterval < nLowest)
        nInterval = nLowest;
    if (nInterval > nHighest)
        nInterval = nHighest;
    return true;
}
