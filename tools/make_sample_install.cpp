// Lays out the sample install the game runs from: every data file the built
// modules read, written by the project's own makers (no original data).
//
//   make_sample_install <game folder>
#include <cstdio>
#include <string>
#include <vector>

#include "foundation/config/language.h"
#include "foundation/config/message_table.h"
#include "foundation/files/pod_writer.h"
#include "platform/platform.h"
#include "gfx2d/draw2d.h"
#include "tool_options.h"
#include "ui/font_writer.h"

namespace {

bool writeFile(const std::string& path, const std::string& bytes) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) {
    std::fprintf(stderr, "make_sample_install: cannot write %s\n", path.c_str());
    return false;
  }
  bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  ok = std::fclose(f) == 0 && ok;
  return ok;
}

bool ensureFolder(const std::string& path) {
  plat::FileStat st;
  if (plat::statFile(path.c_str(), st)) return st.isFolder;
  return plat::makeFolder(path.c_str());
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<const char*> arguments;
  const int refused = readToolArguments(argc, argv, "make_sample_install",
                                        "usage: make_sample_install <game folder>\n"
                                        "Writes the data files the game reads into the folder (created when missing).\n",
                                        {}, arguments, 1, 1);
  if (refused >= 0) return refused;
  const std::string game = arguments[0];
  if (!ensureFolder(game) || !ensureFolder(game + "/system")) {
    std::fprintf(stderr, "make_sample_install: cannot create %s/system\n", game.c_str());
    return 1;
  }

  // The settings file must exist for the game to start; a new one asks for
  // a 640 x 480 window, an existing one is the player's and is kept.
  plat::FileStat st;
  const std::string settings = game + "/system/stone.ini";
  if (!plat::statFile(settings.c_str(), st) && !writeFile(settings, "[Graphics]\ngamePIXX=640\ngamePIXY=480\n"))
    return 1;

  // The VGA palette the 2D layer starts with.
  if (!writeDefaultPalette((game + "/art").c_str(), "vga.act")) {
    std::fprintf(stderr, "make_sample_install: cannot write %s/art/vga.act\n", game.c_str());
    return 1;
  }

  // The on-screen fonts, made from the system's sans-serif face.
  std::string fontError;
  if (!writeScreenFonts(game + "/art", "DejaVu Sans", fontError)) {
    std::fprintf(stderr, "make_sample_install: fonts: %s\n", fontError.c_str());
    return 1;
  }

  // The plain white texture of overlays: a 64 x 64 palettised raw picture
  // with its palette.
  if (!writeFile(game + "/art/BBWHITE.RAW", std::string(64 * 64, char(255))) ||
      !writeFile(game + "/art/BBWHITE.ACT", std::string(768, char(255))))
    return 1;

  // The archive list and the game's archive.
  if (!writeFile(game + "/pod.ini", "1\ndunecrest.pod\n")) return 1;
  SPodWriteOptions options;
  options.comment = "Dunecrest 2 sample data";
  std::vector<SPodSourceFile> files;
  const std::string readme = "Dunecrest 2 sample install: data written by tools/make_sample_install.\n";
  files.push_back({"DATA\\README.TXT", std::vector<uint8_t>(readme.begin(), readme.end()), 0});
  std::string error;
  if (!writePodFile((game + "/dunecrest.pod").c_str(), options, files, error)) {
    std::fprintf(stderr, "make_sample_install: dunecrest.pod: %s\n", error.c_str());
    return 1;
  }

  // The English language archive: its message table, made by the message
  // table writer. English texts translate to themselves; the table lists the
  // texts of the language choice and the dialogs every player meets.
  std::vector<SMessagePair> messages;
  for (int i = 0; i < kLanguageCount; ++i) {
    const std::string name = languageName(i);
    messages.push_back({name, name});
  }
  for (const char* text : {"OK", "Cancel", "Select language", "No files found", "Directory: ", "Filename: ",
                           "Out of memory", "Too many PODs already mounted",
                           "The program will be terminated and you will need to \nre-start the program to apply "
                           "the new language."})
    messages.push_back({text, text});
  std::string table;
  if (!formatMessageFile(messages, table, error)) {
    std::fprintf(stderr, "make_sample_install: msglist.txt: %s\n", error.c_str());
    return 1;
  }
  char languageArchive[32];
  languageArchiveName(languageCode(kEnglishLanguage), languageArchive, sizeof languageArchive);
  SPodWriteOptions languageOptions;
  languageOptions.comment = "Dunecrest 2 English texts";
  const std::vector<SPodSourceFile> languageFiles = {
      {"MSGLIST.TXT", std::vector<uint8_t>(table.begin(), table.end()), 0}};
  if (!writePodFile((game + "/" + languageArchive).c_str(), languageOptions, languageFiles, error)) {
    std::fprintf(stderr, "make_sample_install: %s: %s\n", languageArchive, error.c_str());
    return 1;
  }

  std::printf("sample install ready in %s\n", game.c_str());
  return 0;
}
