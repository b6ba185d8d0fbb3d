/*
 * Holds the installed services pointer, not owned; instance() hands it out, or a static default
 * when none is installed.
 */
#include "core/nyAppServices.h"

#include <cstdlib>

namespace {
nyAppServices* s_installed = nullptr;
}

nyAppServices::~nyAppServices() = default;

void nyAppServices::exitProcess(int code)
{
    std::exit(code);
}

nyAppServices& nyAppServices::instance()
{
    static nyAppServices s_default;
    // Installing null falls back to the default again.
    return s_installed ? *s_installed : s_default;
}

void nyAppServices::install(nyAppServices* services)
{
    s_installed = services;
}
