// Pictures of the web track search through the game's software renderer and
// through the OpenGL driver, at 640 x 480: the form (25) with its two bands
// across the whole display, its bevelled buttons and its two flat choice
// buttons; and the result list (26) with three matches, the king of the
// hill and bomb tag icons left of the file name column, the columns'
// titles, and the selected match's details. The two renderers agree.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "foundation/system/text_format.h"
#include "multiplayer/multiplayer_picture_support.h"
#include "support/picture.h"

namespace searchpictures {

const SColour kWhite = {255, 255, 255};
// The band colour 0xB23C5587 over black.
const SColour kBand = colourOver({0, 0, 0}, {0x3C, 0x55, 0x87}, 0xB2);
// A bevelled button's face, 0xFF646464.
const SColour kButtonFace = {100, 100, 100};
// The fixture's "icond.RAW" (0xC8C814) tinted 0xC8FFFFFF over black.
const SColour kIcon = colourOver({0, 0, 0}, {200, 200, 20}, 0xC8);

struct SSearchPictures {
  SPicture form, results;
  int upperBand = 0, lowerBand = 0, fh = 0;
  int typeX = 0, typeY = 0, typeW = 0, typeH = 0;
  int sortX = 0, sortY = 0;
  int submitX = 0, submitY = 0, submitW = 0, submitH = 0;
  int listX = 0, listY = 0, nameX = 0, filenameX = 0, sizeRight = 0, downloadsRight = 0, detailsTop = 0;
  int iconW[2] = {};
};

void fillMatch(STrackSearchResult& m, const char* name, const char* file, int32_t size, int32_t downloads,
               int32_t raceType) {
  m = STrackSearchResult{};
  copyText(m.name, sizeof m.name, name);
  copyText(m.fileName, sizeof m.fileName, file);
  copyText(m.author, sizeof m.author, "Ann Author");
  copyText(m.description, sizeof m.description, "Sand, a lake and two hills");
  formatText(m.url, sizeof m.url, "http://tracks.example/%s", file);
  m.size = size;
  m.downloads = downloads;
  m.year = 2004;
  m.month = 3;
  m.day = 2;
  m.raceType = raceType;
  m.content = 1;
}

class SearchPictures : public MultiplayerPictureScreen {
 protected:
  SSearchPictures pictures(const char* driver) {
    SSearchPictures p;
    startScreen(driver);
    if (HasFatalFailure()) return p;
    CMultiplayerUI& u = buildUI(24);
    u.gotoScreen(25);
    u.helpWindow.hide();
    u.trackQuery.setSortOrder(5);
    gWavePhase[0] = gWavePhase[1] = gWavePhase[2] = 0.0f;
    p.form = drawn();
    const CTrackQueryScreen& f = u.trackQuery;
    p.fh = u.getFontHeight();
    p.upperBand = f.upperSeparatorY;
    p.lowerBand = f.lowerSeparatorY;
    f.trackTypeButton.localToScreen(p.typeX, p.typeY);
    p.typeW = f.trackTypeButton.width;
    p.typeH = f.trackTypeButton.height;
    f.sortButton.localToScreen(p.sortX, p.sortY);
    f.submitButton.localToScreen(p.submitX, p.submitY);
    p.submitW = f.submitButton.width;
    p.submitH = f.submitButton.height;

    // A page as the network game delivers it: king of the hill, bomb tag, a circuit.
    u.gotoScreen(26);
    CTrackQueryResultsScreen& r = u.trackResults;
    fillMatch(r.results[0], "King Dunes", "king.lte", 1023, 1200000, 4);
    fillMatch(r.results[1], "Bomb Lake", "bomb.pod", 1048576, 17, 5);
    fillMatch(r.results[2], "Long Circuit", "long.lte", 2048, 5, 2);
    r.busy = 0;
    r.firstResult = 0;
    r.resultCount = 3;
    r.totalMatches = 3;
    r.selection = 2;  // the row without an icon, so that both icons lie on black
    gWavePhase[0] = gWavePhase[1] = gWavePhase[2] = 0.0f;
    p.results = drawn();
    r.localToScreen(p.listX, p.listY);
    p.nameX = r.nameX;
    p.filenameX = r.filenameX;
    p.sizeRight = r.sizeRight;
    p.downloadsRight = r.downloadsRight;
    p.detailsTop = p.listY + r.height - 2 * p.fh;
    p.iconW[0] = gMultiIcons->plain[2].width;
    p.iconW[1] = gMultiIcons->plain[3].width;
    stopScreen();
    if (const char* folderName = std::getenv("DC_PICTURE_FOLDER")) {
      const std::string suffix = driver ? "opengl" : "software";
      savePicture(p.form, (std::string(folderName) + "/track_search_form_" + suffix + ".tga").c_str());
      savePicture(p.results, (std::string(folderName) + "/track_search_results_" + suffix + ".tga").c_str());
    }
    return p;
  }
};

void expectFormPicture(const SSearchPictures& p) {
  const SPicture& s = p.form;
  // Each band spans the whole display, fh/3 high around its line.
  for (int y : {p.upperBand, p.lowerBand}) {
    SCOPED_TRACE(y);
    EXPECT_GE(countNearColour(s, 0, y - 1, 640, y + 1, kBand, 6), 2 * 630);
    EXPECT_EQ(countNearColour(s, 0, y - p.fh / 6 - 3, 640, y - p.fh / 6 - 1, kBand, 6), 0) << "above the band";
  }
  // The choice buttons are flat panels with white labels: no bevelled face;
  // "Submit advanced search" keeps its face.
  for (int y : {p.typeY, p.sortY}) {
    SCOPED_TRACE(y);
    EXPECT_EQ(countNearColour(s, p.typeX, y, p.typeX + p.typeW, y + p.typeH, kButtonFace, 4), 0);
    EXPECT_GT(countNearColour(s, p.typeX, y, p.typeX + p.typeW, y + p.typeH, kWhite, 60), 30);
  }
  EXPECT_GT(countNearColour(s, p.submitX, p.submitY, p.submitX + p.submitW, p.submitY + p.submitH, kButtonFace, 4),
            p.submitW * p.submitH / 2);
}

void expectResultsPicture(const SSearchPictures& p) {
  const SPicture& s = p.results;
  const int fh = p.fh;
  // The header, its band, then the rows.
  const auto rowTop = [&](int row) { return p.listY + (row + 2) * fh; };
  const auto white = [&](int x1, int y1, int x2, int y2) { return countNearColour(s, x1, y1, x2, y2, kWhite, 60); };
  EXPECT_GT(white(p.nameX, p.listY, p.nameX + 80, p.listY + fh), 20) << "Track name";
  EXPECT_GT(white(p.filenameX, p.listY, p.filenameX + 60, p.listY + fh), 20) << "Filename";
  EXPECT_GT(white(p.sizeRight - 30, p.listY, p.sizeRight + 1, p.listY + fh), 20) << "Size";
  EXPECT_GT(white(p.downloadsRight - 60, p.listY, p.downloadsRight + 1, p.listY + fh), 20) << "Downloads";
  EXPECT_GT(countNearColour(s, 0, p.listY + fh + fh / 2 - 1, 640, p.listY + fh + fh / 2 + 1, kBand, 6), 2 * 630);
  for (int row = 0; row < 3; ++row) {
    SCOPED_TRACE(row);
    const int top = rowTop(row);
    EXPECT_GT(white(p.nameX, top, p.nameX + 80, top + fh), 20);
    EXPECT_GT(white(p.filenameX, top, p.filenameX + 50, top + fh), 20);
    EXPECT_GT(white(p.sizeRight - 30, top, p.sizeRight + 1, top + fh), 20);
    EXPECT_GT(white(p.downloadsRight - 10, top, p.downloadsRight + 1, top + fh), 5);
    // Nothing between the file name column's icon place and the name's end.
    EXPECT_EQ(white(p.sizeRight + 2, top, 640, top + fh), 0) << "nothing right of the size column";
  }
  EXPECT_EQ(white(0, rowTop(3) + 3, 640, rowTop(4)), 0) << "nothing after the last match";
  // The icons of king of the hill and bomb tag end 3 pixels left of the file names.
  for (int row = 0; row < 3; ++row) {
    SCOPED_TRACE(row);
    const int top = rowTop(row);
    const int w = row < 2 ? p.iconW[row] : 17;
    const int icon = countNearColour(s, p.filenameX - 3 - w, top, p.filenameX - 3, top + fh, kIcon, 10);
    if (row < 2)
      EXPECT_GT(icon, w * w / 2);
    else
      EXPECT_EQ(icon, 0);
    EXPECT_EQ(countNearColour(s, p.filenameX - 2, top, p.filenameX, top + fh, kIcon, 10), 0);
  }
  // The selected match's details: its date and author, then its description.
  EXPECT_GT(white(p.listX, p.detailsTop, p.listX + 200, p.detailsTop + fh), 30);
  EXPECT_GT(white(p.listX, p.detailsTop + fh, p.listX + 150, p.detailsTop + 2 * fh), 30);
}

TEST_F(SearchPictures, TheFormAndTheResultListThroughBothRenderers) {
  const SSearchPictures software = pictures(nullptr);
  ASSERT_FALSE(HasFatalFailure());
  {
    SCOPED_TRACE("software");
    expectFormPicture(software);
    expectResultsPicture(software);
  }
#ifdef DC_DRIVER_FOLDER
  const SSearchPictures gl = pictures("fwrgl.dll");
  ASSERT_FALSE(HasFatalFailure());
  {
    SCOPED_TRACE("fwrgl");
    expectFormPicture(gl);
    expectResultsPicture(gl);
  }
  for (int which = 0; which < 2; ++which) {
    const SPicture& a = which ? software.results : software.form;
    const SPicture& b = which ? gl.results : gl.form;
    const SPictureDifference d = comparePictures(a, b, 24, 12);
    for (int c = 0; c < 3; ++c) EXPECT_LT(d.meanDifference[c], 4.0) << "picture " << which << " channel " << c;
    EXPECT_GE(d.shareClose, 0.97) << which;
    EXPECT_GE(d.shareBlocksClose, 0.9) << which;
  }
#endif
}

}  // namespace searchpictures
