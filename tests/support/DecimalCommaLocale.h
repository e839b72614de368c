#pragma once

#include <juce_core/juce_core.h>

namespace sorrelin::test
{

/** Makes a decimal-comma locale (German, as a Linux host under a German desktop runs) the
    process's LC_NUMERIC while it lives, and the "C" locale again after. The locale is compiled
    once per run with localedef from Debian's locale sources into the test's temporary folder, so
    no locale needs to be installed on the machine. */
class DecimalCommaLocale
{
public:
    DecimalCommaLocale();
    ~DecimalCommaLocale();

    /** Empty when the locale is in force, else why it is not. */
    const juce::String& failure() const { return why; }

private:
    juce::String why;

    JUCE_DECLARE_NON_COPYABLE(DecimalCommaLocale)
};

} // namespace sorrelin::test
