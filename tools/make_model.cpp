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

namespace {

std::string lowerExtension(const std::string& path) {
  const size_t dot = path.rfind('.');
  std::string extension = dot == std::string::npos ? "" : path.substr(dot + 1);
  for (char& c : extension) c = char(std::tolower(static_cast<unsigned char>(c)));
  return extension;
}

int usage() {
  std::fprintf(stderr, "usage: make_model [-f simple|multi|bin|kfm] <description> <output>\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  std::string form;
  std::vector<std::string> paths;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "-f") == 0 && i + 1 < argc) {
      form = argv[++i];
    } else {
      paths.push_back(argv[i]);
    }
  }
  if (paths.size() != 2) return usage();
  if (form.empty()) {
    const std::string extension = lowerExtension(paths[1]);
    form = extension == "bin" ? "bin" : extension == "kfm" ? "kfm" : "multi";
  }
  std::ifstream input(paths[0], std::ios::binary);
  if (!input) {
    std::fprintf(stderr, "make_model: cannot read %s\n", paths[0].c_str());
    return 1;
  }
  std::stringstream text;
  text << input.rdbuf();
  std::vector<SMeshDescription> parts;
  std::string error;
  if (!parseMeshDescription(text.str(), parts, error)) {
    std::fprintf(stderr, "make_model: %s: %s\n", paths[0].c_str(), error.c_str());
    return 1;
  }
  bool written = false;
  if (form == "simple") {
    written = writeModelFile(paths[1], writeSimpleModelText(parts[0]));
  } else if (form == "multi") {
    written = writeModelFile(paths[1], writeMultiPartText(parts));
  } else if (form == "bin") {
    written = writeModelFile(paths[1], writeBinaryModel(binaryModelFromParts(parts)));
  } else if (form == "kfm") {
    written = writeModelFile(paths[1], writeKeyFrameModel(keyFrameModelFromParts(parts)));
  } else {
    return usage();
  }
  if (!written) {
    std::fprintf(stderr, "make_model: cannot write %s\n", paths[1].c_str());
    return 1;
  }
  return 0;
}
