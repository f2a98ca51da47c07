// The module's texts and the string modules that give them in another
// language. A string module is a resource module whose data 1 is the
// language table: a word count (at most 100 used), a word default language,
// then count pairs of words (language id, string id base); a language's
// texts are its base plus the text numbers.
#include <dlfcn.h>

#include <array>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "model.h"
#include "texts.h"
#include "ulvhlps/resource.h"

namespace vad32an {

namespace {

constexpr int kTextSize = 256;
constexpr int kIds[] = {101, 200, 202, 203, 204, 205, 206, 207, 208};
constexpr size_t kMaxLanguages = 100;

const char* english(int id) {
  switch (id) {
    case 101: return "Error";
    case 200: return "failed to initialize engine";
    case 202: return "Unable to retrieve base page file name, file %s";
    case 203: return "Bitmap format not supported for rotation:\nbmBitsPixel == %d\nbmPlanes == %d";
    case 204: return "Unknown\n";
    case 205: return "File not found:  %s";
    case 206: return "Invalid actualAnnType tag == %c";
    case 207: return "Failed to load base page file:%s";
    case 208: return "Notes longer than 30000 characters were cut to their first 30000 in %s";
    default: return "";
  }
}

int slotOf(int id) {
  for (size_t i = 0; i < std::size(kIds); ++i)
    if (kIds[i] == id) return static_cast<int>(i);
  return -1;
}

struct Texts {
  std::array<std::array<char, kTextSize>, std::size(kIds)> buffers{};
  std::string folder;
  bool attached = false;
};

Texts& texts() {
  static Texts t;
  return t;
}

void useEnglish() {
  for (size_t i = 0; i < std::size(kIds); ++i) {
    auto& b = texts().buffers[i];
    std::strncpy(b.data(), english(kIds[i]), kTextSize - 1);
    b[kTextSize - 1] = 0;
  }
}

std::string moduleFolder() {
  if (!texts().folder.empty()) return texts().folder;
  Dl_info info{};
  if (!dladdr(reinterpret_cast<void*>(&an_SetLanguage), &info) || !info.dli_fname) return {};
  std::string path = info.dli_fname;
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string(".") : path.substr(0, slash);
}

// A loaded string module, freed when it goes out of scope.
class StringModule {
 public:
  StringModule() {
    const std::string folder = moduleFolder();
    if (folder.empty()) return;
    for (const char* name : {"VO32RUD.dll", "VAD32STR.dll"}) {
      module_ = ulvhlps::res::loadmodule((folder + "/" + name).c_str());
      if (module_) return;
    }
  }
  ~StringModule() {
    if (module_) ulvhlps::res::freemodule(module_);
  }
  StringModule(const StringModule&) = delete;
  StringModule& operator=(const StringModule&) = delete;

  explicit operator bool() const { return module_ != nullptr; }

  // The table's default language and its (language, base) pairs; false
  // when the module has no table.
  bool table(uint16_t& defaultLanguage, std::vector<std::pair<uint16_t, uint16_t>>& pairs) const {
    auto m = ulvhlps::res::find(module_);
    if (!m) return false;
    auto it = m->data.find(1);
    if (it == m->data.end() || it->second.size() < 4) return false;
    const std::vector<uint8_t>& d = it->second;
    auto word = [&](size_t at) { return static_cast<uint16_t>(d[at] | (d[at + 1] << 8)); };
    const size_t count = std::min<size_t>(word(0), kMaxLanguages);
    defaultLanguage = word(2);
    pairs.assign(count, {0xFFFF, 0xFFFF});
    for (size_t i = 0; i < count && 4 + i * 4 + 3 < d.size(); ++i) pairs[i] = {word(4 + i * 4), word(6 + i * 4)};
    return true;
  }

  bool load(unsigned id, char* buffer) const {
    return ulvhlps::res::loadstringa(module_, id, buffer, kTextSize) > 0;
  }

 private:
  w32::HMODULE module_ = nullptr;
};

int16_t setLanguage(int16_t language) {
  if (language < 0) {
    useEnglish();
    return -1;
  }
  StringModule module;
  uint16_t defaultLanguage = 0;
  std::vector<std::pair<uint16_t, uint16_t>> pairs;
  if (!module || !module.table(defaultLanguage, pairs)) {
    useEnglish();
    return -1;
  }
  int16_t result = -1;
  int base = -1;
  for (const auto& [lang, b] : pairs)
    if (lang == static_cast<uint16_t>(language)) {
      base = b;
      result = language;
      break;
    }
  if (base < 0) {
    useEnglish();
    return -1;
  }
  char probe[kTextSize];
  if (!module.load(base + 200, probe)) {
    // The first entry's texts, else the built-in ones.
    if (!pairs.empty() && pairs[0].second != 0xFFFF && module.load(pairs[0].second + 200, probe)) {
      base = pairs[0].second;
      result = 0;
    } else {
      useEnglish();
      return -1;
    }
  }
  for (size_t i = 0; i < std::size(kIds); ++i) {
    auto& b = texts().buffers[i];
    // A text the module lacks keeps the built-in one rather than none.
    if (!module.load(base + kIds[i], b.data())) std::strncpy(b.data(), english(kIds[i]), kTextSize - 1);
  }
  return result;
}

// What loading the module does: the English texts, then the language the
// string module names as its default (ids of 100 and more mean 0).
void attach() {
  Texts& t = texts();
  if (t.attached) return;
  t.attached = true;
  useEnglish();
  uint16_t defaultLanguage = 0;
  std::vector<std::pair<uint16_t, uint16_t>> pairs;
  {
    StringModule module;
    if (!module || !module.table(defaultLanguage, pairs)) return;
  }
  setLanguage(static_cast<int16_t>(defaultLanguage < 100 ? defaultLanguage : 0));
}

}  // namespace

std::string moduleText(int id) {
  attach();
  const int slot = slotOf(id);
  return slot < 0 ? std::string() : std::string(texts().buffers[slot].data());
}

void setStringModuleFolder(const std::string& folder) {
  texts().folder = folder;
  texts().attached = false;
}

}  // namespace vad32an

using namespace vad32an;

VAD32AN_API int16_t an_SetLanguage(int16_t language) {
  attach();
  return setLanguage(language);
}
