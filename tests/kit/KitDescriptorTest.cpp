/*
 * Pins down the interning of parameter ids and the pads, notes and pages that getKitDescriptor
 * returns. Interning gives equal texts one pointer, also when several threads ask at once, and the
 * pad checks rely on that by comparing ids as pointers. Colours and pad ids are checked against
 * the sound catalogue, while names and notes are spelled out here.
 */
#include "kit/KitDescriptor.h"
#include "kit/ParameterIds.h"
#include "kit/SoundCatalogue.h"

#include <gtest/gtest.h>

#include <thread>

namespace sorrelin
{
namespace
{

TEST(ParameterIds, EqualTextsShareOnePointer)
{
    EXPECT_STREQ(makeParameterId(6, ControlId::Body), "impactBody");
    // EXPECT_EQ compares the addresses and EXPECT_STREQ the characters, so the two together show
    // that the text is right and the pointer is shared.
    EXPECT_EQ(makeParameterId(6, ControlId::Body), internId("impactBody"));
    EXPECT_EQ(makeSoundParameterId(0, "LivPitch"), internId(std::string("odaiko") + "LivPitch"));

    const auto unknown = internId("odaikoDecay");
    ASSERT_NE(unknown, nullptr);
    EXPECT_STREQ(unknown, "odaikoDecay");
    EXPECT_EQ(internId("odaikoDecay"), unknown);
    EXPECT_NE(internId("odaikoDecay2"), unknown);
}

TEST(ParameterIds, ConcurrentInterningYieldsOnePointerPerText)
{
    constexpr int threads = 8;
    constexpr int texts = 200;
    // Sized up front so that each thread writes only to its own row and the vectors need no lock.
    std::vector<std::vector<ParamId>> seen(threads, std::vector<ParamId>(texts));
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t)
        workers.emplace_back(
            [t, &seen]
            {
                for (int i = 0; i < texts; ++i)
                {
                    // 7 and 200 share no factor, so each thread visits every text once. Starts lie
                    // 13 apart: thread 0 takes 0, 7, 14 and thread 1 takes 13, 20, 27, so a text
                    // may be new to one thread while another looks it up.
                    const int k = (i * 7 + t * 13) % texts;
                    seen[static_cast<std::size_t>(t)][static_cast<std::size_t>(k)] =
                        internId("concurrent" + std::to_string(k));
                }
            });
    // The results may be read only after all the workers have finished.
    for (auto& w : workers)
        w.join();

    for (int k = 0; k < texts; ++k)
    {
        const auto first = seen[0][static_cast<std::size_t>(k)];
        EXPECT_STREQ(first, ("concurrent" + std::to_string(k)).c_str());
        for (int t = 1; t < threads; ++t)
            EXPECT_EQ(seen[static_cast<std::size_t>(t)][static_cast<std::size_t>(k)], first);
    }
}

TEST(KitDescriptor, DescribesEightPadsInCatalogueOrder)
{
    const auto& d = getKitDescriptor();
    EXPECT_EQ(d.productName, "Vellmark Sorrelin");
    EXPECT_EQ(d.presetExtension, ".vlsor");
    EXPECT_EQ(d.soundNoun, "drum");
    EXPECT_EQ(d.factoryVersion, 3);
    EXPECT_EQ(d.padColumns, 4);
    EXPECT_DOUBLE_EQ(d.tailSeconds, 8.0);
    EXPECT_EQ(d.factoryPresets.size(), 8u);

    const std::vector<juce::String> names{"O-daiko", "Nagado",   "Okedo",  "Shime",
                                          "Kachi",   "Ensemble", "Impact", "Swell"};
    const std::vector<int> notes{36, 38, 40, 41, 43, 45, 47, 48};
    // Fatal, since the loop indexes names and notes by pad without a bounds check.
    ASSERT_EQ(d.pads.size(), 8u);
    for (std::size_t i = 0; i < d.pads.size(); ++i)
    {
        const auto& pad = d.pads[i];
        EXPECT_EQ(pad.name, names[i]);
        EXPECT_EQ(pad.defaultNote, notes[i]);
        EXPECT_EQ(pad.index, static_cast<int>(i));
        EXPECT_EQ(pad.colour, getSoundCatalogue()[i].colour);
        EXPECT_EQ(pad.muteParamId, internId((getSoundCatalogue()[i].id + "Mute").toStdString()));
        EXPECT_EQ(pad.ownOutParamId,
                  internId((getSoundCatalogue()[i].id + "OwnOut").toStdString()));
    }
}

TEST(KitDescriptor, FactoryNoteMapHoldsFortyFiveEntries)
{
    const auto& notes = getKitDescriptor().defaultNotes;
    // The entries checked below fit three runs: 8 pads, 12 notes from 24 to 35, and 25 notes from
    // 60 to 84, which makes 45. Within a run semitones count from its first note, so 35 is 11 up
    // and 84 is 24 up.
    ASSERT_EQ(notes.size(), 45u);
    EXPECT_EQ(notes[0].note, 36);
    EXPECT_EQ(notes[7].note, 48);
    EXPECT_EQ(notes[7].pad, 7);
    EXPECT_EQ(notes[8].note, 24);
    EXPECT_EQ(notes[19].note, 35);
    EXPECT_EQ(notes[19].semitones, 11);
    EXPECT_EQ(notes[20].note, 60);
    EXPECT_EQ(notes[20].pad, 1);
    EXPECT_EQ(notes[44].note, 84);
    EXPECT_EQ(notes[44].semitones, 24);
}

TEST(KitDescriptor, PagesBindEveryControlToItsParameter)
{
    const auto& d = getKitDescriptor();
    ASSERT_EQ(d.pages.size(), 8u);

    // Pages follow pad order, so 6 is Impact. Row 0 holds the sound's own controls and row 1 the
    // sections shared by the sounds.
    const auto& impact = d.pages[6].page;
    ASSERT_EQ(impact.rows.size(), 2u);
    EXPECT_EQ(impact.rows[0][0].title, "IMPACT");
    const auto& decay = impact.rows[0][0].controls[5];
    EXPECT_EQ(decay.label, "Decay");
    // The label and the id differ here: the control shown as Decay is bound to the Body parameter.
    EXPECT_STREQ(decay.paramId, "impactBody");
    EXPECT_EQ(d.pages[0].page.rows[0][0].title, "O-DAIKO");

    const auto& swellOwn = d.pages[7].page.rows[0][0].controls;
    EXPECT_EQ(swellOwn[0].kind, ControlKind::Choice);                            // Length
    EXPECT_EQ(swellOwn[5].kind, ControlKind::Toggle);                            // Reverse
    EXPECT_EQ(d.pages[0].page.rows[0][0].controls[6].kind, ControlKind::Choice); // Roll

    const auto& shared = d.pages[2].page.rows[1];
    ASSERT_EQ(shared.size(), 3u);
    EXPECT_EQ(shared[0].title, "CHARACTER");
    EXPECT_STREQ(shared[0].controls[2].paramId, "okedoCrushFade");
    EXPECT_EQ(shared[1].title, "OUTPUT");
    EXPECT_EQ(shared[2].title, "LIVING");
    const auto& living = shared[2].controls[0];
    EXPECT_EQ(living.kind, ControlKind::SliderWithTargets);
    // Fatal, because the targets are indexed next. They run pitch, tone, envelope, timing, the
    // order of the parameters themselves.
    ASSERT_EQ(living.targets.size(), 4u);
    EXPECT_STREQ(living.targets[3].paramId, "okedoLivTiming");
    EXPECT_EQ(living.targets[2].label, "Envelope (length)");
}

} // namespace
} // namespace sorrelin
