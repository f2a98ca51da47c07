// bxannotate's annotation scripts and renders: objects from a script added
// to a session, and a page's objects (an annotation file's, a script's)
// drawn over it by the annotation engine, in colour or as black-and-white
// burn-in.
#pragma once

#include <QImage>

class QFile;

#include <cstdint>
#include <string>
#include <vector>

namespace bxannotate {

// How the page was rendered: its unrotated size at 100 %, its number from
// 0, the scale, stretch (aspect) and rotation of the rendered image, and
// the turn (clockwise, in degrees) given to the image once drawn.
struct PageView {
  int imageWidth = 0, imageHeight = 0;
  int page0 = 0;
  int scale = 100, aspect = 100, rotation = 0, resolution = 0;
  int turn = 0;
};

// Adds the script's objects to the session (its page0 the default page).
// The whole script is read first: a bad line is reported by number on
// stderr and nothing is added. With pages >= 0 a line on a page beyond them
// is a bad line. False on any failure.
bool addScript(int16_t session, uint32_t dc, const std::string& script, int page0, int pages = -1);

// Opens a w32::userfile::Target's work file for Qt by its descriptor:
// Qt spells names as UTF-8 and cannot name one under a folder with other
// bytes. False with errno set.
bool openWork(QFile& file, const std::string& workPath);

// Draws the objects of the annotation file `anoFile` (when not empty) and
// then the script's (when not empty) over `page`, turns it by view.turn and
// writes the PNG to `out` (see writePng; `source` the file drawn); with
// `mono` in black and white onto the page one bit a pixel, as burn-in draws
// them; `own` are refused as the output. A bad line is reported by number and nothing is written. Exit
// status: 0 done, 1 failed (also when the page or its drawing needs more
// memory than there is).
int renderObjects(const QImage& page, const PageView& view, const std::string& script, const std::string& anoFile,
                  bool mono, const std::string& out, const std::string& source, const std::vector<std::string>& own);

// Writes the image as a PNG to `out` through a w32::userfile::Target (a new
// file takes the mode of `source` within the umask); `own` (the files drawn)
// are refused as the output. False (on stderr, naming the file and why) when
// it cannot be written; nothing is then left.
bool writePng(const QImage& image, const std::string& out, const std::string& source,
              const std::vector<std::string>& own);

}  // namespace bxannotate
