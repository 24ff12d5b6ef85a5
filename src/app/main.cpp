// The process entry: hands over to the game's entry point.
#include "foundation/system/entry_point.h"

int main(int argc, char** argv) { return gameEntryPoint(argc, argv); }
