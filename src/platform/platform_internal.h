// Shared between the parts of the platform layer; nothing outside src/platform
// includes this.
#pragma once

namespace plat {

// True once after SIGTERM or SIGINT arrived (the window part turns it into a close request).
bool takeCloseRequest();
// True once after another copy of the program asked this one to come to the front.
bool takeRaiseRequest();

}  // namespace plat
