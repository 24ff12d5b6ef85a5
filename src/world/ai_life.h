// The wildlife manager (flocking birds). This is its least form: the start
// and shutdown entries and the on/off switch of the settings key "ailife".
#pragma once

class CAILife {
 public:
  void init();                 // start-up entry
  void kill();                 // shutdown entry
  void setEnabled(int flag);   // stores the wildlife switch
  int isEnabled() const { return enabled; }

 private:
  int enabled = 1;
  bool initialised = false;
};

extern CAILife gAILife;  // the wildlife manager
