/*
 * Holds one copy of the registered service table and returns it by reference.
 */
#include "net/net_services.h"

namespace {
SNetGameServices gServices;
}

void setNetGameServices(const SNetGameServices& services) { gServices = services; }
const SNetGameServices& netServices() { return gServices; }
