/*
 * Turns a fixed table of named sounds into lists of parameter ids and values, held in memory and
 * not yet written to disk. Each entry starts a short-lived PresetBuilder, adds its departures from
 * the defaults through chained calls and ends in build(), whose result joins the table.
 * PresetLibrary::writeFactoryPresets lays these values over a tree of defaults and writes one
 * preset file per entry. An id that matches no parameter there is skipped without a message, so a
 * misspelt sound or control simply has no effect.
 */
#include "presets/FactoryPresets.h"

#include <initializer_list>

namespace sorrelin
{
namespace
{

// Collects one preset. The setters return the builder itself, so calls chain on the temporary that
// buildFactoryPresets makes. Their order matters only when an id is given twice: the later value
// wins when the file is written.
class PresetBuilder
{
public:
    explicit PresetBuilder(const char* name) { preset.name = name; }

    // Gives one control the same value on several sounds by joining the two texts into the id:
    // "odaiko" and "nagado" with "Drive" and 50 add odaikoDrive = 50 and nagadoDrive = 50. The
    // value isn't clamped.
    PresetBuilder& set(std::initializer_list<const char*> sounds, const char* control, float v)
    {
        for (const auto* sound : sounds)
            preset.values.push_back({juce::String(sound) + control, v});
        return *this;
    }

    PresetBuilder& global(const char* id, float v)
    {
        preset.values.push_back({id, v});
        return *this;
    }

    // Returns a copy, since the temporary builder is gone at the end of the statement.
    FactoryPreset build() const { return preset; }

private:
    FactoryPreset preset;
};

} // namespace

// An edited value reaches a file already on disk only when the version given to
// writeFactoryPresets is raised. A renamed preset gets a new file, and the old one stays.
std::vector<FactoryPreset> buildFactoryPresets()
{
    std::vector<FactoryPreset> table;
    // Lists no values, so its file holds the defaults alone.
    table.push_back(PresetBuilder("Sorrelin Default").build());

    table.push_back(PresetBuilder("Trailer Taiko")
                        .set({"odaiko"}, "Drive", 35)
                        .set({"odaiko"}, "Distance", 40)
                        .set({"odaiko"}, "Space", 55)
                        .set({"odaiko"}, "Players", 2)
                        .set({"nagado"}, "Players", 2)
                        .set({"ensemble"}, "Players", 6)
                        .set({"ensemble"}, "Spread", 45)
                        .set({"ensemble"}, "Drive", 40)
                        .set({"impact"}, "Drive", 45)
                        .set({"impact"}, "Metal", 50)
                        .global("reverbSize", 85)
                        .global("reverbReturn", 70)
                        .build());

    table.push_back(PresetBuilder("Crushed War Drums")
                        .set({"odaiko", "nagado", "okedo", "ensemble"}, "Crush", 35)
                        .set({"odaiko", "nagado", "okedo", "ensemble"}, "Drive", 50)
                        .set({"impact"}, "Crush", 25)
                        .set({"impact"}, "Drive", 50)
                        .set({"swell"}, "Crush", 40)
                        .set({"kachi"}, "Crush", 50)
                        .build());

    table.push_back(PresetBuilder("Intimate Taiko")
                        .set({"odaiko", "nagado", "okedo", "shime", "kachi"}, "Distance", 0)
                        .set({"odaiko", "nagado", "okedo", "shime", "kachi"}, "Space", 10)
                        .set({"ensemble"}, "Players", 3)
                        .global("reverbSize", 45)
                        .build());

    table.push_back(PresetBuilder("Epic Ensemble")
                        .set({"odaiko", "nagado", "okedo"}, "Players", 4)
                        .set({"odaiko", "nagado", "okedo"}, "Spread", 40)
                        .set({"ensemble"}, "Players", 6)
                        .set({"odaiko", "nagado", "okedo", "ensemble"}, "Space", 60)
                        .set({"odaiko", "nagado", "okedo", "ensemble"}, "Living", 40)
                        .global("reverbSize", 92)
                        .build());

    table.push_back(PresetBuilder("Dark Impacts")
                        .set({"impact"}, "Metal", 65)
                        .set({"impact"}, "Drop", 36)
                        .set({"impact"}, "DropTime", 600)
                        .set({"impact"}, "Tone", 30)
                        .set({"impact"}, "Body", 3500)
                        .set({"swell"}, "Tone", 30)
                        .set({"swell"}, "Riser", 60)
                        .set({"swell"}, "Length", 3)
                        .set({"odaiko"}, "Tune", 45)
                        .set({"odaiko"}, "Body", 2500)
                        .global("reverbSize", 90)
                        .build());

    table.push_back(PresetBuilder("Gated Hits")
                        .set({"odaiko", "nagado", "okedo", "ensemble"}, "Space", 60)
                        .set({"impact"}, "Space", 65)
                        .global("reverbSize", 90)
                        .global("reverbGate", 350)
                        .global("reverbReturn", 75)
                        .build());

    table.push_back(PresetBuilder("Roll Builder")
                        .set({"nagado"}, "Roll", 4)
                        .set({"shime"}, "Roll", 4)
                        .set({"kachi"}, "Roll", 2)
                        .build());
    return table;
}

} // namespace sorrelin
