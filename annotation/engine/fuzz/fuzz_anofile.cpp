// Outside input for the engine's file reader: the bytes as an .ano file
// opened into a session (pages, base images, every object type), then
// saved beside it and in place and closed. Every outcome must be a code.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "vad32an.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::string folder = [] {
    char templ[] = "/tmp/fuzz_anofile.XXXXXX";
    const char* d = mkdtemp(templ);
    return std::string(d ? d : "/tmp");
  }();
  const std::string in = folder + "/in.ano", out = folder + "/out.ano";
  // The folder and the side files a save leaves in it go when the run ends.
  static const bool cleanup = [] {
    return std::atexit([] {
      std::error_code ec;
      if (folder != "/tmp") std::filesystem::remove_all(folder, ec);
    }) == 0;
  }();
  (void)cleanup;
  if (FILE* f = std::fopen(in.c_str(), "wb")) {
    std::fwrite(data, 1, size, f);
    std::fclose(f);
  }
  _ann_env_struct env{};
  env.hBitmap = 1;
  env.imageWidth = env.scaledWidth = 1728;
  env.imageHeight = env.scaledHeight = 2200;
  env.aspect = env.scale = 100;
  env.resolution = 204;
  const int16_t s = an_AnnotationInit(&env);
  if (s < 0) return 0;
  if (an_AnnotationOpen(s, 0, in.c_str(), 0, nullptr) == 0) {
    an_NumberOfPages(s);
    an_AnnotationSave(s, 0, out.c_str(), 0);
    an_AnnotationSave(s, 0, in.c_str(), ANO_SAVE_EMBED_STAMPS | ANO_SAVE_LINK_BASE);
    an_AnnotationClose(s);
  }
  an_AnnotationShutdown(s, 0);
  // Each input starts from an empty folder: no side file of an earlier one.
  std::error_code ec;
  if (folder != "/tmp")
    for (const auto& e : std::filesystem::directory_iterator(folder, ec))
      if (e.path() != in) std::filesystem::remove_all(e.path(), ec);
  return 0;
}
