#pragma once

namespace sorrelin
{

/** True where the processor has AVX2 and the operating system saves its registers. */
bool processorRunsAvx2();

/** True where the processor has AVX-512 with its vector-length forms and its 64-bit multiply
    (every AVX-512 processor but the first coprocessors), and the operating system saves its
    registers. */
bool processorRunsEvex();

} // namespace sorrelin
