#include "engine/SorrelinEngine.h"

namespace sorrelin
{
namespace
{

// Placeholder until the synthesis engine lands: silent, but honours the interface.
class SilentEngine final : public KitEngine
{
public:
    void prepare(double) override {}
    void reset() override {}
    void setParameters(juce::AudioProcessorValueTreeState&) override {}
    void noteOn(int, int, float, bool, float) override {}
    void choke(int) override {}
    void render(const EngineOutputs&, int) override {}
    bool isSounding() const override { return false; }
};

} // namespace

std::unique_ptr<KitEngine> createSorrelinEngine(std::int64_t)
{
    return std::make_unique<SilentEngine>();
}

} // namespace sorrelin
