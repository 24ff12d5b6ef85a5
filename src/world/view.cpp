/*
 * Holds the main and second views, both given their start values during static initialisation, and
 * makes the main one current.
 */
#include "world/view.h"

namespace {

SViewState startView() {
  SViewState view;
  initViewState(view);
  return view;
}

}  // namespace

void initViewState(SViewState& view) {
  view = SViewState{};
  view.distance = 131072;
  view.lastMode = -1;
  view.lastVehicleIndex = -1;
  view.lastOutsideMode = -1;
}

SViewState gMainView = startView();
SViewState gSecondView = startView();
SViewState* gCurrentView = &gMainView;
CVehicle* gViewVehicle = nullptr;
