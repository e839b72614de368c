// The wide partial kernels built once more, for processors with AVX-512: the same values,
// with twice the registers, so that the dropping sums keep their lanes in registers rather than
// on the stack, and twice as wide for work whose lanes never meet. The build compiles this file
// alone for AVX-512, and PartialKernels.cpp runs it only where the processor and its system have
// that.
#define SORRELIN_EVEX_BUILD
// GCC 12's AVX-512 header starts the registers whose lanes it leaves undefined from themselves,
// on purpose, and then warns that they may be used uninitialised (its bug 105593).
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#include "engine/PartialKernelsWide.cpp"
