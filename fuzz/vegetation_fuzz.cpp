// Fuzz target for the vegetation file: the input is the text of a level's
// ".veg" file, read with the non-fatal reader over the terrain; a file that
// reads sets the trees up and is written back and read again. Setting the
// trees up loads the models the file names, and a model that cannot be read
// stops the program: here every model name finds one small tree model.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>
#include <string>
#include <unistd.h>

#include "app/game_hooks.h"
#include "foundation/files/file_layer.h"
#include "foundation/io/streams.h"
#include "foundation/system/text_format.h"
#include "render/model_writer.h"
#include "world/ground.h"
#include "world/vegetation.h"
#include "world/water.h"

namespace {

char gTreeModelPath[kMaxPathLength];

// Any model the file names (in the folder "models") is the one tree model;
// the rest is on disk.
int anyTreeModel(SFileInfo* info) {
  if (strncasecmp(info->name, "models\\", 7) != 0) return getDiskFileInfo(info);
  SFileInfo model;
  copyText(model.name, sizeof model.name, gTreeModelPath);
  if (!getDiskFileInfo(&model)) return 0;
  copyText(info->physicalPath, sizeof info->physicalPath, model.physicalPath);
  info->offset = 0;
  info->size = model.size;
  info->inArchive = 0;
  return 1;
}

void writeTreeModel() {
  char folder[] = "/tmp/vegetation_fuzz.XXXXXX";
  if (!mkdtemp(folder)) std::abort();
  formatText(gTreeModelPath, sizeof gTreeModelPath, "%s/tree.smf", folder);
  SMeshDescription mesh;
  mesh.vertices = {{-2, 0, 0, 0, 0, 1, 0, 1}, {2, 0, 0, 0, 0, 1, 1, 1}, {0, 6, 0, 0, 0, 1, 0.5f, 0}};
  mesh.faces = {0, 1, 2};
  if (!writeModelFile(gTreeModelPath, writeMultiPartText({mesh}))) std::abort();
  static char sFolder[sizeof folder];
  copyText(sFolder, sizeof sFolder, folder);
  std::atexit([] {
    std::remove(gTreeModelPath);
    rmdir(sFolder);
  });
  addGetFileInfoHook(anyTreeModel);
}

void prepare() {
  static bool done = false;
  if (done) return;
  done = true;
  setenv("DUNECREST_MESSAGES", "stderr", 0);
  setenv("DUNECREST_DEBUG_LOG", "/dev/null", 0);
  registerGameLibraryHooks();
  writeTreeModel();
  gGround->init();
  setWaterLevel(0.0f, true);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 16)) return 0;
  prepare();
  resetTreeSettings();
  CInStreamMemory in;
  in.open(data, int32_t(size));
  char error[256];
  if (!gGround->tryReadVegetation(&in, error, sizeof error)) return 0;
  COutStreamMemory out;
  if (!gGround->writeVegetation(&out)) std::abort();
  CInStreamMemory again;
  again.open(out.data(), out.size());
  // What the writer writes, the reader takes.
  if (!gGround->tryReadVegetation(&again, error, sizeof error)) std::abort();
  return 0;
}
