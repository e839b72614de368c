// The waveform's refresh runs while a knob is dragged, up to 30 times a second: it must not
// start a thread each time. Every thread this test binary starts goes through the counter.
#include "editor/EditorFrameFixture.h"
#include "editor/WaveView.h"
#include "export/ExportTestHelpers.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <pthread.h>

#include <atomic>
#include <stdexcept>
#include <thread>

// The sanitizers start threads through their own pthread_create; there the counter stays out.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define SORRELIN_COUNTS_THREADS 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define SORRELIN_COUNTS_THREADS 0
#endif
#endif
#ifndef SORRELIN_COUNTS_THREADS
#define SORRELIN_COUNTS_THREADS 1
#endif

namespace
{

std::atomic<int> threadsStarted{0};

} // namespace

#if SORRELIN_COUNTS_THREADS
// Takes the place of the C library's pthread_create for the whole binary and passes each call on.
extern "C" int pthread_create(pthread_t* thread, const pthread_attr_t* attributes,
                              void* (*routine)(void*), void* argument) noexcept
{
    using Create = int (*)(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*);
    static const auto next = reinterpret_cast<Create>(dlsym(RTLD_NEXT, "pthread_create"));
    threadsStarted.fetch_add(1);
    return next(thread, attributes, routine, argument);
}
#endif

namespace sorrelin
{
namespace
{

class WaveRefreshThreads : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!SORRELIN_COUNTS_THREADS)
            GTEST_SKIP() << "threads are not counted in a sanitizer build";
    }
};

TEST_F(WaveRefreshThreads, TheCounterSeesAThreadStart)
{
    const int before = threadsStarted.load();
    juce::Thread::launch([] {});
    EXPECT_EQ(threadsStarted.load(), before + 1);
}

TEST_F(WaveRefreshThreads, TheWindowKeepsOneRenderThreadAndRefreshesStartNone)
{
    test::EditorRig rig; // the first window, and whatever JUCE starts once
    rig.closeEditor();
    const int beforeOpening = threadsStarted.load();
    rig.openEditor();
    EXPECT_EQ(threadsStarted.load(), beforeOpening + 1) << "the window's one render thread";
    rig.editor->tick();
    const auto first = rig.editor->getWaveView().data();
    const int before = threadsStarted.load();
    for (int step = 1; step <= 10; ++step)
    {
        test::setParameter(rig.processor, "output", -1.0f * static_cast<float>(step));
        rig.editor->tick();
    }
    EXPECT_EQ(threadsStarted.load(), before);
    EXPECT_LT(rig.editor->getWaveView().data().peakDb, first.peakDb - 5.0f)
        << "the refreshes ran: the picture follows Output";
}

TEST(WaveRenderThread, RunsTheJobBesideTheCallerAndPassesOnWhatEitherThrows)
{
    WaveRenderThread beside;
    std::thread::id jobThread, ownThread;
    beside.runBeside([&] { jobThread = std::this_thread::get_id(); },
                     [&] { ownThread = std::this_thread::get_id(); });
    EXPECT_EQ(ownThread, std::this_thread::get_id());
    EXPECT_NE(jobThread, std::thread::id());
    EXPECT_NE(jobThread, ownThread);

    for (const bool jobThrows : {true, false})
    {
        std::atomic<bool> otherRan{false};
        const auto fail = [] { throw std::runtime_error("render failed"); };
        const auto finish = [&] { otherRan = true; };
        EXPECT_THROW(beside.runBeside(jobThrows ? std::function<void()>(fail) : finish,
                                      jobThrows ? std::function<void()>(finish) : fail),
                     std::runtime_error);
        EXPECT_TRUE(otherRan) << "both are over before runBeside returns";
    }
    int runs = 0;
    beside.runBeside([&] { ++runs; }, [] {});
    EXPECT_EQ(runs, 1) << "the thread still serves after a failure";
}

} // namespace
} // namespace sorrelin
