#pragma once

#include "editor/KitEditor.h"
#include "editor/Palette.h"

#include <condition_variable>
#include <cstdint>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace sorrelin
{

/** What the waveform view shows of one hit: a min/max pair per pixel column of the wet render,
    how long the hit lasts dry and with its reverb, and its peak. */
struct WaveData
{
    std::vector<std::pair<float, float>> columns; // (min, max) per column, samples in -1...1
    juce::String soundName;
    std::uint32_t soundColour = Palette::text;
    double shownSeconds = 0.0; // what the plot's width stands for
    double dryMs = 0.0;
    double wetMs = 0.0;
    float peakDb = -100.0f; // of the wet render
};

/** The rate both waveform renders run at, whatever the host's. */
inline constexpr double waveSampleRate = 44100.0;

/** Refills the lengths, peak and columns of data from the wet and dry renders. The column storage
    is reused, so this allocates only when the column count grows. */
void reduceWaveform(WaveData& data, const juce::AudioBuffer<float>& wet,
                    const juce::AudioBuffer<float>& dry, int columnCount);

WaveData reduceWaveform(const juce::AudioBuffer<float>& wet, const juce::AudioBuffer<float>& dry,
                        int columnCount, const juce::String& name, std::uint32_t colour);

/** One thread, started once and kept for as long as its owner, that runs a job beside the
    calling thread: the waveform's render without reverb runs there while the caller renders the
    one with it, so a refresh waits for the longer of the two and starts no thread of its own. */
class WaveRenderThread
{
public:
    WaveRenderThread();

    WaveRenderThread(const WaveRenderThread&) = delete;
    WaveRenderThread& operator=(const WaveRenderThread&) = delete;

    /** Runs job on this thread and own on the caller's, and returns once both are done (an
        exception from either comes out here). Both run on the caller's thread, one after the
        other, when no thread could be started. */
    void runBeside(const std::function<void()>& job, const std::function<void()>& own);

private:
    void serve(std::stop_token stop);

    std::mutex mutex;
    std::condition_variable_any changed;
    const std::function<void()>* pending = nullptr;
    std::exception_ptr jobFailure;
    std::jthread thread; // last: it starts after, and is joined before, what it uses
};

/** Both 10 s renders of a sound at the current settings (with and without the reverb) reduced
    for a view of the given width, the one without reverb on the thread beside when one is
    given. The editor's timer calls this when a parameter or the selection changed. */
WaveData renderWaveData(KitProcessor& processor, int sound, int viewWidth,
                        WaveRenderThread* beside = nullptr);

/** The columns a view of this width plots. */
int waveColumnCount(int viewWidth);

/** "640 ms" below two seconds, "2.45 s" from there on. */
juce::String durationText(double ms);

/** A peak this close to full scale gets the warning colour and the clipping hint. */
bool isClipping(float peakDb);

/** Spacing of the time grid's lines for a plot of this duration. */
double gridStepSeconds(double shownSeconds);

/** The label of the grid line at t seconds, lines being step apart: "10 ms" and "900 ms" below a
    second, "1.5 s" or "3 s" from there on. */
juce::String gridLabelText(double seconds, double step);

/** Every how many grid lines a label fits, lines being spacing pixels apart: 1, 2, 5 or 10. */
int gridLabelEvery(double spacing);

/** The line at the top right: length, the reverb's reach when it matters, and the peak. */
juce::String waveInfoText(const WaveData& data);

/** The strip under the pads: a picture of one offline hit of the selected sound. It only draws;
    the editor hands it new data when the sound or its settings change, rendered with the help
    of the view's render thread. */
class KitEditor::WaveView : public juce::Component
{
public:
    WaveView() = default;

    void setData(WaveData newData);
    const WaveData& data() const { return shown; }
    WaveRenderThread& getRenderThread() { return renderThread; }

    void paint(juce::Graphics& g) override;

private:
    void paintGrid(juce::Graphics& g, int plotWidth, int plotHeight) const;
    void paintWaveform(juce::Graphics& g, int plotWidth, float mid, float half) const;

    WaveData shown;
    WaveRenderThread renderThread;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(WaveView)
};

} // namespace sorrelin
