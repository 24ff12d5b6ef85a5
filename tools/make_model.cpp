// Writes a model file from a mesh description.
//
//   make_model [-f simple|multi|bin|kfm] <description> <output>
//
// The description holds parts ("part NAME"), their texture, material,
// frame count, vertices ("v x y z nx ny nz u v") and faces ("f a b c"); see
// model_writer.h. Without -f the output's extension chooses the form: ".bin"
// the tagged binary form, ".kfm" the key-frame form, anything else the
// multi-part text form ("simple" writes the first part alone).
#include <cctype>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "render/model_writer.h"
#include "tool_options.h"

namespace {

std::string lowerExtension(const std::string& path) {
  const size_t dot = path.rfind('.');
  std::string extension = dot == std::string::npos ? "" : path.substr(dot + 1);
  for (char& c : extension) c = char(std::tolower(static_cast<unsigned char>(c)));
  return extension;
}

constexpr const char* kUsage =
    "usage: make_model [-f simple|multi|bin|kfm] <description> <output>\n"
    "Writes a model file from a mesh description; without -f the output's extension chooses the form.\n";

}  // namespace

int main(int argc, char** argv) {
  const char* formOption = nullptr;
  std::vector<const char*> paths;
  const int refused = readToolArguments(argc, argv, "make_model", kUsage, {{"-f", &formOption}}, paths, 2, 2);
  if (refused >= 0) return refused;
  std::string form = formOption ? formOption : "";
  if (form.empty()) {
    const std::string extension = lowerExtension(paths[1]);
    form = extension == "bin" ? "bin" : extension == "kfm" ? "kfm" : "multi";
  }
  if (form != "simple" && form != "multi" && form != "bin" && form != "kfm") {
    std::fprintf(stderr, "make_model: unknown form '%s'\n%s", form.c_str(), kUsage);
    return 2;
  }
  std::ifstream input(paths[0], std::ios::binary);
  if (!input) {
    std::fprintf(stderr, "make_model: cannot read %s\n", paths[0]);
    return 1;
  }
  std::stringstream text;
  text << input.rdbuf();
  std::vector<SMeshDescription> parts;
  std::string error;
  if (!parseMeshDescription(text.str(), parts, error)) {
    std::fprintf(stderr, "make_model: %s: %s\n", paths[0], error.c_str());
    return 1;
  }
  bool written = false;
  if (form == "simple") {
    written = writeModelFile(paths[1], writeSimpleModelText(parts[0]));
  } else if (form == "multi") {
    written = writeModelFile(paths[1], writeMultiPartText(parts));
  } else if (form == "bin") {
    written = writeModelFile(paths[1], writeBinaryModel(binaryModelFromParts(parts)));
  } else {
    written = writeModelFile(paths[1], writeKeyFrameModel(keyFrameModelFromParts(parts)));
  }
  if (!written) {
    std::fprintf(stderr, "make_model: cannot write %s\n", paths[1]);
    return 1;
  }
  return 0;
}
