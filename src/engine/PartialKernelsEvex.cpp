// The 256-bit partial kernels built once more, for processors with AVX-512: the same
// instructions and the same values, with twice the registers, so that the dropping sums keep
// their lanes in registers rather than on the stack. The build compiles this file alone for
// AVX-512, and PartialKernels.cpp runs it only where the processor and its system have that.
#define SORRELIN_EVEX_BUILD
#include "engine/PartialKernelsWide.cpp"
