/*
 * Collects licence terms and credits in one process-wide linked list and joins them into two texts
 * on request. It also holds the application's display name and the split-test answer with its
 * question counter.
 */
#include "mac/services/LLicenseTerms.h"

#include <atomic>

const char kLLicenseSeparator[] = "\r\n\r\n===================\r\n\r\n";

namespace {

// Puts the separator only between texts: "A", an empty text and "B" give "A", one separator and
// "B".
void LLicenseAppend(LStringLongTemplate<char>& out, const char* text)
{
    if (!text || !*text)
        return;
    if (!out.IsEmpty())
        out.Append(kLLicenseSeparator);
    out.Append(text);
}

std::atomic<unsigned long> gLSVariantQuestions{0};

} // namespace

LLicenseTermsAndCredits::~LLicenseTermsAndCredits()
{
    Clear();
}

void LLicenseTermsAndCredits::Install(const char* terms, const char* credits)
{
    // The new node goes in front and takes the old head as its next.
    m_head = new Node{m_head, terms, credits};
}

void LLicenseTermsAndCredits::GetLicenseTermsAndCredits(LStringLongTemplate<char>& terms,
                                                        LStringLongTemplate<char>& credits) const
{
    for (const Node* node = m_head; node; node = node->next) {
        LLicenseAppend(terms, node->terms);
        LLicenseAppend(credits, node->credits);
    }
}

void LLicenseTermsAndCredits::Clear()
{
    while (Node* node = m_head) {
        // The head moves on before its node is deleted, because next cannot be read afterwards.
        // The texts are not freed; they belong to whoever registered them.
        m_head = node->next;
        delete node;
    }
}

LLicenseTermsAndCredits& LLicenseTermsAndCredits::Get()
{
    static LLicenseTermsAndCredits list;
    return list;
}

void LInstallLicenseTermsAndCredits(const char* terms, const char* credits)
{
    LLicenseTermsAndCredits::Get().Install(terms, credits);
}

void LGetLicenseTermsAndCredits(LStringLongTemplate<char>& terms, LStringLongTemplate<char>& credits)
{
    LLicenseTermsAndCredits::Get().GetLicenseTermsAndCredits(terms, credits);
}

const char* LRegSysGetApplicationName()
{
    return "Duveziz Ostrel";
}

int LSVariantApp(const char*, const char*)
{
    // Relaxed order is enough, as the counter guards no other data.
    gLSVariantQuestions.fetch_add(1, std::memory_order_relaxed);
    return 0;
}

unsigned long LSVariantAppQuestionCount()
{
    return gLSVariantQuestions.load(std::memory_order_relaxed);
}
