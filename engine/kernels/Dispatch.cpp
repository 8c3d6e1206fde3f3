// The one dispatch between the kernels' paths: for each path a table of pointers, one a kernel of
// TextKernels.def; the kernels' own functions call through the table of the path taken. The
// loops themselves live in the family units (LineBreaks.cpp, Ascii.cpp, Utf.cpp, JisPairs.cpp).
// The choice is made at the first call, not at start-up: a program that converts nothing asks
// nothing of the processor.

#include "engine/kernels/TextKernels.h"

#include <atomic>
#include <cstdlib>
#include <mutex>
#include <string_view>

#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "engine/kernels/Dispatch.cpp"
#include <hwy/foreach_target.h> // before highway.h

#include <hwy/highway.h>

#if HWY_ARCH_X86
#include <cpuid.h>
#endif

#ifndef KARVO_KERNELS_DISPATCH_ONCE
#define KARVO_KERNELS_DISPATCH_ONCE
namespace karvo::kernels {

// The loops of one path, a pointer for each kernel of the list.
struct Loops {
#define KARVO_KERNEL(result, name, parameters, arguments) result(*name) parameters;
#include "engine/kernels/TextKernels.def"
#undef KARVO_KERNEL
};

} // namespace karvo::kernels
#endif

// For each instruction set: its loops, as the family units define them, and their table.
namespace karvo::kernels::HWY_NAMESPACE {

#define KARVO_KERNEL(result, name, parameters, arguments) result name parameters;
#include "engine/kernels/TextKernels.def"
#undef KARVO_KERNEL

constexpr Loops kLoops = {
#define KARVO_KERNEL(result, name, parameters, arguments) &name,
#include "engine/kernels/TextKernels.def"
#undef KARVO_KERNEL
};

} // namespace karvo::kernels::HWY_NAMESPACE

#if HWY_ONCE
namespace karvo::kernels {

namespace {

constexpr Loops kScalarLoops = {
#define KARVO_KERNEL(result, name, parameters, arguments) &scalar::name,
#include "engine/kernels/TextKernels.def"
#undef KARVO_KERNEL
};

struct Target {
    std::int64_t target; // Highway's bit for it
    bool (*runs)();      // whether this processor and system run it
    Loops loops;
};

#if HWY_ARCH_X86
// The processor's features that the instruction sets ask for, read once with cpuid at the first
// call. Read here rather than through __builtin_cpu_supports: that links the compiler runtime's
// own reader, which runs at every start and asks cpuid a score of questions, each a trip to the
// hypervisor on a virtual machine (about 3 us apiece measured).
struct Features {
    bool sse3, ssse3, sse41, sse42, aes, pclmul;
    bool avx, avx2, bmi, bmi2, fma;
    bool avx512f, avx512vl, avx512dq, avx512bw;
    bool avx512vnni, vpclmulqdq, avx512vbmi, avx512vbmi2, vaes, avx512vpopcntdq, avx512bitalg;
};

bool Bit(unsigned word, unsigned bit)
{
    return ((word >> bit) & 1u) != 0;
}

Features ReadFeatures()
{
    Features f {};
    unsigned a = 0, b = 0, c = 0, d = 0;
    // Every x86-64 processor answers leaf 1; leaf 7 is asked only of one with AVX, which all have
    // it, so that no question is spent on the highest leaf (__get_cpuid asks it before any other).
    __cpuid(1, a, b, c, d);
    f.sse3 = Bit(c, 0);
    f.pclmul = Bit(c, 1);
    f.ssse3 = Bit(c, 9);
    f.fma = Bit(c, 12);
    f.sse41 = Bit(c, 19);
    f.sse42 = Bit(c, 20);
    f.aes = Bit(c, 25);
    // The wide registers count only where the system saves them (XCR0): the AVX state, then the
    // AVX-512 state.
    bool avxState = false;
    bool avx512State = false;
    if (Bit(c, 27)) { // OSXSAVE
        unsigned low = 0, high = 0;
        __asm__("xgetbv" : "=a"(low), "=d"(high) : "c"(0));
        avxState = (low & 0x6u) == 0x6u;
        avx512State = avxState && (low & 0xE0u) == 0xE0u;
    }
    f.avx = avxState && Bit(c, 28);
    f.fma = f.fma && avxState;
    if (f.avx) {
        __cpuid_count(7, 0, a, b, c, d);
        f.bmi = Bit(b, 3);
        f.avx2 = Bit(b, 5);
        f.bmi2 = Bit(b, 8);
        f.avx512f = avx512State && Bit(b, 16);
        f.avx512dq = f.avx512f && Bit(b, 17);
        f.avx512bw = f.avx512f && Bit(b, 30);
        f.avx512vl = f.avx512f && Bit(b, 31);
        f.avx512vbmi = f.avx512f && Bit(c, 1);
        f.avx512vbmi2 = f.avx512f && Bit(c, 6);
        f.vaes = Bit(c, 9);
        f.vpclmulqdq = Bit(c, 10);
        f.avx512vnni = f.avx512f && Bit(c, 11);
        f.avx512bitalg = f.avx512f && Bit(c, 12);
        f.avx512vpopcntdq = f.avx512f && Bit(c, 14);
    }
    return f;
}

const Features& Cpu()
{
    static const Features features = ReadFeatures();
    return features;
}

// The features each instruction set asks of the processor, as Highway's own check has them.
// (Highway also asks for F16C and LZCNT with AVX2: every processor with BMI2 and FMA has them.)
bool RunsSsse3()
{
    return Cpu().sse3 && Cpu().ssse3;
}

bool RunsSse4()
{
    const Features& f = Cpu();
    return RunsSsse3() && f.sse41 && f.sse42 && f.aes && f.pclmul;
}

bool RunsAvx2()
{
    const Features& f = Cpu();
    return RunsSse4() && f.avx && f.avx2 && f.bmi && f.bmi2 && f.fma;
}

bool RunsAvx3()
{
    const Features& f = Cpu();
    return RunsAvx2() && f.avx512f && f.avx512vl && f.avx512dq && f.avx512bw;
}

bool RunsAvx3Dl()
{
    const Features& f = Cpu();
    return RunsAvx3() && f.avx512vnni && f.vpclmulqdq && f.avx512vbmi && f.avx512vbmi2 && f.vaes && f.avx512vpopcntdq &&
           f.avx512bitalg;
}
#endif

bool RunsAnywhere()
{
    return true;
}

// The instruction sets built, best first; the last, the build's baseline, runs everywhere.
// Choosing here rather than through Highway's library spares every start of the program the
// library's own start-up, which measures timers for its benchmarks and took most of a short run.
constexpr Target kTargets[] = {
#if HWY_ARCH_X86 && (HWY_TARGETS & HWY_AVX3_DL) && HWY_STATIC_TARGET != HWY_AVX3_DL
    {HWY_AVX3_DL, &RunsAvx3Dl, N_AVX3_DL::kLoops},
#endif
#if HWY_ARCH_X86 && (HWY_TARGETS & HWY_AVX3) && HWY_STATIC_TARGET != HWY_AVX3
    {HWY_AVX3, &RunsAvx3, N_AVX3::kLoops},
#endif
#if HWY_ARCH_X86 && (HWY_TARGETS & HWY_AVX2) && HWY_STATIC_TARGET != HWY_AVX2
    {HWY_AVX2, &RunsAvx2, N_AVX2::kLoops},
#endif
#if HWY_ARCH_X86 && (HWY_TARGETS & HWY_SSE4) && HWY_STATIC_TARGET != HWY_SSE4
    {HWY_SSE4, &RunsSse4, N_SSE4::kLoops},
#endif
#if HWY_ARCH_X86 && (HWY_TARGETS & HWY_SSSE3) && HWY_STATIC_TARGET != HWY_SSSE3
    {HWY_SSSE3, &RunsSsse3, N_SSSE3::kLoops},
#endif
    {HWY_STATIC_TARGET, &RunsAnywhere, HWY_NAMESPACE::kLoops},
};

// The targets this processor runs, best first: indexes into kTargets.
const std::vector<std::size_t>& Runnable()
{
    static const std::vector<std::size_t> runnable = [] {
        std::vector<std::size_t> found;
        for (std::size_t i = 0; i < std::size(kTargets); ++i) {
            if (kTargets[i].runs())
                found.push_back(i);
        }
        return found;
    }();
    return runnable;
}

// The vector loops in use: the best the processor runs, unless a test chose another.
std::atomic<std::size_t> gVectorTarget {std::size(kTargets)};

const Loops& VectorLoops()
{
    std::size_t at = gVectorTarget.load(std::memory_order_relaxed);
    if (at >= std::size(kTargets)) {
        at = Runnable().front();
        gVectorTarget.store(at, std::memory_order_relaxed);
    }
    return kTargets[at].loops;
}

Loops gVectorLoops {};
bool gForcedScalar = false;
// The loops the unqualified functions take; null until the first call chooses them.
std::atomic<const Loops*> gTaken {nullptr};

bool EnvironmentAllowsVector()
{
    static const bool allowed = [] {
        const char* value = std::getenv("KARVO_SIMD");
        return value == nullptr || std::string_view(value) != "off";
    }();
    return allowed;
}

// Chooses the path, unless `again` is false and another thread has chosen it meanwhile: the path
// is never written while a kernel may be reading it, except by the test switches.
const Loops* Choose(bool again)
{
    static std::mutex choosing;
    const std::lock_guard lock(choosing);
    if (const Loops* chosen = gTaken.load(std::memory_order_acquire); chosen != nullptr && !again)
        return chosen;
    if (!EnvironmentAllowsVector() || gForcedScalar) {
        gTaken.store(&kScalarLoops, std::memory_order_release);
    } else {
        gVectorLoops = VectorLoops();
        gTaken.store(&gVectorLoops, std::memory_order_release);
    }
    return gTaken.load(std::memory_order_relaxed);
}

inline const Loops& Taken()
{
    const Loops* loops = gTaken.load(std::memory_order_acquire);
    return loops != nullptr ? *loops : *Choose(false);
}

} // namespace

// Each kernel of the list calls through the loops its path takes.
#define KARVO_KERNEL(result, name, parameters, arguments)                                                              \
    result name parameters                                                                                             \
    {                                                                                                                  \
        return Taken().name arguments;                                                                                 \
    }
#include "engine/kernels/TextKernels.def"
#undef KARVO_KERNEL

namespace vector {

#define KARVO_KERNEL(result, name, parameters, arguments)                                                              \
    result name parameters                                                                                             \
    {                                                                                                                  \
        return VectorLoops().name arguments;                                                                           \
    }
#include "engine/kernels/TextKernels.def"
#undef KARVO_KERNEL

std::vector<std::string> Targets()
{
    std::vector<std::string> names;
    for (const std::size_t at : Runnable())
        names.emplace_back(hwy::TargetName(kTargets[at].target));
    return names;
}

bool UseTarget(const std::string& name)
{
    std::size_t chosen = Runnable().front();
    bool found = name.empty();
    for (const std::size_t at : Runnable()) {
        if (!found && name == hwy::TargetName(kTargets[at].target)) {
            chosen = at;
            found = true;
        }
    }
    if (!found)
        return false;
    gVectorTarget.store(chosen, std::memory_order_relaxed);
    if (gTaken.load(std::memory_order_acquire) != nullptr)
        Choose(true); // the unqualified functions follow the choice too
    return true;
}

} // namespace vector

void ForceScalarPath(bool force)
{
    gForcedScalar = force;
    Choose(true);
}

bool VectorPathEnabled()
{
    return &Taken() != &kScalarLoops;
}

} // namespace karvo::kernels
#endif // HWY_ONCE
