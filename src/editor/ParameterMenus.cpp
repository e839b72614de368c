/*
 * Builds the right-click menu of a parameter's control and carries out what the user picks. show()
 * fills the menu from the current MIDI mapping and returns at once; the choice arrives later in a
 * callback, which passes it to MidiLearn or resets the parameter. The open window is tracked in
 * menuWindow, so that a later show(), closeMenu() or the destructor can take it down.
 */
#include "editor/ParameterMenus.h"

namespace sorrelin
{
namespace
{

// Ids start at 1 because JUCE reports 0 when a menu is dismissed without a choice.
enum MenuItem
{
    learnItem = 1,
    forgetItem,
    defaultItem,
};

void setToDefault(juce::RangedAudioParameter& parameter)
{
    // The gesture pair brackets the change, so the host sees one complete edit.
    parameter.beginChangeGesture();
    parameter.setValueNotifyingHost(parameter.getDefaultValue());
    parameter.endChangeGesture();
}

} // namespace

ParameterMenus::ParameterMenus(juce::AudioProcessorEditor& owner, MidiLearn& midiLearn)
    : editor(owner)
    , learn(midiLearn)
{
}

ParameterMenus::~ParameterMenus()
{
    // An open menu draws with the look member, so it must go before that member does.
    closeMenu();
}

void ParameterMenus::closeMenu()
{
    // The JUCE call dismisses every active popup menu, not just this one, hence the check that
    // ours is open.
    if (menuWindow != nullptr)
        juce::PopupMenu::dismissAllActiveMenus();
    menuWindow = nullptr;
}

juce::String ParameterMenus::tooltipNote(const juce::RangedAudioParameter& parameter) const
{
    // A negative controller means none is mapped; controller 74 gives " (MIDI CC 74)", with the
    // leading space ready for appending.
    const int controller = learn.controllerFor(parameter.getParameterIndex());
    return controller < 0 ? juce::String() : " (MIDI CC " + juce::String(controller) + ")";
}

void ParameterMenus::show(juce::Component& control, juce::RangedAudioParameter& parameter)
{
    closeMenu();
    const int index = parameter.getParameterIndex();
    const int controller = learn.controllerFor(index);
    const bool learning = learn.learningParameter() == index;

    juce::PopupMenu menu;
    menu.addItem(
        juce::PopupMenu::Item(learning ? "Learn MIDI CC (move a controller now)" : "Learn MIDI CC")
            .setID(learnItem)
            .setTicked(learning));
    menu.addItem(juce::PopupMenu::Item(controller < 0
                                           ? juce::String("Forget MIDI CC")
                                           : "Forget MIDI CC " + juce::String(controller))
                     .setID(forgetItem)
                     .setEnabled(controller >= 0));
    menu.addItem(juce::PopupMenu::Item("Set to default").setID(defaultItem));
    // The host's own entries run their own actions when chosen.
    if (auto* context = editor.getHostContext())
        if (const auto hostMenu = context->getContextMenuForParameter(&parameter))
        {
            menu.addSeparator();
            for (juce::PopupMenu::MenuItemIterator it(hostMenu->getEquivalentPopupMenu());
                 it.next();)
                menu.addItem(it.getItem());
        }
    menu.setLookAndFeel(&look);
    menu.showMenuAsync(juce::PopupMenu::Options().withTargetComponent(&control),
                       [target = juce::Component::SafePointer<juce::Component>(&control), this,
                        &parameter, index](int chosen)
                       {
                           // The control goes before the editor that owns these menus.
                           if (target == nullptr)
                               return;
                           menuWindow = nullptr;
                           // The learning state is read again because it may have changed while
                           // the menu was open. Choosing Learn for the parameter already being
                           // learnt passes -1 instead of its index; a result of 0 matches no
                           // branch.
                           if (chosen == learnItem)
                               learn.learn(learn.learningParameter() == index ? -1 : index);
                           else if (chosen == forgetItem)
                               learn.forget(index);
                           else if (chosen == defaultItem)
                               setToDefault(parameter);
                       });
    // showMenuAsync() hands back no window, so the menu is found as the current modal component
    // and recognised by its look.
    if (auto* window = juce::Component::getCurrentlyModalComponent();
        window != nullptr && &window->getLookAndFeel() == &look)
        menuWindow = window;
}

} // namespace sorrelin
