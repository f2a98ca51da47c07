// bxannotate's annotation-file commands: an image, blank page or annotation
// file saved as an annotation file with a script's objects added, an
// annotation file listed, and the base page an annotation file shows.
#pragma once

#include <cstdint>
#include <string>

namespace bxannotate {

// `save IN OUT.ano [--objects SCRIPT] [--flags F]`. Exit status 0 or 1.
int saveAnnotationFile(const std::string& in, const std::string& out, const std::string& script, uint16_t flags);

// `list FILE.ano`: one object a line, "PAGE TYPE L T R B [text or reference]"
// (pages from 1). Exit status 0 or 1.
int listAnnotationFile(const std::string& file);

// The reference of page0's base image and its page inside it; false when
// the file cannot be read.
bool basePageOf(const std::string& anoFile, int page0, std::string& reference, int& basePage);

}  // namespace bxannotate
