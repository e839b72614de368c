#pragma once

// The engine's vector types. Kernels are written once over xsimd's batches, which are SSE2
// registers on x86-64 and NEON ones on aarch64; the fast functions are templates that take a
// plain float or double as well, so the scalar tail of a loop computes exactly what its lanes
// do.

#include <xsimd/xsimd.hpp>

#include <array>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <utility>

namespace sorrelin::simd
{

/** The 128-bit registers both targets have: four floats, two doubles. Wider registers, where
    the processor has them, are the kernel tables' business (see Kernels.h). */
using Arch = std::conditional_t<xsimd::sse2::supported(), xsimd::sse2, xsimd::neon64>;

/** The registers of the wide kernel tables (KernelTable.h), built for AVX and wider: 256 bits
    there, the engine's own elsewhere, where those tables are never built. */
using WideArch = std::conditional_t<xsimd::avx::supported(), xsimd::avx, Arch>;

using floats = xsimd::batch<float, Arch>;
using doubles = xsimd::batch<double, Arch>;
using ints = xsimd::batch<std::int32_t, Arch>;
using uints = xsimd::batch<std::uint32_t, Arch>;
using longs = xsimd::batch<std::uint64_t, Arch>;

inline constexpr int floatLanes = static_cast<int>(floats::size);
inline constexpr int doubleLanes = static_cast<int>(doubles::size);
static_assert(floatLanes == 4 && doubleLanes == 2);

/** A batch's bits as a batch of another element type. */
template <typename To, typename T, typename A>
inline xsimd::batch<To, A> reinterpret(const xsimd::batch<T, A>& x)
{
    return xsimd::bitwise_cast<xsimd::batch<To, A>>(x);
}

// Lane-wise helpers that read the same for a plain value and a batch.

inline float select(bool condition, float a, float b)
{
    return condition ? a : b;
}
inline double select(bool condition, double a, double b)
{
    return condition ? a : b;
}
/** On AVX, GCC takes xsimd's select apart lane by lane, so the choice is made with the mask's
    bits there, which gives the same lanes. */
template <typename T, typename A>
xsimd::batch<T, A> select(const xsimd::batch_bool<T, A>& condition, const xsimd::batch<T, A>& a,
                          const xsimd::batch<T, A>& b)
{
    if constexpr (std::is_same_v<A, xsimd::avx>)
    {
        const xsimd::batch<T, A> mask(condition.data);
        return (mask & a) | xsimd::bitwise_andnot(mask, b);
    }
    else
        return xsimd::select(condition, a, b);
}

/** a / b lane by lane, correctly rounded like the scalar division: xsimd 8.1 divides NEON
    floats by a refined reciprocal estimate, which rounds otherwise, so the batch's registers
    are divided directly (GCC's vector arithmetic: divps on x86-64, fdiv on aarch64). */
inline float divide(float a, float b)
{
    return a / b;
}
inline double divide(double a, double b)
{
    return a / b;
}
template <typename T, typename A>
inline xsimd::batch<T, A> divide(const xsimd::batch<T, A>& a, const xsimd::batch<T, A>& b)
{
    return xsimd::batch<T, A>(a.data / b.data);
}

/** x rounded toward zero, lane by lane, exactly as std::trunc. xsimd 8.1 truncates doubles by
    converting each lane to a 64-bit integer and back, which SSE2 can only do one lane at a time
    through memory; adding and removing 2^52 rounds within the registers instead. */
inline double truncate(double x)
{
    return std::trunc(x);
}
template <typename A>
inline xsimd::batch<double, A> truncate(const xsimd::batch<double, A>& x)
{
    using V = xsimd::batch<double, A>;
    const V magnitude = xsimd::abs(x);
    const V twoToThe52(4503599627370496.0); // from here on every double is whole
    const V nearest = (magnitude + twoToThe52) - twoToThe52;
    const V down = nearest - xsimd::select(nearest > magnitude, V(1.0), V(0.0));
    return xsimd::select(magnitude < twoToThe52, xsimd::copysign(down, x), x);
}

/** The float whose exponent field holds e + 127: 2^e, for -126 <= e <= 127 given as a
    whole-numbered float. */
inline float powerOfTwo(float e)
{
    return std::bit_cast<float>(static_cast<std::uint32_t>(static_cast<std::int32_t>(e) + 127)
                                << 23);
}
/** The same lane by lane, on the engine's registers or a kernel's own, wider ones. */
template <typename A>
inline xsimd::batch<float, A> powerOfTwo(xsimd::batch<float, A> e)
{
    return reinterpret<float>((xsimd::batch_cast<std::int32_t>(e) + 127) << 23);
}

/** 2^e for a whole-numbered double e, -1022 <= e <= 1023: e + 1023 + 2^52 holds e + 1023 in
    its low bits, and shifting them up into the exponent field makes 2^e. */
inline double powerOfTwo(double e)
{
    return std::bit_cast<double>(std::bit_cast<std::uint64_t>(e + (1023.0 + 0x1p52)) << 52);
}
inline doubles powerOfTwo(doubles e)
{
    return reinterpret<double>(reinterpret<std::uint64_t>(e + (1023.0 + 0x1p52)) << 52);
}

/** The bits of a float as a signed integer, and back, for a value or a batch of them on the
    engine's registers or a kernel's own, wider ones. */
inline std::int32_t bitsOf(float x)
{
    return std::bit_cast<std::int32_t>(x);
}
template <typename A>
inline xsimd::batch<std::int32_t, A> bitsOf(xsimd::batch<float, A> x)
{
    return reinterpret<std::int32_t>(x);
}
inline float fromBits(std::int32_t bits)
{
    return std::bit_cast<float>(bits);
}
template <typename A>
inline xsimd::batch<float, A> fromBits(xsimd::batch<std::int32_t, A> bits)
{
    return reinterpret<float>(bits);
}
inline float toFloat(std::int32_t x)
{
    return static_cast<float>(x);
}
template <typename A>
inline xsimd::batch<float, A> toFloat(xsimd::batch<std::int32_t, A> x)
{
    return xsimd::batch_cast<float>(x);
}

/** The lower halves of two batches side by side, and the upper ones. */
inline floats lowHalves(floats a, floats b)
{
    return reinterpret<float>(xsimd::zip_lo(reinterpret<double>(a), reinterpret<double>(b)));
}
inline floats highHalves(floats a, floats b)
{
    return reinterpret<float>(xsimd::zip_hi(reinterpret<double>(a), reinterpret<double>(b)));
}

// Conversions between float lanes and the doubles of their halves, on the engine's registers and
// a kernel's wider ones: with GCC's vector conversions on four floats (cvtpd2ps/cvtps2pd on
// x86-64, fcvtn/fcvtl on aarch64), element by element on eight, which GCC turns into one
// conversion each where its vector conversion takes four steps. Internal linkage, so that no
// copy built for one instruction set stands in for another's.
namespace
{
using fourDoubles = double __attribute__((vector_size(32)));

/** The floats of two batches of doubles, the first in the lower half, rounded. */
template <class A>
xsimd::batch<float, A> narrow(xsimd::batch<double, A> low, xsimd::batch<double, A> high)
{
    using Floats = xsimd::batch<float, A>;
    if constexpr (Floats::size == 4)
    {
        const fourDoubles wide = __builtin_shufflevector(low.data, high.data, 0, 1, 2, 3);
        return Floats(__builtin_convertvector(wide, typename Floats::register_type));
    }
    else if constexpr (Floats::size == 16)
    {
        typename Floats::register_type narrowed{};
        for (std::size_t i = 0; i < 8; ++i)
        {
            narrowed[i] = static_cast<float>(low.data[i]);
            narrowed[i + 8] = static_cast<float>(high.data[i]);
        }
        return narrowed;
    }
    else
    {
        static_assert(Floats::size == 8);
        auto f = [](double x) { return static_cast<float>(x); };
        const typename Floats::register_type narrowed{
            f(low.data[0]),  f(low.data[1]),  f(low.data[2]),  f(low.data[3]),
            f(high.data[0]), f(high.data[1]), f(high.data[2]), f(high.data[3])};
        return narrowed;
    }
}

/** The lower half of a batch of floats, as doubles. */
template <class A>
xsimd::batch<double, A> widenLow(xsimd::batch<float, A> x)
{
    if constexpr (xsimd::batch<float, A>::size == 4)
    {
        const auto wide = __builtin_convertvector(x.data, fourDoubles);
        return xsimd::batch<double, A>(__builtin_shufflevector(wide, wide, 0, 1));
    }
    else
    {
        static_assert(xsimd::batch<float, A>::size == 8);
        const typename xsimd::batch<double, A>::register_type wide{x.data[0], x.data[1], x.data[2],
                                                                   x.data[3]};
        return wide;
    }
}

/** The upper half of a batch of floats, as doubles. */
template <class A>
xsimd::batch<double, A> widenHigh(xsimd::batch<float, A> x)
{
    if constexpr (xsimd::batch<float, A>::size == 4)
        return widenLow(highHalves(x, x));
    else
    {
        static_assert(xsimd::batch<float, A>::size == 8);
        const typename xsimd::batch<double, A>::register_type wide{x.data[4], x.data[5], x.data[6],
                                                                   x.data[7]};
        return wide;
    }
}

/** The even and the odd lanes of two batches of floats side by side, the first's before the
    second's. */
template <class A>
void deinterleave(xsimd::batch<float, A> first, xsimd::batch<float, A> second,
                  xsimd::batch<float, A>& even, xsimd::batch<float, A>& odd)
{
    using Floats = xsimd::batch<float, A>;
    const auto a = first.data;
    const auto b = second.data;
    if constexpr (Floats::size == 4)
    {
        even = Floats(__builtin_shufflevector(a, b, 0, 2, 4, 6));
        odd = Floats(__builtin_shufflevector(a, b, 1, 3, 5, 7));
    }
    else if constexpr (Floats::size == 8)
    {
        even = Floats(__builtin_shufflevector(a, b, 0, 2, 4, 6, 8, 10, 12, 14));
        odd = Floats(__builtin_shufflevector(a, b, 1, 3, 5, 7, 9, 11, 13, 15));
    }
    else
    {
        static_assert(Floats::size == 16);
        even = Floats(__builtin_shufflevector(a, b, 0, 2, 4, 6, 8, 10, 12, 14, 16, 18, 20, 22, 24,
                                              26, 28, 30));
        odd = Floats(__builtin_shufflevector(a, b, 1, 3, 5, 7, 9, 11, 13, 15, 17, 19, 21, 23, 25,
                                             27, 29, 31));
    }
}

/** Twice a 128-bit register's lanes in two registers that behave as one batch, for kernels
    whose lanes are laid out for 256-bit registers: each operation works the halves in turn. */
template <typename T>
struct TwoRegisters
{
    using Half = xsimd::batch<T, Arch>;
    using arch_type = Arch;
    static constexpr std::size_t size = 2 * Half::size;

    TwoRegisters() = default;
    TwoRegisters(T x)
        : low(x)
        , high(x)
    {
    }
    TwoRegisters(Half lower, Half upper)
        : low(lower)
        , high(upper)
    {
    }
    /** The lanes' values, to put a batch together from. */
    struct register_type
    {
        T lanes[size];
    };
    explicit TwoRegisters(const register_type& values)
        : TwoRegisters(values, std::make_index_sequence<Half::size>())
    {
    }
    template <std::size_t... J>
    TwoRegisters(const register_type& values, std::index_sequence<J...>)
        : low(typename Half::register_type{values.lanes[J]...})
        , high(typename Half::register_type{values.lanes[Half::size + J]...})
    {
    }
    static TwoRegisters load_aligned(const T* from)
    {
        return {Half::load_aligned(from), Half::load_aligned(from + Half::size)};
    }
    static TwoRegisters load_unaligned(const T* from)
    {
        return {Half::load_unaligned(from), Half::load_unaligned(from + Half::size)};
    }
    void store_aligned(T* to) const
    {
        low.store_aligned(to);
        high.store_aligned(to + Half::size);
    }
    void store_unaligned(T* to) const
    {
        low.store_unaligned(to);
        high.store_unaligned(to + Half::size);
    }

    Half low, high;
};

/** Eight floats or four doubles on A's registers: one batch where it holds them, else two. */
template <typename T, class A, std::size_t N>
using LanesOf =
    std::conditional_t<xsimd::batch<T, A>::size == N, xsimd::batch<T, A>, TwoRegisters<T>>;

/** A comparison of two registers' worth of lanes. */
template <typename T>
struct TwoMasks
{
    xsimd::batch_bool<T, Arch> low, high;
};

template <typename T>
TwoRegisters<T> operator+(TwoRegisters<T> a, TwoRegisters<T> b)
{
    return {a.low + b.low, a.high + b.high};
}
template <typename T>
TwoRegisters<T> operator-(TwoRegisters<T> a, TwoRegisters<T> b)
{
    return {a.low - b.low, a.high - b.high};
}
template <typename T>
TwoRegisters<T> operator*(TwoRegisters<T> a, TwoRegisters<T> b)
{
    return {a.low * b.low, a.high * b.high};
}
template <typename T>
TwoMasks<T> operator>=(TwoRegisters<T> a, TwoRegisters<T> b)
{
    return {a.low >= b.low, a.high >= b.high};
}
template <typename T>
TwoMasks<T> operator<(TwoRegisters<T> a, TwoRegisters<T> b)
{
    return {a.low < b.low, a.high < b.high};
}
template <typename T>
TwoMasks<T> operator>(TwoRegisters<T> a, TwoRegisters<T> b)
{
    return {a.low > b.low, a.high > b.high};
}

/** True when every lane of a mask is set. */
template <typename T, class A>
bool all(xsimd::batch_bool<T, A> mask)
{
    return xsimd::all(mask);
}
template <typename T>
bool all(TwoMasks<T> mask)
{
    return xsimd::all(mask.low & mask.high);
}

/** Four floats in the compiler's vector, as a shuffle of eight gives them. */
using fourFloats = float __attribute__((vector_size(16)));

/** A batch of eight floats from the registers of its lower and upper four. */
template <class F>
F joined(fourFloats low, fourFloats high)
{
    if constexpr (std::is_same_v<F, TwoRegisters<float>>)
        return {typename F::Half(low), typename F::Half(high)};
    else
        return F(__builtin_shufflevector(low, high, 0, 1, 2, 3, 4, 5, 6, 7));
}

inline TwoRegisters<float> narrow(TwoRegisters<double> low, TwoRegisters<double> high)
{
    return {narrow(low.low, low.high), narrow(high.low, high.high)};
}
inline TwoRegisters<double> widenLow(TwoRegisters<float> x)
{
    return {widenLow(x.low), widenHigh(x.low)};
}
inline TwoRegisters<double> widenHigh(TwoRegisters<float> x)
{
    return {widenLow(x.high), widenHigh(x.high)};
}

/** The lanes I of a and b side by side (a's lanes first), as __builtin_shufflevector picks
    them: a batch for as many lanes as a holds, else its register of that many. */
template <int... I, typename T, class A>
auto shuffle(xsimd::batch<T, A> a, xsimd::batch<T, A> b)
{
    if constexpr (sizeof...(I) == xsimd::batch<T, A>::size)
        return xsimd::batch<T, A>(__builtin_shufflevector(a.data, b.data, I...));
    else
        return __builtin_shufflevector(a.data, b.data, I...);
}

/** Which two of four registers of `Lanes` lanes (a's halves, then b's) lanes From ..
    From + Lanes - 1 of a shuffle draw on, and where in those two each lane is. */
template <int Lanes, int From, int... I>
struct HalfOfShuffle
{
    static constexpr std::array<int, sizeof...(I)> index{I...};
    static constexpr int source(int j) { return index[static_cast<std::size_t>(From + j)] / Lanes; }
    static constexpr int first = source(0);
    static constexpr int second = []
    {
        for (int j = 0; j < Lanes; ++j)
            if (source(j) != first)
                return source(j);
        return first;
    }();
    static constexpr int lane(int j)
    {
        return index[static_cast<std::size_t>(From + j)] % Lanes + (source(j) == first ? 0 : Lanes);
    }
    static constexpr bool fromTwo = []
    {
        for (int j = 0; j < Lanes; ++j)
            if (source(j) != first && source(j) != second)
                return false;
        return true;
    }();
};

template <int From, int... I, typename H, std::size_t... J>
H halfOfShuffle(const std::array<H, 4>& registers, std::index_sequence<J...>)
{
    using S = HalfOfShuffle<static_cast<int>(H::size), From, I...>;
    static_assert(S::fromTwo, "each register of a shuffle draws on two registers at most");
    return H(__builtin_shufflevector(registers[S::first].data, registers[S::second].data,
                                     S::lane(static_cast<int>(J))...));
}

/** The same shuffle of two registers' worth of lanes, a register at a time. */
template <int... I, typename T>
auto shuffle(TwoRegisters<T> a, TwoRegisters<T> b)
{
    using H = typename TwoRegisters<T>::Half;
    constexpr int lanes = static_cast<int>(H::size);
    const std::array<H, 4> registers{a.low, a.high, b.low, b.high};
    const auto each = std::make_index_sequence<H::size>();
    if constexpr (sizeof...(I) == H::size)
        return halfOfShuffle<0, I...>(registers, each).data;
    else
    {
        static_assert(sizeof...(I) == 2 * H::size);
        return TwoRegisters<T>{halfOfShuffle<0, I...>(registers, each),
                               halfOfShuffle<lanes, I...>(registers, each)};
    }
}
} // namespace

/** select on two registers' worth of lanes (outside the unnamed namespace, where a qualified
    call would not find it beside the other forms). */
template <typename T>
TwoRegisters<T> select(TwoMasks<T> condition, TwoRegisters<T> a, TwoRegisters<T> b)
{
    return {simd::select(condition.low, a.low, b.low),
            simd::select(condition.high, a.high, b.high)};
}

/** The sum of four lanes, as (l0 + l2) + (l1 + l3). */
inline float laneSum(floats x)
{
    const floats pairs = x + highHalves(x, x);
    return pairs.get(0) + pairs.get(1);
}

} // namespace sorrelin::simd
