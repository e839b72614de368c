#pragma once

#include "kit/ControlTypes.h"

#include <string_view>

namespace sorrelin
{

/** An interned identifier: equal texts share one pointer, valid until the module unloads. */
using ParamId = const char*;

/** Returns the pooled copy of the text, adding it when absent. Lock-free, safe from any thread;
    only the first interning of a new text allocates. */
ParamId internId(std::string_view text);

/** The sound's id followed directly by the control name, e.g. "odaikoTune". */
ParamId makeParameterId(int soundIndex, ControlId control);

/** The sound's id followed directly by a suffix such as "Mute" or "LivPitch". */
ParamId makeSoundParameterId(int soundIndex, std::string_view suffix);

} // namespace sorrelin
