// The single-player menus' data of a sample install, written by their makers
// as scripts/make_sample_install.sh does: the pictures and the small font
// (make_sample_menus) and the two models (make_model, from the
// descriptions in DC_MENU_MODELS). The test target defines DC_MENU_MODELS.
#pragma once

#include <filesystem>
#include <string>

#include "support/run_tool.h"

// Writes the menus' data into the install folder `game`; an empty text when
// every maker succeeded, else what failed.
inline std::string writeSampleMenus(const std::string& game) {
  SRun run = runTool("make_sample_menus", quoted(game));
  if (run.exitCode != 0) return "make_sample_menus: " + run.output;
  std::error_code error;
  std::filesystem::create_directories(game + "/models", error);
  if (error) return "cannot make " + game + "/models";
  for (const char* model : {"logo", "flag4"}) {
    run = runTool("make_model", quoted(std::string(DC_MENU_MODELS) + "/" + model + ".mesh") + " " +
                                    quoted(game + "/models/" + model + ".smf"));
    if (run.exitCode != 0) return std::string("make_model ") + model + ": " + run.output;
  }
  return "";
}
