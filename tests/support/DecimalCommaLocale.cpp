#include "support/DecimalCommaLocale.h"

#include "support/TestEnvironment.h"

#include <clocale>
#include <cstdlib>
#include <cstring>

namespace sorrelin::test
{
namespace
{

constexpr const char* localeName = "de_DE.UTF-8";

/** Compiles the locale into a folder of the test home and points LOCPATH at it; returns why it
    could not, or nothing. Done once per run. */
juce::String compileLocale()
{
    const auto folder = testHome().getChildFile("locales");
    if (!folder.createDirectory())
        return "cannot create " + folder.getFullPathName();
    juce::ChildProcess localedef;
    const juce::StringArray command{"localedef",
                                    "-c",
                                    "-i",
                                    "de_DE",
                                    "-f",
                                    "UTF-8",
                                    folder.getChildFile(localeName).getFullPathName()};
    if (!localedef.start(command))
        return "localedef did not start";
    const auto output = localedef.readAllProcessOutput();
    // localedef exits with 1 when it only warned; the compiled locale is what counts.
    if (!folder.getChildFile(localeName).getChildFile("LC_NUMERIC").existsAsFile())
        return "localedef made no " + juce::String(localeName) +
               " (install Debian's locales): " + output;
    ::setenv("LOCPATH", folder.getFullPathName().toRawUTF8(), 1);
    return {};
}

} // namespace

DecimalCommaLocale::DecimalCommaLocale()
{
    static const juce::String compiled = compileLocale();
    why = compiled;
    if (why.isNotEmpty())
        return;
    if (std::setlocale(LC_NUMERIC, localeName) == nullptr)
        why = juce::String("setlocale refused ") + localeName;
    else if (std::strcmp(std::localeconv()->decimal_point, ",") != 0)
        why = juce::String(localeName) + " does not write a decimal comma";
}

DecimalCommaLocale::~DecimalCommaLocale()
{
    std::setlocale(LC_NUMERIC, "C");
}

} // namespace sorrelin::test
