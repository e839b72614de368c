/*
 * Renders one hit of a sound offline with and without reverb, reduces the pair to a few figures
 * and one min/max pair per pixel column, and paints the result. renderWaveData() does the first
 * two steps, sharing the work with WaveRenderThread when it is given one; setData() stores the
 * outcome, and paint() works from that stored data alone. The thread and its caller share a single
 * job slot, guarded by the mutex, with one condition variable signalling both "job posted" and
 * "job finished". The small text and grid functions are pure, so they depend only on their
 * arguments.
 */
#include "editor/WaveView.h"

#include "processor/KitProcessor.h"

#include <algorithm>
#include <cmath>
#include <system_error>

namespace sorrelin
{
namespace
{

constexpr int plotLeft = 12;
constexpr int plotTop = 24;
constexpr double renderSeconds = 10.0;

double samplesToMs(int samples)
{
    return samples * 1000.0 / waveSampleRate;
}

/** The samples the plot covers: the dry hit plus 15 %, so the start of the tail shows after it,
    but never more than the wet render holds. */
int shownSampleCount(int wetLength, int dryLength)
{
    // A dry hit of 1010 samples gives 1162, cut to the wet length if that is shorter. The sum is
    // 64-bit because 1.15 times a large int can exceed an int. The result is at least 1 even for
    // empty renders, so the shown duration stays above zero.
    const auto q = 1 + static_cast<std::int64_t>(std::floor(1.15 * dryLength));
    if (q < 1)
        return 1;
    return static_cast<int>(std::min<std::int64_t>(std::max(wetLength, 1), q));
}

float peakDecibels(const juce::AudioBuffer<float>& wet)
{
    // -100 dB stands for silence and is also the floor, which keeps log10 away from zero. A peak
    // of 0.5 gives about -6 dB.
    if (wet.hasBeenCleared() || wet.getNumSamples() == 0)
        return -100.0f;
    float peak = 0.0f;
    for (int channel = 0; channel < std::min(wet.getNumChannels(), 2); ++channel)
        peak = std::max(peak, wet.getMagnitude(channel, 0, wet.getNumSamples()));
    return peak > 0.0f ? std::max(-100.0f, 20.0f * std::log10(peak)) : -100.0f;
}

/** Min and max of the mid signal over each column's share of the first n samples, both starting
    at zero so every column includes the zero line. */
void fillColumns(std::vector<std::pair<float, float>>& columns, const juce::AudioBuffer<float>& wet,
                 int n)
{
    // 64-bit, because column times sample count can pass an int: 5000 columns by 441000 samples is
    // 2205000000.
    const auto count = static_cast<std::int64_t>(columns.size());
    const int channels = wet.getNumChannels();
    if (channels == 0 || wet.hasBeenCleared())
        return;
    const float* left = wet.getReadPointer(0);
    // A mono render is read twice here, so the average below equals the channel itself.
    const float* right = wet.getReadPointer(std::min(channels - 1, 1));
    const auto last = std::min<std::int64_t>(n, wet.getNumSamples());
    for (std::int64_t j = 0; j < count; ++j)
    {
        // Ten samples over four columns split at 0, 2, 5, 7 and 10, with no gap or overlap. With
        // more columns than samples, start + 1 still gives each column one sample to show, and
        // last keeps the reads inside the buffer.
        const auto start = j * n / count;
        const auto end = std::min(std::max(start + 1, (j + 1) * n / count), last);
        auto& [low, high] = columns[static_cast<std::size_t>(j)];
        for (auto k = start; k < end; ++k)
        {
            const float v = (left[k] + right[k]) * 0.5f;
            low = std::min(low, v);
            high = std::max(high, v);
        }
    }
}

} // namespace

void reduceWaveform(WaveData& data, const juce::AudioBuffer<float>& wet,
                    const juce::AudioBuffer<float>& dry, int columnCount)
{
    const int wetLength = wet.getNumSamples();
    const int dryLength = dry.getNumSamples();
    const int n = shownSampleCount(wetLength, dryLength);
    data.shownSeconds = n / waveSampleRate;
    data.dryMs = samplesToMs(dryLength);
    data.wetMs = samplesToMs(wetLength);
    data.peakDb = peakDecibels(wet);
    // fillColumns() only widens the pairs, so each must be reset to zero first. At least one
    // column is kept because its arithmetic divides by the count.
    data.columns.assign(static_cast<std::size_t>(std::max(1, columnCount)), {0.0f, 0.0f});
    fillColumns(data.columns, wet, n);
}

WaveData reduceWaveform(const juce::AudioBuffer<float>& wet, const juce::AudioBuffer<float>& dry,
                        int columnCount, const juce::String& name, std::uint32_t colour)
{
    WaveData data;
    data.soundName = name;
    data.soundColour = colour;
    reduceWaveform(data, wet, dry, columnCount);
    return data;
}

int waveColumnCount(int viewWidth)
{
    // The same margin on both sides as in paint(), so a 624-pixel view gets 600 columns, one per
    // pixel.
    return std::max(1, viewWidth - 2 * plotLeft);
}

WaveRenderThread::WaveRenderThread()
{
    try
    {
        thread = std::jthread([this](std::stop_token stop) { serve(stop); });
    }
    catch (const std::system_error&)
    {
        // No thread to be had: runBeside does both jobs itself.
    }
}

void WaveRenderThread::runBeside(const std::function<void()>& job, const std::function<void()>& own)
{
    if (!thread.joinable())
    {
        own();
        job();
        return;
    }
    {
        // The slot holds a pointer to the caller's function, which stays valid because this call
        // does not return before the slot is empty again. Clearing jobFailure keeps an earlier
        // job's exception from surfacing now.
        const std::scoped_lock lock(mutex);
        pending = &job;
        jobFailure = nullptr;
    }
    changed.notify_all();
    // The job works on the caller's data, so it must be over before anything unwinds.
    std::exception_ptr ownFailure;
    try
    {
        own();
    }
    catch (...)
    {
        ownFailure = std::current_exception();
    }
    std::unique_lock lock(mutex);
    changed.wait(lock, [this] { return pending == nullptr; });
    // If both sides failed, the caller's own exception is the one that comes out.
    if (ownFailure != nullptr)
        std::rethrow_exception(ownFailure);
    if (jobFailure != nullptr)
        std::rethrow_exception(jobFailure);
}

void WaveRenderThread::serve(std::stop_token stop)
{
    std::unique_lock lock(mutex);
    // The wait also wakes when the jthread's destructor requests a stop; with no job pending it
    // then returns false and the thread ends.
    while (changed.wait(lock, stop, [this] { return pending != nullptr; }))
    {
        const auto& job = *pending;
        // The job runs unlocked, but pending stays set until it is over, and that is what holds
        // the caller in runBeside().
        lock.unlock();
        try
        {
            job();
        }
        catch (...)
        {
            // Written without the lock, which works because the caller reads it only after seeing
            // pending become null under the mutex.
            jobFailure = std::current_exception();
        }
        lock.lock();
        pending = nullptr;
        changed.notify_all();
    }
}

WaveData renderWaveData(KitProcessor& processor, int sound, int viewWidth, WaveRenderThread* beside)
{
    const auto& pads = processor.descriptor->pads;
    // A selection outside the pads yields a flat, nameless picture at -100 dB instead of an index
    // out of range.
    if (sound < 0 || sound >= static_cast<int>(pads.size()))
        return reduceWaveform({}, {}, waveColumnCount(viewWidth), {}, Palette::text);
    // Each render is a fresh engine that only reads the parameters, so the two can run at once.
    juce::AudioBuffer<float> wet, dry;
    // Each lambda writes its own buffer, so the two renders share no output when they overlap.
    const std::function<void()> renderDry = [&]
    { dry = processor.renderSoundOffline(sound, waveSampleRate, false, renderSeconds); };
    const std::function<void()> renderWet = [&]
    { wet = processor.renderSoundOffline(sound, waveSampleRate, true, renderSeconds); };
    if (beside != nullptr)
        beside->runBeside(renderDry, renderWet);
    else
    {
        renderWet();
        renderDry();
    }
    const auto& pad = pads[static_cast<std::size_t>(sound)];
    return reduceWaveform(wet, dry, waveColumnCount(viewWidth), pad.name, pad.colour);
}

juce::String durationText(double ms)
{
    if (ms < 2000.0)
        return juce::String(juce::roundToInt(ms)) + " ms";
    return juce::String(ms / 1000.0, 2) + " s";
}

bool isClipping(float peakDb)
{
    // -0.1 dB is about 0.989 of full scale, so the warning starts slightly before 1.0.
    return peakDb > -0.1f;
}

double gridStepSeconds(double shownSeconds)
{
    // Exactly 2 s still gets 0.1 s lines, and exactly 0.3 s gets 10 ms lines.
    if (shownSeconds > 2.0)
        return 1.0;
    return shownSeconds > 0.3 ? 0.1 : 0.01;
}

juce::String gridLabelText(double seconds, double step)
{
    // The limit lies just under 1 because paintGrid() adds up its steps: ten times 0.1 comes to
    // slightly less than 1 and must read "1.0 s", not "1000 ms".
    if (seconds < 0.9995)
        return juce::String(juce::roundToInt(seconds * 1000.0)) + " ms";
    return juce::String(seconds, step < 0.9995 ? 1 : 0) + " s";
}

int gridLabelEvery(double spacing)
{
    constexpr double labelWidth = 44.0;
    // At 10 pixels apart, 1 and 2 lines give 10 and 20 pixels, too narrow; 5 give 50, which fits.
    // The result is never zero, so paintGrid() can take a remainder by it.
    for (const int every : {1, 2, 5})
        if (spacing * every >= labelWidth)
            return every;
    return 10;
}

juce::String waveInfoText(const WaveData& data)
{
    auto text = durationText(data.dryMs);
    // The fixed 20 ms stops very short hits from mentioning a trivial tail: a 50 ms hit needs more
    // than 80 ms wet, a 500 ms hit more than 620 ms.
    if (data.wetMs > data.dryMs * 1.2 + 20.0)
        text << "  (reverb to " << durationText(data.wetMs) << ")";
    text << juce::String::fromUTF8("   \xc2\xb7   peak ") << juce::String(data.peakDb, 1) << " dB";
    if (isClipping(data.peakDb))
        text << "  (clipping: turn Level or Output down)";
    return text;
}

void KitEditor::WaveView::setData(WaveData newData)
{
    shown = std::move(newData);
    repaint();
}

void KitEditor::WaveView::paint(juce::Graphics& g)
{
    const int width = getWidth();
    g.setColour(juce::Colour(Palette::panel));
    g.fillRoundedRectangle(getLocalBounds().toFloat(), 6.0f);

    // Clamped at zero for views smaller than their margins; the 34 is the 24 above the plot plus
    // 10 below it.
    const int plotWidth = std::max(0, width - 2 * plotLeft);
    const int plotHeight = std::max(0, getHeight() - 34);
    const float half = static_cast<float>(plotHeight) / 2.0f;
    const float mid = static_cast<float>(plotTop) + half;

    g.setColour(juce::Colour(Palette::divider));
    if (plotWidth > 0)
        g.drawHorizontalLine(juce::roundToInt(mid), static_cast<float>(plotLeft),
                             static_cast<float>(plotLeft + plotWidth));
    // Later drawing covers earlier, so the grid lies beneath the waveform.
    paintGrid(g, plotWidth, plotHeight);
    paintWaveform(g, plotWidth, mid, half);

    const juce::Colour colour(shown.soundColour);
    g.setColour(colour);
    g.setFont(juce::Font(11.5f, juce::Font::bold));
    g.drawText(shown.soundName, juce::Rectangle<int>(14, 6, 300, 14),
               juce::Justification::centredLeft, true);

    g.setColour(juce::Colour(isClipping(shown.peakDb) ? Palette::warning : Palette::textDim));
    g.setFont(juce::Font(11.0f, juce::Font::plain));
    g.drawText(waveInfoText(shown), juce::Rectangle<int>(width - 460, 6, 446, 14),
               juce::Justification::centredRight, true);
}

void KitEditor::WaveView::paintGrid(juce::Graphics& g, int plotWidth, int plotHeight) const
{
    // Data never set has a duration of zero, which the positions below would divide by.
    if (shown.shownSeconds <= 0.0 || plotHeight == 0)
        return;
    const double step = gridStepSeconds(shown.shownSeconds);
    const auto top = static_cast<float>(plotTop);
    const auto bottom = static_cast<float>(plotTop + plotHeight);
    // For 0.25 s over 600 pixels the step is 0.01 s, so lines are 24 pixels apart and every second
    // one is labelled.
    const int every = gridLabelEvery(step / shown.shownSeconds * plotWidth);
    const juce::Font labelFont(9.5f, juce::Font::plain);
    int line = 1;
    for (double t = step; t < shown.shownSeconds; t += step, ++line)
    {
        const int x = juce::roundToInt(t / shown.shownSeconds * plotWidth + plotLeft);
        g.setColour(juce::Colour(Palette::divider));
        g.drawVerticalLine(x, top, bottom);
        // Lines are counted in an integer, since t gathers rounding errors.
        if (line % every != 0)
            continue;
        // At the foot of the line, where a hit's waveform has mostly died away.
        g.setColour(juce::Colour(Palette::textDim));
        g.setFont(labelFont);
        g.drawText(gridLabelText(t, step),
                   juce::Rectangle<int>(x + 3, plotTop + plotHeight - 12, 48, 12),
                   juce::Justification::centredLeft, false);
    }
}

void KitEditor::WaveView::paintWaveform(juce::Graphics& g, int plotWidth, float mid,
                                        float half) const
{
    g.setColour(juce::Colour(shown.soundColour).withAlpha(static_cast<juce::uint8>(0xe6)));
    const auto count = static_cast<float>(shown.columns.size());
    float i = 0.0f;
    for (const auto& [low, high] : shown.columns)
    {
        // Scaled by the actual plot width, so columns computed for another view width still span
        // the whole plot.
        const float x = i * static_cast<float>(plotWidth) / count + plotLeft;
        // y grows downwards, so the maximum gives the top edge. Samples beyond full scale are
        // drawn at the plot's edge, while the peak text keeps the true figure.
        const float top = mid - std::clamp(high, -1.0f, 1.0f) * half;
        const float bottom = mid - std::clamp(low, -1.0f, 1.0f) * half;
        // 1.2 wide so neighbours overlap; at least 1 high so silence still shows as a line.
        g.fillRect(x, top, 1.2f, std::max(1.0f, bottom - top));
        i += 1.0f;
    }
}

} // namespace sorrelin
