// The time-attack screens' shared operations: the list of stored hot laps
// and the number of plugged controllers.
#pragma once

class CSinglePlayerUI;

// One row per stored hot lap ("hotlap\*.hot") of a known track: track, time,
// driver and file, truck; the file name as the row's data. A file that
// cannot be opened or holds no whole header is left out.
void fillHotLapList(CSinglePlayerUI& ui);
// The controller slots holding a device other than the keyboard.
int countPluggedControllers();
