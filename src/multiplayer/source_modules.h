// The modules the multiplayer front end's fatal reports name: the
// multiplayer UI object with its screens and widgets, and the multiplayer
// entry with the network wait pages.
#pragma once

constexpr const char* kMultiUIErrorFile = "core/multiui";
constexpr const char* kMenuNetErrorFile = "core/menunet";
