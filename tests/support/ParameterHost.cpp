/*
 * Builds the parameter tree on the host itself, without an undo manager.
 */
#include "support/ParameterHost.h"

#include "kit/ParameterLayout.h"

namespace sorrelin::test
{

ParameterHost::ParameterHost()
    : tree(*this, nullptr, "VellmarkSorrelin", createParameterLayout())
{
}

} // namespace sorrelin::test
