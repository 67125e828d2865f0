#pragma once

// A job context that answers a stop request after a number of questions
// (never for a negative number), so that ending early is fuzzed too.

#include "library/core/LProcess.h"

class FuzzStopAfter : public LProcessInterfaceVoid {
public:
    explicit FuzzStopAfter(int stopAfter) : m_stopAfter(stopAfter) {}
    bool IsToStop() override { return m_stopAfter >= 0 && ++m_asked > m_stopAfter; }

private:
    int m_stopAfter;
    int m_asked = 0;
};
