#!/usr/bin/env bash
# Lays out the sample install in <build>/game with the project's own makers.
# No original game data is used: every file here is written by tools/.
set -euo pipefail
build="${1:-build}"
game="$build/game"
mkdir -p "$game"
"$build/bin/make_sample_install" "$game"
"$build/bin/make_sample_level" "$game"
"$build/bin/make_sample_truck" "$game"
"$build/bin/make_sample_race" "$game"
"$build/bin/make_ai_course" "$game"
