// The rules of the scored race types (king of the hill, bomb tag). This is
// their least form: circuit, rally and mission races have no per-frame
// rules, and the scored types' rules come with their issue.
#include "race/race.h"

void CRace::updateRaceRules() {}
