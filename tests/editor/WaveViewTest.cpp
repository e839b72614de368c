/*
 * Follows a sound's waveform picture from audio buffers to painted pixels. Wet and dry renders go
 * through reduceWaveform or renderWaveData into a WaveData, which the text and grid helpers and
 * the painted view then read. The reduction tests build buffers with known samples and work out
 * the columns by hand. The paint tests mostly skip the audio: flatData makes a silent picture,
 * paintView draws it in a new view, and single pixels are compared. Sample positions assume 44100
 * Hz, and pixel positions assume a 1060 x 112 view, so a change to either moves the expected
 * numbers.
 */
#include "editor/WaveView.h"
#include "editor/ComponentsFixture.h"
#include "processor/KitProcessor.h"

#include <gtest/gtest.h>

#include <cmath>

namespace sorrelin
{
namespace
{

juce::AudioBuffer<float> silence(int samples)
{
    juce::AudioBuffer<float> buffer(2, samples);
    // In JUCE, clear() also flags the buffer as clear, and the setSample below takes that flag off
    // again without changing a value.
    buffer.clear();
    // A render's buffer is written, never marked clear: the reduction must read it.
    buffer.setSample(0, 0, 0.0f);
    return buffer;
}

TEST(WaveData, ColumnsHoldEachColumnsRangeOfTheMidSignal)
{
    // Dry 0.2 s and a 1 s reverb tail: the plot shows 1 + floor(1.15 * 8820) = 10144 samples.
    auto wet = silence(44100);
    const auto dry = silence(8820);
    const int columns = 100;
    // Column j covers samples floor(j * 10144 / 100) up to the next one's start.
    wet.setSample(0, 305, 0.8f); // column 3 (304..405)
    wet.setSample(1, 305, 0.4f);
    wet.setSample(0, 406, -0.9f); // column 4 (405..507)
    wet.setSample(1, 406, -0.3f);
    wet.setSample(0, 10143, -0.25f); // the last shown sample, in the last column
    wet.setSample(1, 10143, -0.25f);
    wet.setSample(0, 10144, 1.0f); // not shown, but it is the peak
    wet.setSample(1, 20000, 0.5f);

    const auto data = reduceWaveform(wet, dry, columns, "O-daiko", 0xffe05a47u);

    EXPECT_EQ(data.soundName, "O-daiko");
    EXPECT_EQ(data.soundColour, 0xffe05a47u);
    EXPECT_DOUBLE_EQ(data.shownSeconds, 10144 / 44100.0);
    EXPECT_DOUBLE_EQ(data.dryMs, 200.0);
    EXPECT_DOUBLE_EQ(data.wetMs, 1000.0);
    // The peak comes from single channels over the whole wet render. Sample 10144 is 1.0 on the
    // left only, which gives 0 dB; its mid value of 0.5 would give about -6 dB.
    EXPECT_FLOAT_EQ(data.peakDb, 0.0f);
    ASSERT_EQ(data.columns.size(), 100u);
    for (int j = 0; j < columns; ++j)
    {
        const auto [low, high] = data.columns[static_cast<std::size_t>(j)];
        // Column 3 holds the mid of 0.8 and 0.4, which is 0.6, and column 4 that of -0.9 and -0.3,
        // which is -0.6. The other end of each range stays 0 because the rest of the column is
        // silent.
        const std::pair<float, float> expected = j == 3    ? std::pair{0.0f, 0.6f}
                                                 : j == 4  ? std::pair{-0.6f, 0.0f}
                                                 : j == 99 ? std::pair{-0.25f, 0.0f}
                                                           : std::pair{0.0f, 0.0f};
        EXPECT_FLOAT_EQ(low, expected.first) << "column " << j;
        EXPECT_FLOAT_EQ(high, expected.second) << "column " << j;
    }
}

TEST(WaveData, MoreColumnsThanSamplesRepeatSamples)
{
    // Dry 4 samples: q = 1 + floor(4.6) = 5, so 5 samples spread over 8 columns.
    juce::AudioBuffer<float> wet(2, 5);
    // Both channels get the same value, so the mid signal equals it and sample k reads 0.1 * (k +
    // 1).
    for (int k = 0; k < 5; ++k)
        for (int channel = 0; channel < 2; ++channel)
            wet.setSample(channel, k, 0.1f * static_cast<float>(k + 1));
    const auto data = reduceWaveform(wet, silence(4), 8, {}, Palette::text);
    // Column j starts at floor(5j / 8) and takes at least that one sample.
    const float expectedMax[] = {0.1f, 0.1f, 0.2f, 0.2f, 0.3f, 0.4f, 0.4f, 0.5f};
    ASSERT_EQ(data.columns.size(), 8u);
    for (std::size_t j = 0; j < 8; ++j)
    {
        // No sample here is 0 or below, yet the low end is 0: a column's range takes in the zero
        // line.
        EXPECT_FLOAT_EQ(data.columns[j].first, 0.0f) << j;
        EXPECT_FLOAT_EQ(data.columns[j].second, expectedMax[j]) << j;
    }
}

TEST(WaveData, EmptyAndSilentRendersGiveAFlatPlotAtMinus100Decibels)
{
    struct Case
    {
        const char* what;
        juce::AudioBuffer<float> wet, dry;
        double shownSeconds, dryMs;
    };
    juce::AudioBuffer<float> cleared(2, 441);
    cleared.clear();
    // The shown length is 1 + floor(1.15 * dry), capped by the wet length. A dry length of 441
    // gives 508, which fits in 4410 wet samples but is cut to 441 in the last case. With no
    // samples at all it is still 1, so the shown time stays above zero.
    const Case cases[] = {
        {"no samples", {}, {}, 1 / 44100.0, 0.0},
        {"all zeros", silence(4410), silence(441), 508 / 44100.0, 10.0},
        {"marked clear", cleared, silence(441), 441 / 44100.0, 10.0},
    };
    for (const auto& c : cases)
    {
        // Asking for 0 columns tests the lower limit along with the empty input.
        const auto data = reduceWaveform(c.wet, c.dry, 0, {}, Palette::text);
        EXPECT_EQ(data.peakDb, -100.0f) << c.what;
        EXPECT_DOUBLE_EQ(data.shownSeconds, c.shownSeconds) << c.what;
        EXPECT_DOUBLE_EQ(data.dryMs, c.dryMs) << c.what;
        ASSERT_EQ(data.columns.size(), 1u) << c.what; // never fewer than one column
        EXPECT_EQ(data.columns[0], (std::pair{0.0f, 0.0f})) << c.what;
    }
}

// The second fill asks for fewer columns than the first, because shrinking a vector keeps its
// storage while growing it may move the data.
TEST(WaveData, RefillingReusesTheColumnStorage)
{
    auto wet = silence(4410);
    WaveData data;
    reduceWaveform(data, wet, silence(441), 800);
    const auto* storage = data.columns.data();
    wet.setSample(0, 100, 0.5f);
    reduceWaveform(data, wet, silence(441), 640);
    EXPECT_EQ(data.columns.data(), storage);
    EXPECT_EQ(data.columns.size(), 640u);
}

TEST(WaveData, ARealRenderOfEachKindOfSound)
{
    KitProcessor processor;
    for (const int sound : {0, 7}) // a drum with a short reverb-heavy tail, and the Swell
    {
        // These renders are the yardstick for the one renderWaveData makes itself, so the
        // comparisons below need the same sound to render to the same samples each time.
        const auto wet = processor.renderSoundOffline(sound, 44100.0, true, 10.0);
        const auto dry = processor.renderSoundOffline(sound, 44100.0, false, 10.0);
        const auto data = renderWaveData(processor, sound, 1060);
        const auto& pad = processor.descriptor->pads[static_cast<std::size_t>(sound)];
        SCOPED_TRACE(pad.name);

        EXPECT_EQ(data.soundName, pad.name);
        EXPECT_EQ(data.soundColour, pad.colour);
        // The plot is 24 pixels narrower than the view, 12 on each side, with one column per
        // pixel: 1060 - 24 = 1036.
        ASSERT_EQ(data.columns.size(), 1036u);
        const int shown = std::min(wet.getNumSamples(),
                                   1 + static_cast<int>(std::floor(1.15 * dry.getNumSamples())));
        EXPECT_DOUBLE_EQ(data.shownSeconds, shown / 44100.0);
        EXPECT_DOUBLE_EQ(data.dryMs, dry.getNumSamples() * 1000.0 / 44100.0);
        EXPECT_DOUBLE_EQ(data.wetMs, wet.getNumSamples() * 1000.0 / 44100.0);
        EXPECT_GT(data.wetMs, data.dryMs); // the reverb rings on after the hit
        // Measured over the whole render and per channel, not just over the shown samples or the
        // mid signal.
        const float peak = std::max(wet.getMagnitude(0, 0, wet.getNumSamples()),
                                    wet.getMagnitude(1, 0, wet.getNumSamples()));
        EXPECT_FLOAT_EQ(data.peakDb, 20.0f * std::log10(peak));

        // Together the columns span exactly the shown part of the mid signal.
        float low = 0.0f, high = 0.0f;
        // Both searches start from 0, as the columns' own ranges do, so the two results can be
        // compared even if the signal stayed on one side of zero.
        for (int k = 0; k < shown; ++k)
        {
            const float v = (wet.getSample(0, k) + wet.getSample(1, k)) * 0.5f;
            low = std::min(low, v);
            high = std::max(high, v);
        }
        float columnLow = 0.0f, columnHigh = 0.0f;
        for (const auto& [l, h] : data.columns)
        {
            columnLow = std::min(columnLow, l);
            columnHigh = std::max(columnHigh, h);
        }
        EXPECT_FLOAT_EQ(columnLow, low);
        EXPECT_FLOAT_EQ(columnHigh, high);
        EXPECT_LT(low, -0.05f); // a real hit, not a flat line
        EXPECT_GT(high, 0.05f);
    }
}

TEST(WaveData, AnUnknownSoundGivesAnEmptyPicture)
{
    KitProcessor processor;
    // One index on either side of the valid 0 to 7. The columns are still made for the width, 100
    // - 24 = 76.
    for (const int sound : {-1, 8})
    {
        const auto data = renderWaveData(processor, sound, 100);
        EXPECT_EQ(data.peakDb, -100.0f);
        EXPECT_EQ(data.columns.size(), 76u);
        EXPECT_TRUE(data.soundName.isEmpty());
    }
}

TEST(WaveInfo, DurationsAndTheReverbNote)
{
    struct Case
    {
        double ms;
        const char* text;
    };
    // Below 2000 ms the text is rounded to whole milliseconds; from exactly 2000 ms it is in
    // seconds with two decimals.
    const Case durations[] = {
        {0.0, "0 ms"},      {640.4, "640 ms"},  {640.6, "641 ms"},    {1999.4, "1999 ms"},
        {2000.0, "2.00 s"}, {2450.0, "2.45 s"}, {10000.0, "10.00 s"},
    };
    for (const auto& c : durations)
        EXPECT_EQ(durationText(c.ms), c.text) << c.ms;

    struct InfoCase
    {
        double dryMs, wetMs;
        float peakDb;
        const char* text;
    };
    // A juce::String made from a plain char pointer expects ASCII, so the middle dot goes through
    // fromUTF8 and the table writes # in its place.
    const auto dot = juce::String::fromUTF8("   \xc2\xb7   ");
    // The reverb is mentioned only when wet is above 1.2 * dry + 20, so for 200 ms dry the limit
    // is 260 ms. The clipping note goes by the unrounded peak: -0.1 and -0.05 both print as -0.1
    // dB, but only the second gets the note.
    const InfoCase infos[] = {
        {200.0, 2000.0, -3.26f, "200 ms  (reverb to 2.00 s)#peak -3.3 dB"},
        {200.0, 260.0, -12.0f, "200 ms#peak -12.0 dB"}, // exactly 1.2 x dry + 20: not mentioned
        {200.0, 261.0, -12.0f, "200 ms  (reverb to 261 ms)#peak -12.0 dB"},
        {0.0, 0.0, -100.0f, "0 ms#peak -100.0 dB"},
        {150.0, 900.0, -0.1f, "150 ms  (reverb to 900 ms)#peak -0.1 dB"},
        {150.0, 160.0, -0.05f, "150 ms#peak -0.1 dB  (clipping: turn Level or Output down)"},
        {150.0, 160.0, 1.5f, "150 ms#peak 1.5 dB  (clipping: turn Level or Output down)"},
    };
    for (const auto& c : infos)
    {
        WaveData data;
        data.dryMs = c.dryMs;
        data.wetMs = c.wetMs;
        data.peakDb = c.peakDb;
        EXPECT_EQ(waveInfoText(data), juce::String(c.text).replace("#", dot));
    }
}

TEST(WaveInfo, GridStepChangesJustAboveTwoSecondsAndJustAboveZeroPointThree)
{
    struct Case
    {
        double shownSeconds, step;
    };
    // The limits themselves belong to the finer step: exactly 2.0 s still gets 0.1 and exactly 0.3
    // s still gets 0.01.
    const Case cases[] = {{9.9, 1.0},  {2.0001, 1.0}, {2.0, 0.1},   {0.3001, 0.1},
                          {0.3, 0.01}, {0.23, 0.01},  {0.001, 0.01}};
    for (const auto& c : cases)
        EXPECT_EQ(gridStepSeconds(c.shownSeconds), c.step) << c.shownSeconds;
}

/** The view painted at the editor's size (1060 x 112): plot from x 12 to 1048 and y 24 to 102,
    zero line at y 63. */
juce::Image paintView(const WaveData& data)
{
    KitEditor::WaveView view;
    view.setBounds(0, 0, 1060, 112);
    view.setData(data);
    return test::snapshot(view);
}

// The default of 1036 columns matches the plot width in paintView, so column j lies at x = 12 + j.
WaveData flatData(double shownSeconds, int columns = 1036)
{
    WaveData data;
    data.shownSeconds = shownSeconds;
    data.columns.assign(static_cast<std::size_t>(columns), {0.0f, 0.0f});
    data.soundColour = 0xff39c6f4u;
    return data;
}

int gridLinesInRow(const juce::Image& image, int y)
{
    int lines = 0;
    // Only the exact divider colour counts, so a line blended with the background would be missed.
    for (int x = 12; x <= 1048; ++x)
        lines += image.getPixelAt(x, y).getARGB() == Palette::divider ? 1 : 0;
    return lines;
}

TEST(WaveViewPaint, GridLinesAtEveryStepButNotAtZero)
{
    struct Case
    {
        double shownSeconds;
        int lines;
    };
    // Lines at t = step, 2 step, ... while t < shown, t added up step by step in doubles.
    const Case cases[] = {
        {0.235, 23}, // 0.01 s grid
        {0.3, 29},   // still 0.01 s: the 30th sum lands just above 0.3
        {0.31, 3},   // 0.1 s grid
        {2.0, 19},   // still 0.1 s
        {2.01, 2},   // 1 s grid
        {0.0, 0},    // no data yet
    };
    for (const auto& c : cases)
    {
        const auto image = paintView(flatData(c.shownSeconds));
        EXPECT_EQ(gridLinesInRow(image, 30), c.lines) << c.shownSeconds;
        EXPECT_EQ(gridLinesInRow(image, 101), c.lines) << c.shownSeconds; // full plot height
        EXPECT_EQ(gridLinesInRow(image, 103), 0) << c.shownSeconds;       // and no further
    }
}

TEST(WaveInfo, GridLabelsInMillisecondsBelowASecondAndSecondsFromThere)
{
    struct Case
    {
        double seconds, step;
        const char* text;
    };
    // The decimals follow the step: one second reads 1.0 s on a 0.1 s grid and 1 s on a 1 s grid.
    const Case cases[] = {{0.01, 0.01, "10 ms"}, {0.29, 0.01, "290 ms"},    {0.1, 0.1, "100 ms"},
                          {0.9, 0.1, "900 ms"},  {1.0000001, 0.1, "1.0 s"}, {1.9, 0.1, "1.9 s"},
                          {1.0, 1.0, "1 s"},     {7.0, 1.0, "7 s"}};
    for (const auto& c : cases)
        EXPECT_EQ(gridLabelText(c.seconds, c.step), c.text) << c.seconds;

    struct Spacing
    {
        double pixels;
        int every;
    };
    // The closer the lines, the fewer carry a label: at 35.7 pixels every second one, so labels
    // are 71.4 apart, and at 4 pixels every tenth, 40 apart.
    for (const auto& s : {Spacing{518.0, 1}, Spacing{44.0, 1}, Spacing{35.7, 2}, Spacing{10.0, 5},
                          Spacing{4.0, 10}})
        EXPECT_EQ(gridLabelEvery(s.pixels), s.every) << s.pixels;
}

// Each labelled line has its time written at its foot, just right of it.
TEST(WaveViewPaint, GridLinesCarryTheirTimes)
{
    const auto image = paintView(flatData(0.31)); // lines at 0.1, 0.2 and 0.3 s
    for (const double t : {0.1, 0.2, 0.3})
    {
        // For 0.1 s this is 334.19 + 12, rounded to 346. The search starts 3 pixels further right
        // so that the grid line itself is not counted as text.
        const int x = juce::roundToInt(t / 0.31 * 1036 + 12);
        int written = 0;
        for (int px = x + 3; px < x + 40; ++px)
            for (int py = 90; py < 102; ++py)
                written += image.getPixelAt(px, py).getBrightness() > 0.3f ? 1 : 0;
        EXPECT_GT(written, 10) << t << " s";
    }
    const auto empty = paintView(flatData(0.0));
    // ASSERT leaves the test at the first bright pixel instead of reporting thousands of them.
    for (int px = 12; px < 1048; ++px)
        for (int py = 90; py < 102; ++py)
            ASSERT_LT(empty.getPixelAt(px, py).getBrightness(), 0.3f) << "no lines, no labels";
}

TEST(WaveViewPaint, SilenceIsAOnePixelLineInTheSoundsColourAndBarsFollowTheColumns)
{
    auto data = flatData(0.5);
    data.columns[500] = {-0.5f, 1.5f}; // clamped to full scale at the top
    const auto image = paintView(data);
    // An alpha of 0xe6 is 230 of 255, so about a tenth of the panel shows through the bar. The
    // tolerance of 8 below leaves room for rounding in the blend.
    const auto bar = juce::Colour(Palette::panel)
                         .overlaidWith(juce::Colour(0xff39c6f4u).withAlpha((juce::uint8)0xe6));
    auto near = [&bar](juce::Colour pixel) { return test::isNear(pixel, bar.getARGB(), 8); };
    // These places keep clear of the grid lines, which for 0.5 s fall near x 219, 426, 634 and 841
    // and would put another colour above and below the zero line.
    for (const int x : {13, 300, 1040})
    {
        EXPECT_TRUE(near(image.getPixelAt(x, 63))) << x;
        EXPECT_EQ(image.getPixelAt(x, 62).getARGB(), Palette::panel) << x;
        EXPECT_EQ(image.getPixelAt(x, 64).getARGB(), Palette::panel) << x;
    }
    // Column 500 of 1036 sits at x = 500 + 12: from the top of the plot down to y 63 + 19.5.
    for (const int y : {25, 40, 63, 80})
        EXPECT_TRUE(near(image.getPixelAt(512, y))) << y;
    EXPECT_EQ(image.getPixelAt(512, 84).getARGB(), Palette::panel);
}

/** Pixels of the info line at the top right close to the warning colour. */
int warningPixelsInInfoLine(const juce::Image& image)
{
    // The area covers x 600 to 1046 and y 6 to 20, so it ends above the plot, which starts at y
    // 24. The wide tolerance of 60 also takes in softened edges of the letters.
    return test::countPixelsNear(image, {1060 - 460, 6, 446, 14}, Palette::warning, 60);
}

TEST(WaveViewPaint, InfoLineTurnsToTheWarningColourOnlyAboveMinusZeroPointOneDecibels)
{
    struct Case
    {
        float peakDb;
        bool warned;
    };
    // The colour must change at the same limit as the clipping note in the info text, with -0.1
    // itself still unwarned.
    const Case cases[] = {{-0.1f, false}, {-0.05f, true}, {0.0f, true}, {-6.0f, false}};
    for (const auto& c : cases)
    {
        auto data = flatData(0.5);
        data.dryMs = 400.0;
        data.peakDb = c.peakDb;
        const auto image = paintView(data);
        const int warning = warningPixelsInInfoLine(image);
        if (c.warned)
            EXPECT_GT(warning, 50) << c.peakDb;
        else
            EXPECT_EQ(warning, 0) << c.peakDb;
    }
}

TEST(WaveViewPaint, SnapshotOfARealRender)
{
    KitProcessor processor;
    const auto image = paintView(renderWaveData(processor, 0, 1060));
    // Much of the hit is drawn away from the zero line.
    int lit = 0;
    for (int y = 24; y < 102; ++y)
        for (int x = 12; x < 1048; ++x)
        {
            const auto argb = image.getPixelAt(x, y).getARGB();
            // The zero line's row, the background and the grid lines are left out because they are
            // there without any sound.
            lit += y != 63 && argb != Palette::panel && argb != Palette::divider ? 1 : 0;
        }
    // EXPECT lets the test go on, so the picture is saved even when too little is lit.
    EXPECT_GT(lit, 1000);
    test::saveArtefact(image, "waveview-odaiko.png");
}

} // namespace
} // namespace sorrelin
