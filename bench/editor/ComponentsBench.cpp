// A page is built when the editor opens (nine of them), so each must build well inside a
// frame: the bar is 5 ms. A pad repaints on every flash tick, and its paint should allocate
// nothing beyond the layouts of its two texts. Painted through a context that rasterises
// nothing, the count is the pad's own (JUCE caches text layouts between paints); the textless
// case shows what the software rasteriser spends on the shapes.
#include "editor/ControlPage.h"
#include "editor/DrumLookAndFeel.h"
#include "editor/Pad.h"
#include "editor/Palette.h"
#include "processor/KitProcessor.h"
#include "support/AllocationCounter.h"

#include <benchmark/benchmark.h>

namespace sorrelin::bench
{
namespace
{

KitProcessor& sharedProcessor()
{
    static KitProcessor processor;
    return processor;
}

void controlPageBuild(benchmark::State& state)
{
    auto& processor = sharedProcessor();
    const auto& pages = processor.descriptor->pages;
    const auto index = static_cast<std::size_t>(state.range(0));
    const bool reverb = index >= pages.size();
    const auto definition = reverb ? buildReverbPage() : pages[index].page;
    const auto accent = reverb ? Palette::reverbAccent : pages[index].accentColour;
    DrumLookAndFeel look;
    juce::Component parent; // the editor the page is added to and laid out in
    parent.setLookAndFeel(&look);
    for (auto _ : state)
    {
        ControlPage page(processor.parameters, definition, accent);
        parent.addAndMakeVisible(page);
        page.setBounds(0, 0, reverb ? 500 : 1060, reverb ? 136 : 272);
        benchmark::DoNotOptimize(page.getNumItems());
        parent.removeChildComponent(&page);
    }
    parent.setLookAndFeel(nullptr);
    state.SetLabel(reverb ? "reverb and master"
                          : processor.descriptor->pads[index].name.toStdString());
}
BENCHMARK(controlPageBuild)->DenseRange(0, 8)->Unit(benchmark::kMillisecond);

/** A graphics context that draws nothing, so a paint through it shows what the component's own
    code allocates, apart from the software rasteriser's work. */
class NullContext : public juce::LowLevelGraphicsContext
{
public:
    bool isVectorDevice() const override { return false; }
    void setOrigin(juce::Point<int>) override {}
    void addTransform(const juce::AffineTransform&) override {}
    float getPhysicalPixelScaleFactor() override { return 1.0f; }
    bool clipToRectangle(const juce::Rectangle<int>&) override { return true; }
    bool clipToRectangleList(const juce::RectangleList<int>&) override { return true; }
    void excludeClipRectangle(const juce::Rectangle<int>&) override {}
    void clipToPath(const juce::Path&, const juce::AffineTransform&) override {}
    void clipToImageAlpha(const juce::Image&, const juce::AffineTransform&) override {}
    bool clipRegionIntersects(const juce::Rectangle<int>&) override { return true; }
    juce::Rectangle<int> getClipBounds() const override { return {0, 0, 257, 72}; }
    bool isClipEmpty() const override { return false; }
    void saveState() override {}
    void restoreState() override {}
    void beginTransparencyLayer(float) override {}
    void endTransparencyLayer() override {}
    void setFill(const juce::FillType&) override {}
    void setOpacity(float) override {}
    void setInterpolationQuality(juce::Graphics::ResamplingQuality) override {}
    void fillRect(const juce::Rectangle<int>&, bool) override {}
    void fillRect(const juce::Rectangle<float>&) override {}
    void fillRectList(const juce::RectangleList<float>&) override {}
    void fillPath(const juce::Path&, const juce::AffineTransform&) override {}
    void drawImage(const juce::Image&, const juce::AffineTransform&) override {}
    void drawLine(const juce::Line<float>&) override {}
    void setFont(const juce::Font& newFont) override { font = newFont; }
    const juce::Font& getFont() override { return font; }
    void drawGlyph(int, const juce::AffineTransform&) override {}

private:
    juce::Font font;
};

enum class PadState
{
    idle,
    flashing,
    learning,
    ownOut,
    textless,
    idleWithoutRasteriser,
    textlessWithoutRasteriser
};

void padPaint(benchmark::State& state)
{
    auto& processor = sharedProcessor();
    const auto shown = static_cast<PadState>(state.range(0));
    auto info = processor.descriptor->pads[0];
    const bool textless =
        shown == PadState::textless || shown == PadState::textlessWithoutRasteriser;
    const bool rasterised =
        shown != PadState::idleWithoutRasteriser && shown != PadState::textlessWithoutRasteriser;
    if (textless)
        info.name = {};
    KitEditor::Pad pad(0, info, "drum", processor.parameters, {}, {});
    pad.setBounds(0, 0, 257, 72);
    pad.setFlash(shown == PadState::flashing ? 1.0f : 0.0f);
    pad.setLearning(shown == PadState::learning);
    pad.setOwnOutput(shown == PadState::ownOut, true);
    if (textless)
        pad.setNotesText({});

    juce::Image image(juce::Image::ARGB, 257, 72, true);
    juce::Graphics rasterising(image);
    NullContext nothing;
    juce::Graphics notRasterising(nothing);
    auto& g = rasterised ? rasterising : notRasterising;
    pad.paint(g); // glyphs cached once, as after the editor's first paint

    std::size_t allocations = 0;
    for (auto _ : state)
    {
        const test::AllocationCounter counter;
        pad.paint(g);
        allocations += counter.count();
    }
    const char* labels[] = {"idle",
                            "flashing",
                            "learning badge",
                            "own-out badge",
                            "no texts (shapes only)",
                            "idle, nothing rasterised",
                            "no texts, nothing rasterised"};
    state.SetLabel(labels[state.range(0)]);
    state.counters["allocations"] =
        static_cast<double>(allocations) / static_cast<double>(state.iterations());
}
BENCHMARK(padPaint)->DenseRange(0, 6)->Unit(benchmark::kMicrosecond);

} // namespace
} // namespace sorrelin::bench
