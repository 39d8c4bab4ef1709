// The anchor of the end-to-end scene benchmark: reads a file in 1 MiB
// chunks into one text and parses it with picojson, nothing else.
//
//   scene_parse_alone FILE     exit 0 when the text parsed, 1 when not
#include <cstdio>
#include <string>
#include <vector>

#include <picojson.h>

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: scene_parse_alone FILE\n");
    return 2;
  }
  std::FILE* file = std::fopen(argv[1], "rb");
  if (!file) {
    std::fprintf(stderr, "scene_parse_alone: cannot open %s\n", argv[1]);
    return 2;
  }
  std::vector<char> chunk(1 << 20);
  std::string text;
  for (size_t got; (got = std::fread(chunk.data(), 1, chunk.size(), file)) > 0;) text.append(chunk.data(), got);
  std::fclose(file);

  picojson::value document;
  const std::string error = picojson::parse(document, text);
  if (!error.empty()) {
    std::fprintf(stderr, "scene_parse_alone: %s\n", error.c_str());
    return 1;
  }
  std::printf("%zu top-level members\n", document.is<picojson::object>() ? document.get<picojson::object>().size() : 0);
  return 0;
}
