#include "support/TestEnvironment.h"

#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include <cstdlib>

namespace sorrelin::test
{
namespace
{

juce::File& homeFolder()
{
    static juce::File folder;
    return folder;
}

// Every file the code writes must land here, never in the real user's folders.
void isolateUserFolders()
{
    char pattern[] = "/tmp/sorrelin-test-XXXXXX";
    const char* made = ::mkdtemp(pattern);
    if (made == nullptr)
        std::abort();
    homeFolder() = juce::File(made);
    const auto home = homeFolder().getFullPathName();
    ::setenv("HOME", home.toRawUTF8(), 1);
    ::setenv("XDG_CONFIG_HOME", (home + "/.config").toRawUTF8(), 1);
    ::setenv("XDG_DATA_HOME", (home + "/.local/share").toRawUTF8(), 1);
    ::setenv("XDG_CACHE_HOME", (home + "/.cache").toRawUTF8(), 1);
    ::setenv("XDG_DOCUMENTS_DIR", (home + "/Documents").toRawUTF8(), 1);
}

// JUCE installs its X error handlers only in a GUI application; without them the first window
// a test opens on a bare X server (no window manager to intern WM_PROTOCOLS) ends the process
// with BadAtom. Claiming to be one is enough: nothing ever creates the instance.
void behaveAsGuiApplication()
{
    juce::JUCEApplicationBase::createInstance = []() -> juce::JUCEApplicationBase*
    { return nullptr; };
}

} // namespace

juce::File testHome()
{
    return homeFolder();
}

juce::File productFolder()
{
    return juce::File::getSpecialLocation(juce::File::userApplicationDataDirectory)
        .getChildFile("Pelloran")
        .getChildFile("Vellmark Sorrelin");
}

} // namespace sorrelin::test

int main(int argc, char** argv)
{
    sorrelin::test::isolateUserFolders();
    sorrelin::test::behaveAsGuiApplication();
    ::testing::InitGoogleTest(&argc, argv);
    int result = 0;
    {
        const juce::ScopedJuceInitialiser_GUI juce;
        result = RUN_ALL_TESTS();
    }
    if (std::getenv("SORRELIN_KEEP_TEST_HOME") == nullptr)
        sorrelin::test::testHome().deleteRecursively();
    return result;
}
