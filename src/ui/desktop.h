// The UI desktop: the root component of every screen.
#pragma once

// Builds the desktop and registers its window-message hook / tears it down.
void initDesktop();
void killDesktop();
