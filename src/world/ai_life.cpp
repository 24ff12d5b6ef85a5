/*
 * Holds the wildlife switch and a started flag, unlinked here.
 */
#include "world/ai_life.h"

CAILife gAILife;

void CAILife::init() { initialised = true; }

void CAILife::kill() { initialised = false; }

void CAILife::setEnabled(int flag) { enabled = flag; }
