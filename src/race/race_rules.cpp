// The rules of the scored race types (king of the hill, bomb tag). This is
// their least form: circuit, rally and mission races have no per-frame
// rules, and the scored types' rules come with their issue. Beside them the
// treasure pick-up of every frame.
#include "race/race.h"

#include "foundation/config/message_table.h"
#include "foundation/system/random_number.h"
#include "foundation/system/text_format.h"
#include "race/game_message.h"
#include "sound/sfx.h"
#include "world/situation.h"

void CRace::updateRaceRules() {}

void checkTreasurePickUp(CSituation& situation) {
  constexpr float kTreasureReach = 10.0f;
  CTreasure* treasure = situation.treasure;
  if (!treasure || !gPlayerVehicle) return;
  if (distanceSquared(gPlayerVehicle->wPos, treasure->wPos) >= kTreasureReach * kTreasureReach) return;
  treasure->wPos = CVector();
  situation.treasure = nullptr;
  const int amount = 100 + randomNumber() % 2401;
  gRace.setMyMoney(0, gRace.getMyMoney(0) + amount);
  char text[96];
  formatText(text, sizeof text, translateMessage("You found a treasure worth $%d!"), amount);
  gGameMessages.addMessage(1, text, nullptr);
  gRace.setMyTreasureFound(0, situation.fileName);
  pushSfxOptions();
  setNextSfxVol(2.0f);
  setNextSfxFlag(1);
  startSfx("cash1.wav");
  popSfxOptions();
}
