#pragma once

#include <initializer_list>
#include <signal.h>

// The product's crash handler, installed at static initialisation, would
// take the signal of a failed check before libFuzzer, which then keeps no
// crash input. libFuzzer installs its own handlers after the target's
// initialisation, and only where none is set.
inline void FuzzLeaveCrashesToLibFuzzer()
{
    for (int signal : {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT})
        ::signal(signal, SIG_DFL);
}
