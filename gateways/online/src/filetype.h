// The online service's file type id of an attachment, told by the extension
// of its file name.
#pragma once

#include <string_view>

namespace onx {

// The extension is the text after the last "." of the file name (the part
// after the last "/"), the whole name when it has none, lower-cased. The
// first of "tif"/"fax" (1), "doc" (100), "pdf" (101), "rtf" (102), "xls"
// (103), "ppt" (104), "txt" (105), "vsd" (106), "gif" (107), "jpg"/"jpeg"
// (108), "htm" (111) found in it gives the id; none gives 0.
int fileTypeId(std::u16string_view path);

}  // namespace onx
