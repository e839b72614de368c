// The generator's streams for processors with AVX-512 (see RandomStreamsWide.cpp).
#define SORRELIN_EVEX_BUILD
#include "engine/RandomStreamsWide.cpp"
