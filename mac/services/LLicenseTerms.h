#pragma once

#include "library/core/LString.h"

// The licence terms and credits of the components built in, for the About
// box. Texts are not copied: they must live as long as the process.
class LLicenseTermsAndCredits {
public:
    LLicenseTermsAndCredits() = default;
    LLicenseTermsAndCredits(const LLicenseTermsAndCredits&) = delete;
    LLicenseTermsAndCredits& operator=(const LLicenseTermsAndCredits&) = delete;
    ~LLicenseTermsAndCredits();

    // The newest registration comes first.
    void Install(const char* terms, const char* credits);
    // Appends every non-empty text, node by node from the front; a text
    // appended to a string that is not empty is preceded by the separator.
    void GetLicenseTermsAndCredits(LStringLongTemplate<char>& terms, LStringLongTemplate<char>& credits) const;
    void Clear();

    // The process's list, made on first use.
    static LLicenseTermsAndCredits& Get();

private:
    struct Node {
        Node* next;
        const char* terms;
        const char* credits;
    };
    Node* m_head = nullptr;
};

// CR LF CR LF, nineteen "=", CR LF CR LF.
extern const char kLLicenseSeparator[];

void LInstallLicenseTermsAndCredits(const char* terms, const char* credits);
// Registers the licences and credits of the libraries, sounds and fonts
// the program ships with; once per process.
void LInstallComponentLicenseTerms();
void LGetLicenseTermsAndCredits(LStringLongTemplate<char>& terms, LStringLongTemplate<char>& credits);

// The display name of window captions.
const char* LRegSysGetApplicationName();

// The variant of a split test that applies to this installation: always
// the base variant 0, so every feature switch is off.
int LSVariantApp(const char* testName, const char* owner);
// How often LSVariantApp was asked in this process (tests count the
// switches' questions with it).
unsigned long LSVariantAppQuestionCount();
