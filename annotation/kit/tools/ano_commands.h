// bxannotate's annotation-file commands: an image, blank page or annotation
// file saved as an annotation file with a script's objects added, an
// annotation file listed, and the session that shows its base pages.
#pragma once

#include <cstdint>
#include <string>

namespace bxannotate {

// `save IN OUT.ano [--objects SCRIPT] [--flags F]`. Exit status 0 or 1.
int saveAnnotationFile(const std::string& in, const std::string& out, const std::string& script, uint16_t flags);

// `list FILE.ano`: one object a line, "PAGE TYPE L T R B [text or reference]"
// (pages from 1). Exit status 0 or 1.
int listAnnotationFile(const std::string& file);

// A session on no window, opened on `file` (an image, a blank page or an
// annotation file) and given the geometry of its first base page. The base
// images it names (an embedded one in the file itself, or in the temporary
// copy a read-only file is read from) open while it lives.
class FileSession {
 public:
  explicit FileSession(const std::string& file);
  ~FileSession();
  FileSession(const FileSession&) = delete;
  FileSession& operator=(const FileSession&) = delete;
  bool ok() const { return s_ >= 0 && opened_; }
  // The engine's code of the failed open; -1 without a session.
  int code() const { return s_ < 0 ? -1 : code_; }
  int16_t session() const { return s_; }
  // The number of the file's pages.
  int pages() const;
  // The kit reference of page0's base image and its page inside it; false
  // when there is none.
  bool baseOf(int page0, std::string& ref, int& page) const;
  // A reference as the user is shown it: the engine reads a file that
  // another program holds from a temporary copy, which it deletes at the
  // session's end; a reference into the copy's bytes names the file itself.
  std::string shown(const std::string& reference) const;

 private:
  std::string file_, copy_;
  int16_t s_ = -1;
  int code_ = 0;
  bool opened_ = false;
};

}  // namespace bxannotate
