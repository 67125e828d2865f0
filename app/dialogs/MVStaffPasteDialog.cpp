/*
 * Builds the texts of the staff paste question once, in the constructor, and keeps them in fixed
 * buffers. Run then hands the dialog to the installed presenter, which reads the texts through the
 * getters and returns the chosen answer.
 */
#include "app/dialogs/MVStaffPasteDialog.h"

#include <cstdio>

MVStaffPasteDialog::Presenter MVStaffPasteDialog::s_presenter = nullptr;

namespace {

const char* MVStaffPasteWord(unsigned count) { return count > 1 ? "Measures" : "Barline"; }

} // namespace

MVStaffPasteDialog::MVStaffPasteDialog(PView* parent, unsigned selected, unsigned copied) : m_parent(parent)
{
    // The subtraction is unsigned and would wrap if fewer bars were copied than selected, hence
    // the guard: 7 copied into 3 gives 4, 2 into 3 gives 0.
    const unsigned following = copied > selected ? copied - selected : 0;
    std::snprintf(m_text, sizeof m_text, "You are attempting to paste %d measures into %d selected %s.",
                  static_cast<int>(copied), static_cast<int>(selected), MVStaffPasteWord(selected));
    std::snprintf(m_answers[0], sizeof m_answers[0], "Paste %d %s only", static_cast<int>(selected),
                  MVStaffPasteWord(selected));
    std::snprintf(m_answers[1], sizeof m_answers[1], "Overwrite %d %s following the selection",
                  static_cast<int>(following), MVStaffPasteWord(following));
    std::snprintf(m_answers[2], sizeof m_answers[2], "Insert all %d %s into the selection", static_cast<int>(copied),
                  MVStaffPasteWord(copied));
}

const char* MVStaffPasteDialog::GetAnswerText(int answer) const
{
    return answer >= 1 && answer <= 3 ? m_answers[answer - 1] : "";
}

int MVStaffPasteDialog::Run()
{
    if (!s_presenter)
        return kMVStaffPasteCancel;
    const int answer = s_presenter(*this);
    // A presenter result outside the answer range counts as a cancel, so callers never see an
    // unknown number.
    return answer >= kMVStaffPasteSelectedOnly && answer <= kMVStaffPasteInsertAll ? answer : kMVStaffPasteCancel;
}
