// The UI bench with a full-screen container under the base UI that records
// every message its children send, for the widget tests.
#pragma once

#include <vector>

#include "ui/component.h"
#include "ui_fixture.h"

class ListeningScreen : public CContainer {
 public:
  void onChildMessage(const SComponentMessage& m) override { heard.push_back(m); }
  std::vector<SComponentMessage> heard;
};

class WidgetBench : public UiBench {
 protected:
  void SetUp() override {
    UiBench::SetUp();
    screen.setBounds(0, 0, 640, 480);
    ui->add(&screen);
  }
  void TearDown() override {
    ui->remove(&screen);
    UiBench::TearDown();
  }
  // Keys pressed with Shift (or Ctrl) held; the modifier goes down and up in
  // frames of its own, as the key table follows the pump.
  void withModifier(int modifier, const std::vector<int>& keys) {
    keyDown(modifier);
    runFrame();
    for (int k : keys) keyPress(k);
    runFrame();
    keyUp(modifier);
    runFrame();
    runFrame();
  }
  ListeningScreen screen;
};
