// Preset names that juce::File would read as paths ("~" is the home folder to it) still name
// the files every export writes, in the folder it writes to.
#include "export/ExportActions.h"
#include "export/ExportFiles.h"
#include "export/ExportTestHelpers.h"

#include <gtest/gtest.h>

namespace sorrelin::test
{
namespace
{

constexpr int odaiko = 0;

/** The file of that name in the folder, joined by hand. */
juce::File named(const juce::File& folder, const juce::String& name)
{
    return juce::File(folder.getFullPathName() + "/" + name);
}

/** The file name the chooser proposes: the text of its browser's name box. */
juce::String proposedName(juce::Component& component)
{
    if (auto* box = dynamic_cast<juce::TextEditor*>(&component))
        return box->getText();
    for (auto* child : component.getChildren())
        if (const auto text = proposedName(*child); text.isNotEmpty())
            return text;
    return {};
}

juce::Component* openChooserBox()
{
    auto& desktop = juce::Desktop::getInstance();
    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (auto* box = dynamic_cast<juce::FileChooserDialogBox*>(desktop.getComponent(i)))
            return box;
    return nullptr;
}

TEST(ExportNames, PresetNamesThatLookLikePathsNameTheFilesInTheChosenFolder)
{
    const struct Case
    {
        const char* preset;
        const char* odaikoFile;
    } cases[] = {
        {"~Deep", "~Deep - O-daiko.wav"},      {"~", "~ - O-daiko.wav"},
        {"Film/~Deep", "~Deep - O-daiko.wav"}, {"~/Deep", "Deep - O-daiko.wav"},
        {"Plain", "Plain - O-daiko.wav"},
    };
    KitProcessor processor;
    ExportActions actions(processor, {});
    for (const auto& c : cases)
    {
        processor.presetLibrary.setCurrentName(c.preset);
        const auto kitFolder = scratchFolder("kit");
        EXPECT_TRUE(actions.exportKitTo(kitFolder)) << c.preset;
        EXPECT_EQ(kitFolder.getNumberOfChildFiles(juce::File::findFiles), 8) << c.preset;
        EXPECT_TRUE(named(kitFolder, c.odaikoFile).existsAsFile()) << c.preset;

        const auto dragged = actions.writeDragFile(odaiko);
        EXPECT_EQ(dragged, named(exportsFolder(), c.odaikoFile)) << c.preset;
        EXPECT_TRUE(dragged.existsAsFile()) << c.preset;

        // The save chooser starts in the Exports folder with the file name in its name box.
        if (juce::FileChooser::isPlatformDialogAvailable())
            continue;
        actions.exportSelectedSound(odaiko);
        juce::MessageManager::getInstance()->runDispatchLoopUntil(50);
        auto* box = openChooserBox();
        ASSERT_NE(box, nullptr) << c.preset;
        EXPECT_EQ(proposedName(*box), c.odaikoFile) << c.preset;
        actions.closeChooser();
    }
}

} // namespace
} // namespace sorrelin::test
