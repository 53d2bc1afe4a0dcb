/*
 * Holds the process-wide program identity in an atomic; it is Workbench until set.
 */
#include "common/hostprogram.h"

#include <atomic>

namespace tavo::common {

namespace {
std::atomic<Program> g_host{Program::Workbench};
}

void setHostProgram(Program p)
{
    g_host = p;
}

Program hostProgram()
{
    return g_host;
}

} // namespace tavo::common
