/*
 * Holds one copied table of game callbacks, replaced whole on registration.
 */
#include "ui/ui_services.h"

namespace {
SUiServices gServices;
}  // namespace

void setUiServices(const SUiServices& services) { gServices = services; }
const SUiServices& uiServices() { return gServices; }
