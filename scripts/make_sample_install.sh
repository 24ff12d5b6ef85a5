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
# The single-player menus: their pictures and small font, and their models.
"$build/bin/make_sample_menus" "$game"
mkdir -p "$game/models"
here="$(cd "$(dirname "$0")/.." && pwd)"
for model in logo flag4; do
  "$build/bin/make_model" "$here/tools/menu_models/$model.mesh" "$game/models/$model.smf"
done
# The boat's engine is an MP3 (encoded by lame), so that every sample race
# decodes one; its side file gives the decoder's frame count.
"$build/bin/make_sample_sounds" --boat "$build/boat-engine.wav" "$game"
lame --quiet -b 64 "$build/boat-engine.wav" "$game/sound/boat.mp3"
rm -f "$build/boat-engine.wav"
echo "length = $("$build/bin/mp3_to_wav" --count "$game/sound/boat.mp3")" > "$game/sound/boat.sfx"
"$build/bin/make_ai_course" "$game"
