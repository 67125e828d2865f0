// A library that lacks the decoder's entry point.
extern "C" __attribute__((visibility("default"))) int SomethingElse() { return 0; }
