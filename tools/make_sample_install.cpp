// Lays out the sample install the game runs from: every data file the built
// modules read, written by the project's own makers (no original data).
//
//   make_sample_install <game folder>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "foundation/config/language.h"
#include "foundation/config/message_table.h"
#include "foundation/files/pod_writer.h"
#include "frontend/menu_catalogue.h"
#include "gfx2d/image_file.h"
#include "platform/platform.h"
#include "gfx2d/draw2d.h"
#include "sample_gauges.h"
#include "sample_showroom.h"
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

// The loading pictures "loading1" .. "loading15": 640 x 480 palettised raw
// pictures with their palettes, a dusk sky over dune ridges whose light
// turns a little further round the colour wheel in each. Index 0 is black
// (the bar's frame) and 252 the bar's amber.
bool writeLoadingPictures(const std::string& art) {
  constexpr int kWidth = 640, kHeight = 480, kPictures = 15;
  for (int n = 1; n <= kPictures; ++n) {
    std::string palette(768, '\0');
    const double turn = double(n - 1) / kPictures;
    auto set = [&](int i, double r, double g, double b) {
      palette[size_t(i) * 3] = char(std::lround(std::clamp(r, 0.0, 255.0)));
      palette[size_t(i) * 3 + 1] = char(std::lround(std::clamp(g, 0.0, 255.0)));
      palette[size_t(i) * 3 + 2] = char(std::lround(std::clamp(b, 0.0, 255.0)));
    };
    for (int i = 1; i < 128; ++i) {  // sky, dark blue at the top to the horizon's glow
      const double t = double(i) / 127.0;
      set(i, 20 + 200 * t * (0.6 + 0.4 * std::sin(6.283 * turn)), 30 + 120 * t, 90 + 60 * (1 - t));
    }
    for (int i = 128; i < 251; ++i) {  // sand, lit to shaded
      const double t = double(i - 128) / 122.0;
      set(i, 230 - 150 * t, 180 - 120 * t + 20 * std::cos(6.283 * turn), 110 - 80 * t);
    }
    set(252, 255, 170, 30);
    std::string pixels(size_t(kWidth) * kHeight, '\0');
    for (int x = 0; x < kWidth; ++x) {
      const double ridge = 300 + 40 * std::sin(x * 0.011 + n) + 25 * std::sin(x * 0.029 + 2.0 * n);
      for (int y = 0; y < kHeight; ++y) {
        int index;
        if (y < ridge) {
          index = 1 + int(126.0 * y / ridge);
        } else {
          const double slope = std::cos(x * 0.011 + n) * 0.5 + 0.5;
          index = 128 + int(std::clamp(slope * 60.0 + (y - ridge) * 0.3, 0.0, 122.0));
        }
        pixels[size_t(y) * kWidth + size_t(x)] = char(index);
      }
    }
    const std::string name = art + "/loading" + std::to_string(n);
    if (!writeFile(name + ".raw", pixels) || !writeFile(name + ".act", palette)) return false;
  }
  return true;
}


// ---- the multiplayer front end's pictures and help texts

// A palettised picture: one palette index and one opacity (255 opaque) per
// pixel from the painter.
template <typename Painter>
bool saveMultiplayerPicture(const std::string& path, int side, const uint8_t (&palette)[256][3], bool withOpacity,
                            Painter paint) {
  CImageFile image;
  image.setPath(path.c_str());
  if (!image.create(side, side, 8, withOpacity ? 1 : 0)) return false;
  for (int y = 0; y < side; ++y)
    for (int x = 0; x < side; ++x) {
      int alpha = 255;
      image.pixels[size_t(y) * image.pitch + size_t(x)] = uint8_t(paint(x, y, alpha));
      if (withOpacity) image.opacity[size_t(y) * image.opacityPitch + size_t(x)] = uint8_t(alpha);
    }
  std::memcpy(image.palette, palette, sizeof image.palette);
  char error[256] = "";
  if (!image.save(error, sizeof error)) {
    std::fprintf(stderr, "make_sample_install: %s: %s\n", path.c_str(), error);
    return false;
  }
  return true;
}

// The icon sheets "icona.RAW" .. "iconc.RAW" (a 5 x 5 grid of 48-texel cells
// at a 50-texel pitch, each cell one flat colour of its own), the plain
// icons' sheet "icond.RAW" (a flat colour per 17-texel block), the icon
// buttons' face, glow and ring, and the presence logo.
bool writeMultiplayerArt(const std::string& art) {
  uint8_t palette[256][3] = {};
  const double sheetHue[3] = {0.0, 0.33, 0.66};
  for (int sheet = 0; sheet < 3; ++sheet) {
    for (int cell = 0; cell < 25; ++cell) {
      const double t = sheetHue[sheet] + cell / 75.0;
      palette[1 + cell][0] = uint8_t(std::lround(127.5 + 127.5 * std::cos(6.2832 * t)));
      palette[1 + cell][1] = uint8_t(std::lround(127.5 + 127.5 * std::cos(6.2832 * (t - 0.333))));
      palette[1 + cell][2] = uint8_t(std::lround(127.5 + 127.5 * std::cos(6.2832 * (t - 0.667))));
    }
    const char* names[3] = {"icona.RAW", "iconb.RAW", "iconc.RAW"};
    const bool ok = saveMultiplayerPicture(art + "/" + names[sheet], 256, palette, false, [](int x, int y, int&) {
      const int c = x / 50, r = y / 50, cx = x % 50, cy = y % 50;
      return c < 5 && r < 5 && cx >= 1 && cx < 49 && cy >= 1 && cy < 49 ? 1 + r * 5 + c : 0;
    });
    if (!ok) return false;
  }
  for (int i = 0; i < 256; ++i) {
    palette[i][0] = uint8_t(40 + (i * 37) % 200);
    palette[i][1] = uint8_t(60 + (i * 61) % 180);
    palette[i][2] = uint8_t(50 + (i * 89) % 190);
  }
  if (!saveMultiplayerPicture(art + "/icond.RAW", 256, palette, false,
                              [](int x, int y, int&) { return 1 + (y / 17 * 16 + x / 17) % 255; }))
    return false;

  // The button face: slate blue with a lighter rim; the glow and the ring white with opacity.
  palette[0][0] = 40, palette[0][1] = 70, palette[0][2] = 120;
  palette[1][0] = 140, palette[1][1] = 170, palette[1][2] = 220;
  palette[2][0] = palette[2][1] = palette[2][2] = 255;
  palette[3][0] = 30, palette[3][1] = 150, palette[3][2] = 60;
  if (!saveMultiplayerPicture(art + "/button3.RAW", 128, palette, false, [](int x, int y, int&) {
        return x < 4 || y < 4 || x >= 96 || y >= 96 ? 1 : 0;
      }))
    return false;
  if (!saveMultiplayerPicture(art + "/lback.raw", 256, palette, true, [](int x, int y, int& alpha) {
        const double d = std::hypot(x - 127.5, y - 127.5) / 127.5;
        alpha = int(std::lround(std::clamp(1.0 - d, 0.0, 1.0) * 200.0));
        return 2;
      }))
    return false;
  if (!saveMultiplayerPicture(art + "/lfront.raw", 256, palette, true, [](int x, int y, int& alpha) {
        const double d = std::hypot(x - 127.5, y - 127.5);
        // A ring with a gap, so that its turning shows.
        const bool gap = x > 128 && std::abs(y - 128) < 24;
        alpha = d > 100 && d < 118 && !gap ? 255 : 0;
        return 2;
      }))
    return false;
  return saveMultiplayerPicture(art + "/gspy128.RAW", 128, palette, false,
                                [](int x, int y, int&) { return std::hypot(x - 64, y - 64) < 56 ? 3 : 2; });
}

// Short help and tutorial texts of the multiplayer screens.
bool writeMultiplayerHelp(const std::string& help) {
  const struct {
    const char* file;
    const char* text;
  } pages[] = {
      {"multiui_laninternetselect.txt", "Choose LAN to race on your local network, or Internet to meet players online."},
      {"multiui_laninternetselect_tutorial.txt", "Welcome to multiplayer. Pick LAN or Internet to begin."},
      {"multiui_gamespyprompt.txt", "Log in with your account, create one, or go on without one."},
      {"multiui_gamespyprompt_tutorial.txt", "An account keeps your buddies and profile between games."},
      {"multiui_creategamespyaccount.txt", "Enter a nick, an e-mail address and a password for the new account."},
      {"multiui_gamespyprofileinfo.txt", "Edit what other players see of your profile."},
      {"multiui_gamespylogin.txt", "Enter your e-mail address and password to log in."},
      {"multiui_gamespyselectnick.txt", "Choose which of your profiles to use."},
      {"multiui_nomasterserver.txt", "The list of servers could not be fetched. You can still join a game by address."},
      {"multiui_joinmanual.txt", "Type the host's address as xxx.xxx.xxx.xxx:port."},
      {"multiui_selectchatserver.txt", "Choose a chat server to meet other players."},
      {"multiui_selectchatserver_tutorial.txt", "Chat servers are where players meet and find games."},
      {"multiui_chatmotd.txt", "The chat server's message of the day."},
      {"multiui_selectchatroom.txt", "Choose a room to join, or create one of your own."},
      {"multiui_selectchatroom_tutorial.txt", "Each room has its own players and games."},
      {"multiui_createchatroom.txt", "Name your room and, if you like, give it a password."},
      {"multiui_joiningchatroom.txt", "Joining the room; please wait."},
      {"multiui_chatroom.txt", "Type to chat. Choose a player or a game from the list for more."},
      {"multiui_chatroom_tutorial.txt", "Host a game or join one from the list on the right."},
      {"multiui_gameroom.txt", "Set up your truck and press Ready. The race starts when everyone is ready."},
      {"multiui_gameroom_tutorial.txt", "The host chooses the track, the weather and the laps."},
      {"multiui_stats.txt", "The results of the last race."},
      {"multiui_gamespycommunity.txt", "Your buddies and their status."},
      {"multiui_joinGameDetails.txt", "Choose a game to join, or host one of your own."},
      {"multiui_fileTransfer.txt", "Tracks being sent and received."},
      {"multiui_fileTransfer_tutorial.txt", "Players can send each other the tracks they race on."},
      {"multiui_trackQuery.txt", "Search the Internet for tracks to download."},
      {"multiui_trackQueryResults.txt", "Choose a track to download."},
      {"multiui_disconnected.txt", "The connection was lost. Try again, or race on your local network."},
      {"multiui_connectError_dial.txt", "The dial-up connection could not be made."},
      {"multiui_connectError_negotiate.txt", "The connection could not agree its settings with the provider."},
      {"multiui_connectError_authenticate.txt", "The provider refused the user name or password."},
      {"multiui_connectError_generic.txt", "The Internet connection could not be made. Check your network."},
  };
  if (!ensureFolder(help)) return false;
  for (const auto& page : pages)
    if (!writeFile(help + "/" + page.file, std::string(page.text) + "\n")) return false;
  return true;
}

// The replay viewer's button sheet "VCRBUT.RAW": 128 x 128 in a 4 x 4 grid of
// 32-pixel pictures. Each button is grey with a white edge and its own
// pattern of white bars (picture n has n % 5 + 1 of them, the upper pictures
// lie); picture 12, the highlight, is a yellow frame that lets the button
// under it show through. The renderers take each row of a button a little
// below its middle (the software renderer a whole texel, the OpenGL driver
// half of one, filtered), and the OpenGL driver filters its columns too and
// halves the sheet for the 16-pixel buttons of small screens, so a button's
// edge shows some of the sheet's next two rows or columns. The highlight's
// neighbours are picture 8 (button 9) over it and picture 13 (button 8)
// right of it: its first two rows and last two columns are white like
// every button's edge, so that both keep white edges, and its yellow frame
// lies just inside them.
bool writeVcrButtons(const std::string& art) {
  constexpr int kSide = 128, kCell = 32;
  enum : char { kBlack = 0, kWhite = 1, kGrey = 2, kYellow = 3 };
  std::string pixels(kSide * kSide, kBlack), opacity(kSide * kSide, char(0));
  for (int picture = 0; picture < 16; ++picture) {
    const int x0 = (picture % 4) * kCell, y0 = (picture / 4) * kCell;
    for (int y = 0; y < kCell; ++y)
      for (int x = 0; x < kCell; ++x) {
        const size_t at = size_t((y0 + y) * kSide + x0 + x);
        const bool edge = x < 2 || y < 2 || x >= kCell - 2 || y >= kCell - 2;
        if (picture == 12) {
          const bool white = y < 2 || x >= kCell - 2;
          const bool frame = x < 2 || y < 4 || x >= kCell - 4 || y >= kCell - 2;
          pixels[at] = white ? kWhite : frame ? kYellow : kBlack;
          opacity[at] = white || frame ? char(255) : char(0);
          continue;
        }
        const int bars = picture % 5 + 1;
        const bool bar = y >= 8 && y < 24 && x >= 6 && (x - 6) % 4 < 2 && (x - 6) / 4 < bars;
        const bool flip = picture >= 5 && picture != 13 ? y >= 16 : false;  // later pictures: lower half bars only
        pixels[at] = edge || (bar && !flip) ? kWhite : kGrey;
        opacity[at] = char(255);
      }
  }
  std::string palette(768, char(0));
  const unsigned char colours[4][3] = {{0, 0, 0}, {255, 255, 255}, {90, 90, 90}, {255, 220, 0}};
  for (int i = 0; i < 4; ++i)
    for (int c = 0; c < 3; ++c) palette[size_t(i * 3 + c)] = char(colours[i][c]);
  return writeFile(art + "/VCRBUT.RAW", pixels) && writeFile(art + "/VCRBUT.ACT", palette) &&
         writeFile(art + "/VCRBUT.OPA", opacity);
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

  // The replay viewer's buttons.
  if (!writeVcrButtons(game + "/art")) return 1;

  // The loading indicator's pictures.
  if (!writeLoadingPictures(game + "/art")) return 1;

  // The in-race display's gauges and finder arrows: the tachometer
  // pictures, the drive indicator, the glyph sheet, the needle and the arrows.
  if (!ensureFolder(game + "/models") || !sample_gauges::writeGaugeArt(game)) {
    std::fprintf(stderr, "make_sample_install: cannot write the gauges\n");
    return 1;
  }

  // The truck showroom's garage model and floor textures.
  if (!sample_showroom::writeShowroomData(game)) {
    std::fprintf(stderr, "make_sample_install: cannot write the showroom's garage\n");
    return 1;
  }

  // The multiplayer front end's pictures and help.
  if (!writeMultiplayerArt(game + "/art") || !writeMultiplayerHelp(game + "/help")) {
    std::fprintf(stderr, "make_sample_install: cannot write the multiplayer front end's data\n");
    return 1;
  }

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
  // texts of the language choice, the dialogs every player meets and the
  // single-player menus.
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
  // The texts of the single-player menus, each once.
  std::vector<std::string> menuTexts;
  listFrontEndTexts(menuTexts);
  for (const std::string& text : menuTexts) {
    bool listed = false;
    for (const SMessagePair& m : messages) listed = listed || m.english == text;
    if (!listed) messages.push_back({text, text});
  }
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
