/*
 * The tests run catalogue text through the loader and check both the catalogue it fills and the
 * messages it prints. SPartText records are turned by partsText and locText into two files with
 * matching counts, load feeds these through memory streams, and the fixture's catalogue is then
 * inspected. Three outcomes are kept apart: a warning leaves the catalogue usable, a refusal
 * returns true with no parts and a fault text, and a prerequisite the expression engine stops on
 * makes the load return false. Race lookups are shared state outside the catalogue, so the fixture
 * resets them after each test.
 */
#include "sim/parts_catalogue.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "foundation/io/streams.h"
#include "render/binary_model.h"
#include "support/fresh_run.h"
#include "support/temp_dir.h"

namespace {

// One part as the test writes it into parts.txt and parts.loc.
struct SPartText {
  // Numbers are held as text, so a test can also write blanks, words or values too large for a
  // float.
  std::string code;
  std::string category = "Engine";
  std::string price = "100";
  // In the order of kLabels in partsText: index 0 is Aero, 4 is Torque, 5 is Weight.
  std::string mods[6] = {"0", "0", "0", "0", "0", "0"};
  std::string models;
  // Codes, operators and parentheses must be separated by blanks; "B&&C" counts as one unknown
  // code.
  std::string prerequisites;
  // Blank-separated codes. A leading * matches every code containing the rest of the word.
  std::string incompatible;
  std::string trucks;
  std::string team;
  std::string name = "A part";
  std::string description = "Does things.";
};

// Must differ from every count a test writes on purpose, such as the -2 among the refused
// catalogues.
constexpr int kCountOfParts = -1000;  // the count line holds the number of parts given

std::string partsText(const std::vector<SPartText>& parts, int count = kCountOfParts) {
  std::string s = "parts file\n" + std::to_string(count == kCountOfParts ? int(parts.size()) : count) + "\n";
  static const char* const kLabels[6] = {"Aero", "Brake", "CG", "TireCF", "Torque", "Weight"};
  for (const SPartText& p : parts) {
    s += "----\npart\n----\nCode\n" + p.code + "\nCategory\n" + p.category + "\nPrice\n" + p.price + "\n";
    for (int m = 0; m < 6; ++m) s += std::string(kLabels[m]) + "\n" + p.mods[m] + "\n";
    s += "Models\n" + p.models + "\nPrereq\n" + p.prerequisites + "\nIncompat\n" + p.incompatible + "\nTrucks\n" +
         p.trucks + "\nTeam\n" + p.team + "\n\n\n";
  }
  return s;
}

// Five lines a part after the two header lines, with the name on the third and the description on
// the fifth. Parts are paired with those of parts.txt by their order, as no code is written here.
std::string locText(const std::vector<SPartText>& parts, int count = kCountOfParts) {
  std::string s = "names\n" + std::to_string(count == kCountOfParts ? int(parts.size()) : count) + "\n";
  for (const SPartText& p : parts) s += "--\npart\n" + p.name + "\nDescription\n" + p.description + "\n";
  return s;
}

// Everything but the code keeps its default, so a test sets just the fields it is about.
SPartText part(const std::string& code) {
  SPartText p;
  p.code = code;
  return p;
}

// Loads the two texts; what the boxes printed goes to `messages`.
bool load(CPartsCatalogue& c, const std::string& txt, const std::string& loc, std::string* messages = nullptr,
          std::string* error = nullptr) {
  CInStreamMemory a, b;
  a.open(txt.data(), int32_t(txt.size()));
  b.open(loc.data(), int32_t(loc.size()));
  // Starts empty, so that `error` comes back as "" when the loader gives no reason.
  char reason[1200] = "";
  ::testing::internal::CaptureStderr();
  // The capture spans this call alone; it has to be ended before returning, or the next capture
  // could not start.
  const bool ok = loadPartsFrom(c, &a, &b, reason, sizeof reason);
  const std::string printed = ::testing::internal::GetCapturedStderr();
  if (messages) *messages = printed;
  if (error) *error = reason;
  return ok;
}

// The catalogue is a new one for each test, but within a test it is often loaded several times, so
// those tests also check that a load replaces what the one before it left.
class PartsCatalogue : public ::testing::Test {
 protected:
  // The lookups outlive the fixture; without the reset, a team or truck list set by one test would
  // be seen by the next.
  void TearDown() override { setRaceLookups({}); }
  CPartsCatalogue catalogue;
};

TEST_F(PartsCatalogue, ReadsEveryFieldOfBothFiles) {
  // The input covers tolerated oddities too: a lower-case category, blanks before a price,
  // lower-case model names, and an unknown model and category. The unknown ones are dropped or
  // defaulted without a message, which the check for empty output confirms.
  std::vector<SPartText> parts = {part("Turbo"), part("FogLights"), part("Supercharger")};
  parts[0].category = "drivetrain";
  parts[0].price = "  2500";
  parts[0].mods[0] = "0.05", parts[0].mods[4] = "0.25", parts[0].mods[5] = "150";
  parts[0].models = "skid fogb1 NOSUCHPART";
  parts[0].team = "Red Team";
  parts[1].category = "Nothing";
  parts[1].description = "";
  parts[2].name = "Blower";
  SRaceLookups lookups;
  // Gives 0 for an unknown team, and 3 for the one named by the first part.
  lookups.findTeam = [](const char* name) { return std::strcmp(name, "Red Team") == 0 ? 3 : 0; };
  setRaceLookups(lookups);
  std::string messages;
  ASSERT_TRUE(load(catalogue, partsText(parts), locText(parts), &messages));
  EXPECT_EQ(messages, "");
  ASSERT_EQ(catalogue.partCount, 3);
  const SPartInfo& t = catalogue.parts[0];
  EXPECT_STREQ(t.code, "Turbo");
  EXPECT_EQ(t.category, 5);
  EXPECT_EQ(t.price, 2500);
  EXPECT_FLOAT_EQ(t.aeroMod, 0.05f);
  EXPECT_FLOAT_EQ(t.torqueMod, 0.25f);
  EXPECT_FLOAT_EQ(t.weightMod, 150.0f);
  // Three names were given; NOSUCHPART is left out and the other two keep their order.
  ASSERT_EQ(t.modelCount, 2);
  EXPECT_STREQ(getTruckPartName(t.models[0]), "SKID");
  EXPECT_STREQ(getTruckPartName(t.models[1]), "FOGB1");
  EXPECT_EQ(t.team, 3);
  EXPECT_STREQ(t.name, "A part");
  // Checked first because an empty description is stored as null, as the second part shows.
  ASSERT_NE(t.description, nullptr);
  EXPECT_STREQ(t.description, "Does things.");
  EXPECT_EQ(catalogue.parts[1].category, 0);  // an unknown category is Custom
  EXPECT_EQ(catalogue.parts[1].description, nullptr);
  EXPECT_STREQ(catalogue.parts[2].name, "Blower");
  // Codes are found regardless of case. The display name is not searched, so "Blower" gives -1.
  EXPECT_EQ(catalogue.findPart("SUPERCHARGER"), 2);
  EXPECT_EQ(catalogue.findPart("Blower"), -1);
}

TEST_F(PartsCatalogue, PrerequisiteLines) {
  struct Case {
    const char* line;
    // Operands are part indices: B is 2, C is 3 and D is 4 in the list below. An index and an
    // operator share one byte array, told apart by value.
    std::vector<uint8_t> tokens;
    // Counts the operands alone: "B && C" has three tokens but two parts.
    int partCount;
    const char* warning;  // in what the boxes printed, or null for none
  };
  const Case cases[] = {
      {"B && C", {2, kPrerequisiteAnd, 3}, 2, nullptr},
      {"( B | c ) & D", {kPrerequisiteOpen, 2, kPrerequisiteOr, 3, kPrerequisiteClose, kPrerequisiteAnd, 4}, 3,
       nullptr},
      {"D", {4}, 1, nullptr},                       // a part defined later in the file
      {"B&&C", {}, 0, "Invalid truck prerequisite part code: B&&C"},
      {"nope", {}, 0, "Invalid truck prerequisite part code: nope"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    // A takes index 0, the value that also ends a token list, so the codes used in the cases all
    // have other indices.
    std::vector<SPartText> parts = {part("A"), part("Own"), part("B"), part("C"), part("D")};
    parts[1].prerequisites = c.line;
    std::string messages;
    ASSERT_TRUE(load(catalogue, partsText(parts), locText(parts), &messages));
    const SPartInfo& p = catalogue.parts[1];
    EXPECT_EQ(p.prerequisitePartCount, c.partCount);
    for (size_t i = 0; i < c.tokens.size(); ++i) EXPECT_EQ(p.prerequisites[i], c.tokens[i]) << i;
    // The list ends with 0. For a line with an unknown code no tokens are kept, so the very first
    // entry is 0.
    EXPECT_EQ(p.prerequisites[c.tokens.size()], 0);
    if (c.warning) EXPECT_NE(messages.find(c.warning), std::string::npos) << messages;
    else EXPECT_EQ(messages, "");
  }
}

// The expression is tried once with every part present, by the expression
// engine's own rules: what it stops on stops the load with its text, what it
// gives a value for is taken.
TEST_F(PartsCatalogue, APrerequisiteIsTriedByTheExpressionEngine) {
  // One B and 39 more make 40 operands, which all stay on the value stack because no operator
  // takes any off.
  std::string forty = "B";
  for (int i = 1; i < 40; ++i) forty += " B";
  struct Case {
    std::string line;
    const char* fault;  // null: taken
  };
  const Case cases[] = {
      {"B &", "Attempted to inspect empty stack"},
      {"( B", "Attempted to inspect empty stack"},  // the "(" is an operator short of values
      {") B", "Attempted to inspect empty stack"},
      {"B )", "Attempted to inspect empty stack"},
      {"A", "Attempted to inspect empty stack"},  // A is index 0: it reads as the end, nothing is left
      {forty, "Stack full"},                       // 40 values without an operator
      {"B C", nullptr},                            // two values: the later one decides
      {"B ( C", nullptr},                          // the stray parenthesis gives false
      {"( ( B ) ) | C", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    std::vector<SPartText> parts = {part("A"), part("Own"), part("B"), part("C")};
    parts[1].prerequisites = c.line;
    std::string error;
    const bool loaded = load(catalogue, partsText(parts), locText(parts), nullptr, &error);
    // Unlike a refused catalogue, which still returns true, a fault from the expression engine
    // makes the load return false. Both leave the part count at 0.
    if (c.fault) {
      EXPECT_FALSE(loaded);
      EXPECT_EQ(error, c.fault);
      EXPECT_EQ(catalogue.partCount, 0);
    } else {
      EXPECT_TRUE(loaded) << error;
      EXPECT_EQ(catalogue.partCount, 4);
    }
  }
}

// Where loadPartsFrom hands the reason back, loadParts prints it with the file's name and ends the
// program with code 1.
TEST_F(PartsCatalogue, AMalformedPrerequisiteStopsTheProgramWithTheEnginesText) {
  TempDir dir;
  // loadParts takes its files from the parts folder below the current one, so the current folder
  // must be the temporary one before the call.
  ScopedCurrentFolder here(dir.path());
  std::vector<SPartText> parts = {part("A"), part("Own"), part("B")};
  parts[1].prerequisites = "B |";
  dir.write("parts/parts.txt", partsText(parts));
  dir.write("parts/parts.loc", locText(parts));
  // Has to be set before the exit check, whose child process takes over this environment.
  setenv("DUNECREST_MESSAGES", "stderr", 1);
  // The call runs in a child process, so its exit does not end the test run.
  EXPECT_EXIT(loadParts(catalogue), ::testing::ExitedWithCode(1),
              "Attempted to inspect empty stack\n\nFile: truckprt\n");
}

TEST_F(PartsCatalogue, IncompatiblePartLines) {
  struct Case {
    const char* line;
    // Part indices in the order found: DrivingLights is 0, FogLights 1, HighLightBar 2 and Winch
    // 3. The line belongs to FogLights, so "*LIGHT" matches 0, 1 and 2 but keeps 0 and 2.
    std::vector<uint8_t> entries;
    const char* warning;
  };
  const Case cases[] = {
      {"*LIGHT", {0, 2}, nullptr},                 // every code holding "light", not the part itself
      {"*light Winch", {0, 2, 3}, nullptr},
      {"FogLights", {1}, nullptr},                 // its own exact code stays
      {"*NOTHING", {}, "Invalid truck incompatible part code: *NOTHING"},
      {"Bumper", {}, "Invalid truck incompatible part code: Bumper"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    std::vector<SPartText> parts = {part("DrivingLights"), part("FogLights"), part("HighLightBar"), part("Winch")};
    parts[1].incompatible = c.line;
    std::string messages;
    ASSERT_TRUE(load(catalogue, partsText(parts), locText(parts), &messages));
    const SPartInfo& p = catalogue.parts[1];
    // Stops here on a wrong count, before the entries are compared one by one.
    ASSERT_EQ(p.incompatiblePartCount, c.entries.size());
    for (size_t i = 0; i < c.entries.size(); ++i) EXPECT_EQ(p.incompatibleParts[i], c.entries[i]);
    if (c.warning) EXPECT_NE(messages.find(c.warning), std::string::npos) << messages;
    else EXPECT_EQ(messages, "");
  }
}

TEST_F(PartsCatalogue, ListLimitsWarnOnceAndEndTheLine) {
  std::vector<SPartText> parts;
  // Thirty parts give "*Part" 29 matches besides the part itself, four more than the limit of 25.
  for (int i = 0; i < 30; ++i) parts.push_back(part("Part" + std::to_string(i)));
  parts[0].models = "SKID FOGB1 FOGB2 FOGB3 FOGB4";
  parts[0].incompatible = "*Part";
  std::string messages;
  std::string error;
  ASSERT_TRUE(load(catalogue, partsText(parts), locText(parts), &messages, &error)) << error;
  const SPartInfo& p = catalogue.parts[0];
  EXPECT_EQ(p.modelCount, 4);
  // Parts 1 to 25 are kept; 26 to 29 are past the limit.
  EXPECT_EQ(p.incompatiblePartCount, 25);
  EXPECT_EQ(p.incompatibleParts[0], 1);  // not itself
  for (const char* warning : {"Reached max truck part model limit: 4", "Reached max truck incompatible part limit: 25"}) {
    const size_t at = messages.find(warning);
    EXPECT_NE(at, std::string::npos) << warning;
    // Searching on from just behind the first hit finds a second one if the warning was repeated
    // for each further entry.
    EXPECT_EQ(messages.find(warning, at + 1), std::string::npos) << warning << " shown twice";
  }

  // A well-formed expression has an odd number of tokens: 41 cut to 40 ends
  // on an operator, after the warning, and stops the load.
  std::string tokens = "Part1";
  // Adds Part2 to Part21, giving 21 codes and 20 operators, 41 tokens in all.
  for (int i = 0; i < 20; ++i) tokens += " & Part" + std::to_string(2 + i);
  parts[0].prerequisites = tokens;
  EXPECT_FALSE(load(catalogue, partsText(parts), locText(parts), &messages, &error));
  const size_t at = messages.find("Reached max truck prerequisite part token limit: 40");
  EXPECT_NE(at, std::string::npos) << messages;
  EXPECT_EQ(messages.find("Reached max truck prerequisite part token limit", at + 1), std::string::npos);
  EXPECT_EQ(error, "Attempted to inspect empty stack");
}

// The limits leave room for a terminating zero in buffers of 32 and 64. Text that is too long is
// cut and reported, and the load goes on.
TEST_F(PartsCatalogue, CodeAndNameLengths) {
  struct Case {
    size_t codeLength, nameLength;
    const char* message;  // null: none
  };
  const Case cases[] = {
      {31, 63, nullptr},
      {32, 10, "Part code string longer than 31 characters: "},
      {5, 64, "Part name string longer than 63 characters: "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.codeLength);
    SPartText p = part(std::string(c.codeLength, 'k'));
    p.name = std::string(c.nameLength, 'n');
    std::string messages;
    ASSERT_TRUE(load(catalogue, partsText({p}), locText({p}), &messages));
    EXPECT_EQ(std::strlen(catalogue.parts[0].code), std::min<size_t>(c.codeLength, 31));
    EXPECT_EQ(std::strlen(catalogue.parts[0].name), std::min<size_t>(c.nameLength, 63));
    if (c.message) EXPECT_NE(messages.find(c.message), std::string::npos) << messages;
    else EXPECT_EQ(messages, "");
    // Only a cut code leaves a part out: a truck naming it finds a faulty catalogue.
    if (c.codeLength > 31)
      EXPECT_EQ(catalogue.fault, "parts\\parts.txt line 7: part code longer than 31 characters: " +
                                     std::string(32, 'k'));
    else
      EXPECT_EQ(catalogue.fault, "");
  }
}

// A refusal is not a failed load: the call returns true, the catalogue is left empty, and the
// reason is both printed and kept in `fault`. Each case breaks one thing in an otherwise good pair
// of files and checks the file and line that are named.
TEST_F(PartsCatalogue, RefusedCatalogues) {
  std::vector<SPartText> parts = {part("A"), part("B")};
  const std::string txt = partsText(parts), loc = locText(parts);
  std::vector<SPartText> notFinite = parts;
  // The largest float is about 3.4e38.
  notFinite[1].mods[5] = "1e39";  // beyond a float: infinite
  std::vector<SPartText> infinite = parts;
  infinite[0].mods[0] = "-1e40";
  // Values that are no numbers at all: read on, every later value would come
  // from the line before its own.
  auto withValue = [&](int partIndex, int modifier, const char* value) {
    std::vector<SPartText> changed = parts;
    if (modifier < 0) changed[partIndex].price = value;
    else changed[partIndex].mods[modifier] = value;
    return partsText(changed);
  };
  std::string countNotANumber = txt, locCountNotANumber = loc;
  // The first "\n2\n" is the count line, since just the title stands before it.
  countNotANumber.replace(countNotANumber.find("\n2\n"), 3, "\nlots\n");
  locCountNotANumber.replace(locCountNotANumber.find("\n2\n"), 3, "\ntwo\n");
  struct Case {
    std::string txt, loc;
    const char* message;
    const char* fault;  // the fault kept, with its file and line
  };
  // The counts of 127 are written to both files, so that the limit is what is reported and not a
  // mismatch. With -2 in parts.txt alone, its own range is faulted before the two counts are
  // compared. Halving parts.txt cuts inside the first part's last label, "Team"; halving parts.loc
  // cuts the first description, and it is the missing second name that is reported.
  const Case cases[] = {
      {txt, locText(parts, 3), "Localized and non-localized part counts do not match",
       "parts\\parts.loc line 2: Localized and non-localized part counts do not match"},
      {partsText(parts, 127), locText(parts, 127), "parts\\parts.txt line 2: Invalid part count: 127 (at most 126)",
       "parts\\parts.txt line 2: Invalid part count"},
      {partsText(parts, -2), loc, "parts\\parts.txt line 2: Invalid part count: -2", "parts\\parts.txt line 2:"},
      {partsText(notFinite), loc, "parts\\parts.txt line 56: The weight modifier of part B is not a finite number",
       "parts\\parts.txt line 56: The weight modifier of part B is not a finite number"},
      {partsText(infinite), loc, "parts\\parts.txt line 13: The aero modifier of part A is not a finite number",
       "parts\\parts.txt line 13: The aero modifier of part A is not a finite number"},
      // The scan reads "nan" and "inf" as numbers: neither is finite.
      {withValue(1, 5, "nan"), loc, "parts\\parts.txt line 56: The weight modifier of part B is not a finite number",
       "parts\\parts.txt line 56: The weight modifier of part B is not a finite number"},
      {withValue(1, 5, "inf"), loc, "parts\\parts.txt line 56: The weight modifier of part B is not a finite number",
       "parts\\parts.txt line 56:"},
      {withValue(1, 5, "lots"), loc, "parts\\parts.txt line 56: The weight modifier of part B is not a number",
       "parts\\parts.txt line 56:"},
      {withValue(0, 5, "lots"), loc, "parts\\parts.txt line 23: The weight modifier of part A is not a number",
       "parts\\parts.txt line 23:"},
      {withValue(0, 0, "  x1"), loc, "parts\\parts.txt line 13: The aero modifier of part A is not a number",
       "parts\\parts.txt line 13:"},
      {withValue(0, -1, "cheap"), loc, "parts\\parts.txt line 11: The price of part A is not a number",
       "parts\\parts.txt line 11:"},
      {countNotANumber, loc, "parts\\parts.txt line 2: The part count is not a number", "parts\\parts.txt line 2:"},
      {txt, locCountNotANumber, "parts\\parts.loc line 2: The part count is not a number",
       "parts\\parts.loc line 2:"},
      // Cut in half: the first part's record is cut.
      {txt.substr(0, txt.size() / 2), loc, ": The file ends before part 1 of its 2 is read",
       "parts\\parts.txt line "},
      {txt, loc.substr(0, loc.size() / 2), ": The file ends before the name of part 2 of its 2",
       "parts\\parts.loc line "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    std::string messages;
    EXPECT_TRUE(load(catalogue, c.txt, c.loc, &messages));
    EXPECT_NE(messages.find(c.message), std::string::npos) << messages;
    EXPECT_EQ(catalogue.partCount, 0);
    // The slots are emptied as well as the count, so nothing of a half-read part remains.
    EXPECT_STREQ(catalogue.parts[0].code, "");
    // rfind with position 0 tests for a prefix, as some cases give only the start of the fault.
    EXPECT_EQ(catalogue.fault.rfind(c.fault, 0), 0u) << catalogue.fault;
    // One sentence: the file and line once, then the reason.
    EXPECT_EQ(catalogue.fault.find("parts\\parts.", 1), std::string::npos) << catalogue.fault;
    EXPECT_TRUE(catalogue.refused());
  }
  // A good load after the refused ones clears the fault, so a refusal does not stick to the
  // catalogue.
  ASSERT_TRUE(load(catalogue, txt, loc));
  EXPECT_FALSE(catalogue.refused());
  EXPECT_EQ(catalogue.partCount, 2);
  EXPECT_EQ(catalogue.fault, "");
}

// A blank value line holds no number: the value stays 0 and the lines after
// it are read in their places.
TEST_F(PartsCatalogue, ABlankNumberLineLeavesItsValueZero) {
  // The second part is there to show that the blank lines did not shift the reading: its code and
  // price must still land in their own fields.
  std::vector<SPartText> parts = {part("A"), part("B")};
  parts[0].price = "";
  parts[0].mods[0] = "";
  parts[0].mods[1] = "2.5";
  parts[1].price = "300";
  std::string messages;
  ASSERT_TRUE(load(catalogue, partsText(parts), locText(parts), &messages));
  EXPECT_EQ(messages, "");
  ASSERT_EQ(catalogue.partCount, 2);
  EXPECT_EQ(catalogue.parts[0].price, 0);
  EXPECT_EQ(catalogue.parts[0].aeroMod, 0.0f);
  EXPECT_EQ(catalogue.parts[0].brakeMod, 2.5f);
  EXPECT_STREQ(catalogue.parts[1].code, "B");
  EXPECT_EQ(catalogue.parts[1].price, 300);
}

// A catalogue cut anywhere before its last part's record is whole is
// refused; the last part's team line and the last description may be
// missing.
TEST_F(PartsCatalogue, ACatalogueCutShortIsRefused) {
  std::vector<SPartText> parts = {part("A"), part("B"), part("C")};
  parts[2].team = "Red Team";
  const std::string txt = partsText(parts), loc = locText(parts);
  // The offset just behind the last "Team" label: from there on, only the team's value is missing.
  const size_t txtWhole = txt.rfind("\nTeam\n") + 6;      // the last team line may be missing
  // The offset of the line break that ends the last name, so a cut just after that name already
  // counts as whole.
  const size_t locWhole = loc.rfind("\nDescription\n");  // the last description may be missing
  // Cuts at three and six tenths of the text, wherever in a line they fall, and after each line
  // break. The last break ends the text, so the uncut file is among the cases.
  auto cutsOf = [](const std::string& text) {
    std::vector<size_t> cuts = {text.size() * 3 / 10, text.size() * 6 / 10};
    for (size_t at = text.find('\n'); at != std::string::npos; at = text.find('\n', at + 1)) cuts.push_back(at + 1);
    return cuts;
  };
  for (size_t cut : cutsOf(txt)) {
    SCOPED_TRACE(testing::Message() << "parts.txt cut after " << cut << " of " << txt.size() << " bytes");
    std::string messages;
    EXPECT_TRUE(load(catalogue, txt.substr(0, cut), loc, &messages));
    if (cut >= txtWhole) {
      EXPECT_EQ(catalogue.partCount, 3);
      EXPECT_EQ(catalogue.fault, "");
    } else {
      EXPECT_EQ(catalogue.partCount, 0);
      EXPECT_NE(messages.find("parts\\parts.txt line "), std::string::npos) << messages;
      EXPECT_NE(messages.find(": The file ends before"), std::string::npos) << messages;
    }
  }
  for (size_t cut : cutsOf(loc)) {
    SCOPED_TRACE(testing::Message() << "parts.loc cut after " << cut << " of " << loc.size() << " bytes");
    std::string messages;
    EXPECT_TRUE(load(catalogue, txt, loc.substr(0, cut), &messages));
    if (cut >= locWhole) {
      EXPECT_EQ(catalogue.partCount, 3);
      EXPECT_EQ(catalogue.fault, "");
    } else {
      EXPECT_EQ(catalogue.partCount, 0);
      // The wording is left open here, while a cut parts.txt must name its line and say that the
      // file ends.
      EXPECT_NE(catalogue.fault, "");
    }
  }
}

TEST_F(PartsCatalogue, CodesPastTheCountCannotBeNamed) {
  // Three records are written under a count of 2. Reading stops at the count, so the third code is
  // unknown to the second part's list and its slot stays empty.
  std::vector<SPartText> parts = {part("A"), part("B"), part("Extra")};
  parts[1].incompatible = "Extra";
  std::string messages;
  ASSERT_TRUE(load(catalogue, partsText(parts, 2), locText(parts, 2), &messages));
  EXPECT_EQ(catalogue.partCount, 2);
  EXPECT_EQ(catalogue.parts[1].incompatiblePartCount, 0);
  EXPECT_NE(messages.find("Invalid truck incompatible part code: Extra"), std::string::npos);
  EXPECT_STREQ(catalogue.parts[2].code, "");
}

TEST_F(PartsCatalogue, IncompatibleTrucksMatchOnceTheTruckListExists) {
  std::vector<SPartText> parts = {part("A"), part("B")};
  // Each word is matched against makes and names regardless of case: "hauler" is part of the name
  // "Sample Hauler", and "FORD" is a make.
  parts[1].trucks = "hauler FORD";
  std::string messages;
  ASSERT_TRUE(load(catalogue, partsText(parts), locText(parts), &messages));
  EXPECT_EQ(messages, "");  // no truck list yet: nothing matched, nothing reported
  EXPECT_EQ(catalogue.parts[1].incompatibleTruckCount, 0);
  SRaceLookups lookups;
  // Returning false marks the end of the list, here at index 3. The arrays are static so that the
  // pointers handed out stay valid after the call.
  lookups.truckAt = [](int index, const char** make, const char** name, const char** file) {
    static const char* const kMakes[3] = {"Ford", "Dodge", "Ford"};
    static const char* const kNames[3] = {"Pickup", "Sample Hauler", "Ranger"};
    if (index < 0 || index >= 3) return false;
    *make = kMakes[index], *name = kNames[index], *file = "x.trk";
    return true;
  };
  setRaceLookups(lookups);
  // Works from the catalogue already loaded; the files are not read again.
  rematchIncompatibleTrucks(catalogue);
  const SPartInfo& p = catalogue.parts[1];
  ASSERT_EQ(p.incompatibleTruckCount, 3);
  // The order follows the words of the line, then the truck list: "hauler" gives 1, then "FORD"
  // gives 0 and 2.
  EXPECT_EQ(p.incompatibleTrucks[0], 1);
  EXPECT_EQ(p.incompatibleTrucks[1], 0);
  EXPECT_EQ(p.incompatibleTrucks[2], 2);
}

// The overflow is shown the first time in a run: the test overflows first in a run of its own.
TEST_F(PartsCatalogue, DescriptionPoolOverflowsOnce) {
  inFreshRun([this] {
    std::vector<SPartText> parts;
    // Each description takes 1001 bytes with its terminating zero. 57 of them take 57057 bytes; a
    // 58th would need 58058, past the pool's 58000.
    for (int i = 0; i < 70; ++i) {
      parts.push_back(part("P" + std::to_string(i)));
      parts.back().description = std::string(1000, char('a' + i % 26));
    }
    std::string messages;
    ASSERT_TRUE(load(catalogue, partsText(parts), locText(parts), &messages));
    EXPECT_NE(catalogue.parts[56].description, nullptr);  // 57 x 1001 bytes fit in 58000
    // A part whose description no longer fits gets null, as if it had none, and the load still
    // succeeds.
    EXPECT_EQ(catalogue.parts[57].description, nullptr);
    EXPECT_EQ(catalogue.parts[69].description, nullptr);
    const size_t at = messages.find("Part description pool overflow");
    EXPECT_NE(at, std::string::npos);
    EXPECT_EQ(messages.find("Part description pool overflow", at + 1), std::string::npos);
  });
}

// Both files are needed: with parts.txt alone, loadParts quietly leaves the catalogue empty, and
// once parts.loc is there the same call fills it.
TEST_F(PartsCatalogue, FilesFromThePartsFolder) {
  TempDir dir;
  ScopedCurrentFolder here(dir.path());
  const std::vector<SPartText> parts = {part("A"), part("B")};
  dir.write("parts/parts.txt", partsText(parts));
  ::testing::internal::CaptureStderr();
  loadParts(catalogue);
  std::string printed = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(catalogue.partCount, 0);  // no parts.loc: an empty catalogue, nothing reported
  EXPECT_EQ(printed, "");
  dir.write("parts/parts.loc", locText(parts));
  loadParts(catalogue);
  EXPECT_EQ(catalogue.partCount, 2);
  // Category names are matched regardless of case, and an unknown one gives 0, the same value an
  // unknown category in parts.txt gets.
  EXPECT_EQ(findPartCategory("LIGHTS"), 8);
  EXPECT_EQ(findPartCategory("Tires"), 10);
  EXPECT_EQ(findPartCategory("Wheels"), 0);
}

}  // namespace
