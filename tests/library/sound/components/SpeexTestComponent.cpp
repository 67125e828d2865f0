// A stand-in for the Speex decoder component: succeeds unless its input
// argument is "fail", and checks that it got three arguments.
#include <cstring>

extern "C" __attribute__((visibility("default"))) int DecodeSpeex(int argc, char** argv, char** env)
{
    if (argc != 3 || !argv || env != argv)
        return 2;
    return std::strcmp(argv[1], "fail") == 0 ? 1 : 0;
}
