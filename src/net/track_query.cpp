/*
 * Builds a track search address from a set of global query fragments, fetches it into memory and
 * parses the text that comes back. Each setter fills one fragment, buildTrackQueryAddress joins
 * them behind the fixed parameters, and startTrackQuery hands the address to the download object.
 * The caller then polls until pollTrackQuery reports a failure or the parsed result; on that last
 * step the collected bytes go into the caller's array and the request is closed. One download and
 * one answer buffer serve all queries, so starting a query drops the one before it.
 */
#include "net/track_query.h"

#include <cstdlib>
#include <cstring>

#include "foundation/config/message_table.h"
#include "foundation/io/streams.h"
#include "foundation/system/text_format.h"
#include "net/net_game.h"
#include "net/net_master.h"
#include "net/net_services.h"
#include "net/web_download.h"

namespace {

// Each fragment is either empty, which leaves it out of the address, or complete with its leading
// '&', so they can be joined without separators.
char gQueryFilename[kTrackQueryFieldSize] = "";
char gQueryName[kTrackQueryFieldSize] = "";
char gQueryDescription[kTrackQueryFieldSize] = "";
char gQueryAuthor[kTrackQueryFieldSize] = "";
char gQuerySize[kTrackQueryFieldSize] = "";
char gQueryRaceMode[kTrackQueryShortFieldSize] = "";
char gQueryContent[kTrackQueryShortFieldSize] = "";
char gQuerySort[kTrackQueryShortFieldSize] = "";

CWebDownload gQueryDownload;
COutStreamMemory gQueryAnswer;

// The head and record markers are matched as line beginnings, the end marker as a whole line.
constexpr const char kAnswerHead[] = "--PAK_CHOOIE_UNF--";
constexpr const char kAnswerEnd[] = "--GRABUALSA--";
constexpr const char kRecordStart[] = "STARTMU";

bool isUnreservedQueryChar(unsigned char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
         c == '_' || c == '~';
}

// Sets a field to "&key=text", the text cut to 63 characters first.
void setQueryTextField(char* field, size_t size, const char* key, const char* text) {
  char value[kTrackQueryTextMax + 1];
  // A null text becomes an empty value, so the fragment is still sent as "&name=". In a 64-byte
  // field that prefix takes 6 characters, which leaves room for 57 plain characters or 19 escapes.
  copyText(value, sizeof value, text ? text : "");
  formatQueryField(key, value, field, size);
}

// A decimal number of an answer line as the service writes it; 0 when none.
int32_t answerNumber(const char* text) {
  const long value = std::strtol(text, nullptr, 10);
  // long may be wider than 32 bits, so the value is clamped instead of wrapped: "3000000000" gives
  // 2147483647.
  if (value > INT32_MAX) return INT32_MAX;
  if (value < INT32_MIN) return INT32_MIN;
  return int32_t(value);
}

// The number starting at `position` of the line, 0 when the line is shorter.
int32_t answerNumberAt(const char* line, size_t position) {
  return std::strlen(line) > position ? answerNumber(line + position) : 0;
}

bool startsWith(const char* text, const char* start) { return std::strncmp(text, start, std::strlen(start)) == 0; }

int invalidAnswer(char* status, size_t statusSize) {
  copyText(status, statusSize, translateMessage("received invalid response from server"));
  return -1;
}

}  // namespace

// ---------------------------------------------------------------- the fields

void formatQueryField(const char* key, const char* value, char* buffer, size_t size) {
  if (!buffer || size == 0) return;
  buffer[0] = 0;
  size_t used = formatText(buffer, size, "&%s=", key ? key : "");
  if (used >= size - 1) return;
  static const char kHex[] = "0123456789ABCDEF";
  // Bytes are read as unsigned so that those above 127 also give digit indexes 0 to 15. A space,
  // 0x20, becomes "%20".
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(value ? value : ""); *p; ++p) {
    // With a size of 64 and 61 characters used, an escape would bring the total to 64 where 63 is
    // the most, so the value ends there.
    const size_t need = isUnreservedQueryChar(*p) ? 1 : 3;
    if (used + need > size - 1) break;  // an escape is never split
    if (need == 1) {
      buffer[used++] = char(*p);
    } else {
      buffer[used++] = '%';
      buffer[used++] = kHex[*p >> 4];
      buffer[used++] = kHex[*p & 15];
    }
  }
  buffer[used] = 0;
}

void addTrackQueryFilename(const char* text) {
  setQueryTextField(gQueryFilename, sizeof gQueryFilename, "filename", text);
}
void addTrackQueryName(const char* text) { setQueryTextField(gQueryName, sizeof gQueryName, "name", text); }
void addTrackQueryDescription(const char* text) {
  setQueryTextField(gQueryDescription, sizeof gQueryDescription, "description", text);
}
void addTrackQueryAuthor(const char* text) { setQueryTextField(gQueryAuthor, sizeof gQueryAuthor, "author", text); }

void setTrackQuerySize(int minimum, int maximum) {
  // A negative bound is left out, and two negative bounds leave the field empty. Minimum 0 and
  // maximum -1 give "&minsize=0".
  gQuerySize[0] = 0;
  char part[kTrackQueryFieldSize];
  if (minimum >= 0) {
    formatText(part, sizeof part, "&minsize=%d", minimum);
    appendText(gQuerySize, sizeof gQuerySize, part);
  }
  if (maximum >= 0) {
    formatText(part, sizeof part, "&maxsize=%d", maximum);
    appendText(gQuerySize, sizeof gQuerySize, part);
  }
}

void setTrackQueryRaceMode(int raceType) {
  formatQueryField("racemode", netServices().raceTypeName(raceType), gQueryRaceMode, sizeof gQueryRaceMode);
}

void setTrackQueryPodsOnly() { copyText(gQueryContent, sizeof gQueryContent, "&content=p"); }

void setTrackQueryContent(int trackType) {
  // The catalogue knows one content filter, track archives; every track
  // type the form offers asks for it.
  (void)trackType;
  setTrackQueryPodsOnly();
}

void setTrackQuerySort(int order) {
  static const char* const kSortNames[] = {"filename", "name", "smallest", "largest", "mostDownloads", "newest"};
  if (order < 0 || order >= int(sizeof kSortNames / sizeof kSortNames[0])) {
    gQuerySort[0] = 0;
    return;
  }
  formatText(gQuerySort, sizeof gQuerySort, "&sort=%s", kSortNames[order]);
}

// Empties the search fragments so that none of them carries over into the next search. The sort
// order is not among them and keeps its last setting.
void CNetGame::clearTrackQuery() {
  gQueryFilename[0] = 0;
  gQueryName[0] = 0;
  gQueryDescription[0] = 0;
  gQueryAuthor[0] = 0;
  gQuerySize[0] = 0;
  gQueryRaceMode[0] = 0;
  gQueryContent[0] = 0;
}

// ---------------------------------------------------------------- the request

void buildTrackQueryAddress(char* out, size_t size, int first, int count) {
  // The fixed parameters come first and supply the '?', which is why each fragment can start with
  // '&'.
  formatText(out, size, "%s?ver=2&lang=%s&plat=%s&first=%d&count=%d", gTrackQueryUrl, translateMessage("english"),
             platformName(kThisPlatform), first, count);
  for (const char* field : {gQueryFilename, gQueryName, gQueryDescription, gQueryAuthor, gQuerySize, gQueryRaceMode,
                            gQueryContent, gQuerySort})
    appendText(out, size, field);
}

void CNetGame::startTrackQuery(int first, int count) {
  char address[kWebUrlSize];
  buildTrackQueryAddress(address, sizeof address, first, count);
  // The download is closed before the buffer it writes into, so nothing of an earlier request ends
  // up in the new answer.
  gQueryDownload.close();
  gQueryAnswer.close();
  gQueryDownload.get(address, &gQueryAnswer);
}

void CNetGame::closeTrackQuery() {
  gQueryDownload.close();
  gQueryAnswer.close();
}

int CNetGame::pollTrackQuery(char* status, size_t statusSize, STrackSearchResult* results, int* first, int* second,
                             int* count) {
  char text[kWebStatusSize] = "";
  const int32_t state = gQueryDownload.poll(text, sizeof text);
  copyText(status, statusSize, text);
  // While the request runs, *count is left alone, so the same variable still holds the array's
  // room at the next poll. The results are cleared on each call.
  const int capacity = count && *count > 0 ? *count : 0;
  if (results && capacity > 0) std::memset(results, 0, sizeof(STrackSearchResult) * size_t(capacity));
  if (state <= 0) {
    closeTrackQuery();
    return state;
  }
  // The answer is kept in memory: one beyond the limit is no answer of the service.
  if (gQueryAnswer.size() > kTrackQueryAnswerLimit) {
    closeTrackQuery();
    if (count) *count = 0;
    return invalidAnswer(status, statusSize);
  }
  if (state == CWebDownload::kSending) copyText(status, statusSize, translateMessage("Requesting query results..."));
  if (state == CWebDownload::kReceiving) copyText(status, statusSize, translateMessage("Receiving query results..."));
  if (state != CWebDownload::kDone) return state;

  if (gQueryAnswer.size() == 0) {
    closeTrackQuery();
    if (count) *count = 0;
    return invalidAnswer(status, statusSize);
  }
  CInStreamMemory in;
  transferMemoryStream(&gQueryAnswer, &in);
  const int result = parseTrackQueryAnswer(&in, status, statusSize, results, first, second, count);
  in.close();
  closeTrackQuery();
  return result;
}

// ---------------------------------------------------------------- the answer

int parseTrackQueryAnswer(CInStream* in, char* status, size_t statusSize, STrackSearchResult* results, int* first,
                          int* second, int* count) {
  // The room is taken from *count before that is zeroed, because the same variable carries the
  // result. Without an array or room the head is still checked and the two numbers are read, but
  // no record is.
  const int capacity = count && *count > 0 && results ? *count : 0;
  if (count) *count = 0;
  char line[kTrackQueryLineSize];
  auto readLine = [&](int32_t& got) {
    got = streamReadLine(in, line, sizeof line);
    return got >= 0;
  };
  int32_t got = 0;
  // A line that could not be read: a read error shows what was read of it.
  auto missingLine = [&]() {
    if (got != kStreamError) return invalidAnswer(status, statusSize);
    copyText(status, statusSize, line);
    return -1;
  };
  if (!readLine(got)) return missingLine();
  if (!startsWith(line, kAnswerHead)) return invalidAnswer(status, statusSize);
  if (!readLine(got)) return missingLine();
  if (second) *second = answerNumber(line);
  if (!readLine(got)) return missingLine();
  if (first) *first = answerNumber(line);

  int records = 0;
  // Ends at a full array, the end marker or the end of the stream. With a full array the rest of
  // the answer is not read.
  while (records < capacity) {
    if (!readLine(got)) {
      if (got == kStreamError) return missingLine();
      break;  // the answer ran out of lines
    }
    if (std::strcmp(line, kAnswerEnd) == 0) break;
    if (startsWith(line, "error")) {
      copyText(status, statusSize, line);
      return -1;
    }
    if (!startsWith(line, kRecordStart)) return invalidAnswer(status, statusSize);

    STrackSearchResult& r = results[records];
    // All nine lines are read before the result is touched, so a record cut short leaves its slot
    // as it was.
    char fields[9][kTrackQueryLineSize];
    for (char* field : fields) {
      if (!readLine(got)) return missingLine();  // a record cut short
      copyText(field, kTrackQueryLineSize, line);
    }
    copyText(r.url, sizeof r.url, fields[0]);
    copyText(r.name, sizeof r.name, fields[1]);
    copyText(r.description, sizeof r.description, fields[2]);
    copyText(r.author, sizeof r.author, fields[3]);
    r.size = answerNumber(fields[4]);
    r.raceType = netServices().raceTypeFromName(fields[5]);
    // Only the first letter counts, in either case. Anything else rejects the answer, while the
    // records before it stay counted in *count.
    const char letter = fields[6][0];
    if (letter == 'P' || letter == 'p')
      r.content = 2;
    else if (letter == 'L' || letter == 'l')
      r.content = 1;
    else
      return invalidAnswer(status, statusSize);
    // The parts are taken from fixed columns: "2004-03-15" gives 2004 from column 0, 3 from column
    // 5 and 15 from column 8, each number ending at the '-' or the end of the line.
    r.year = answerNumberAt(fields[7], 0);
    r.month = answerNumberAt(fields[7], 5);
    r.day = answerNumberAt(fields[7], 8);
    r.downloads = answerNumber(fields[8]);
    const char* slash = std::strrchr(r.url, '/');
    copyText(r.fileName, sizeof r.fileName, slash ? slash + 1 : r.url);
    ++records;
    // Updated after each whole record, so an early return still reports the ones completed.
    if (count) *count = records;
  }
  return 5;
}
