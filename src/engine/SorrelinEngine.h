#pragma once

#include "kit/KitEngine.h"

#include <memory>

namespace sorrelin
{

/** Creates the kit's synthesis engine with its random generator seeded. */
std::unique_ptr<KitEngine> createSorrelinEngine(std::int64_t seed);

} // namespace sorrelin
