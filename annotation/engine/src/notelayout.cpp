// Laying a note's text out: line breaks, justification, the inverse-video
// selection and the caret's place, recorded into a memory metafile.
#include <algorithm>

#include "note.h"
#include "raster.h"

namespace vad32an {

namespace {

struct Line {
  int first = 0;      // first index (blanks skipped after a wrap included)
  int shown = 0;      // first byte written
  int shownEnd = 0;   // end of the bytes written (trailing blanks and CR dropped)
  int end = 0;        // index after the line's last byte (the LF's index for a broken line)
  bool lineFeed = false;
  bool wrapped = false;
};

bool isBlank(char c) { return c == ' '; }

// Breaks the text for a box `width` logical units wide.
std::vector<Line> breakLines(const std::string& t, const gdi::DrawContext& dc, int32_t width) {
  std::vector<Line> lines;
  const int n = int(t.size());
  int i = 0;
  bool afterWrap = false;
  while (true) {
    Line line;
    line.first = i;
    if (afterWrap)
      while (i < n && isBlank(t[size_t(i)])) ++i;
    line.shown = i;
    int j = i;
    while (j < n && t[size_t(j)] != '\n') {
      int k = j;
      while (k < n && !isBlank(t[size_t(k)]) && t[size_t(k)] != '\n') ++k;
      while (k < n && isBlank(t[size_t(k)])) ++k;
      // The line through this word, its trailing blanks not counted.
      int e = k;
      while (e > line.shown && isBlank(t[size_t(e - 1)])) --e;
      const int32_t w = dc.textExtent(std::string_view(t).substr(size_t(line.shown), size_t(e - line.shown)));
      if (w >= width && j > line.shown) break;  // this word begins the next line
      j = k;
      if (w >= width) break;  // a single long word stays alone
    }
    line.end = j;
    line.lineFeed = j < n && t[size_t(j)] == '\n';
    line.wrapped = !line.lineFeed && j < n;
    int e = j;
    while (e > line.shown && isBlank(t[size_t(e - 1)])) --e;
    if (e > line.shown && t[size_t(e - 1)] == '\r') --e;
    line.shownEnd = e;
    lines.push_back(line);
    if (line.lineFeed) {
      i = j + 1;
      afterWrap = false;
      continue;  // a text ending with LF gets its empty last line
    }
    if (j >= n) break;
    i = j;
    afterWrap = true;
  }
  return lines;
}

// A word wider than the box, shortened for display by the justification.
void shorten(const std::string& t, Line& l, const gdi::DrawContext& dc, int32_t width, int just) {
  bool fromEnd = true;
  while (l.shownEnd > l.shown &&
         dc.textExtent(std::string_view(t).substr(size_t(l.shown), size_t(l.shownEnd - l.shown))) > width) {
    if (just == 2)
      ++l.shown;
    else if (just == 1) {
      if (fromEnd)
        --l.shownEnd;
      else
        ++l.shown;
      fromEnd = !fromEnd;
    } else
      --l.shownEnd;
  }
}

}  // namespace

int16_t measureLineHeight(const gdi::LogFont& lf) {
  gdi::DrawContext dc;  // MM_TEXT: logical units are image pixels
  if (!dc.selectFont(lf)) return 0;
  const gdi::TextMetric tm = dc.textMetrics();
  return int16_t(tm.tmHeight + tm.tmExternalLeading);
}

int32_t noteNeededHeight(const NoteRecord& r, int32_t boxWidth) {
  gdi::DrawContext dc;  // MM_TEXT: logical units are image pixels
  dc.selectFont(r.font);
  const int32_t lh = std::max<int32_t>(1, measureLineHeight(r.font));
  const int32_t lines = int32_t(breakLines(r.text, dc, std::max(1, boxWidth)).size());
  return 2 * (r.width + r.borderWidth) + lines * lh;
}

NoteLayout layoutNote(const Session& s, NoteRecord& r, int32_t boxWidth, int32_t boxHeight, bool mono) {
  NoteLayout out;
  auto mf = std::make_shared<gdi::Metafile>();
  gdi::DrawContext dc;
  dc.mapping() = gdi::Mapping::noteScale(s.scale, s.aspect);
  const gdi::Mapping& map = dc.mapping();
  const int just = r.just <= 3 ? r.just : 0;
  const QRgb text = mono ? 0xFF000000 : gdi::quadToRgb(r.textColour);
  const QRgb fill = mono ? 0xFFFFFFFF : gdi::quadToRgb(r.fillColour);
  const int32_t inset = r.width + r.borderWidth;
  const int32_t bw = map.widthToLogical(boxWidth), bh = map.heightToLogical(boxHeight);
  const int32_t left = inset, top = inset;

  // 1. Layout words.
  r.lineFirst = r.lineLast = 0;
  r.aboveFirst = r.aboveLast = r.belowFirst = r.belowLast = -1;
  // 2. The font and colours.
  dc.selectFont(r.font);
  mf->selectFont(r.font);
  mf->setBkColor(fill);
  mf->setTextColor(text);
  mf->setBkMode(gdi::OPAQUE);
  const int32_t lh = std::max<int32_t>(1, measureLineHeight(r.font));
  r.lineHeight = int16_t(lh);

  const std::string& t = r.text;
  const int n = int(t.size());
  const int caret = std::clamp<int>(r.caret, 0, n);
  const int selA = std::clamp<int>(std::min(r.selStart, r.selEnd), 0, n);
  const int selB = std::clamp<int>(std::max(r.selStart, r.selEnd), 0, n);
  if (n == 0) {
    r.caretLine = 0;
    r.caretX = int16_t(just == 1 ? boxWidth / 2 : just == 2 ? boxWidth : 0);
  } else {
    r.caretLine = -1;
  }

  // 3. Lines.
  std::vector<Line> lines = breakLines(t, dc, std::max(1, bw));
  int32_t y = top;
  int32_t lastWritten = top;
  for (size_t li = 0; li < lines.size(); ++li) {
    Line& l = lines[li];
    shorten(t, l, dc, bw, just);
    const std::string_view shown = std::string_view(t).substr(size_t(l.shown), size_t(l.shownEnd - l.shown));
    // 4. Placement.
    int32_t breaks = 0;
    if (just == 3 && l.wrapped)
      for (char c : shown) breaks += isBlank(c) ? 1 : 0;
    const int32_t lw = dc.textExtent(shown);
    int32_t x = left;
    if (just == 1) x = left + (bw - lw) / 2;
    if (just == 2) x = left + bw - lw;
    const bool spread = breaks > 0 && bw > lw;
    const int32_t extra = spread ? bw - lw : 0;
    const int32_t drawnWidth = lw + extra;
    // 6. The caret: its line, that line's ends and its neighbours.
    const int lastIndex = l.end;
    const bool last = li + 1 == lines.size();
    const bool here = caret >= l.first && (caret < lastIndex || (caret == lastIndex && (last || l.lineFeed || r.atLineEnd)));
    if (here && r.caretLine == -1) {
      r.caretLine = int16_t(li);
      r.lineFirst = int16_t(l.first);
      r.lineLast = int16_t(lastIndex);
      if (li > 0) {
        r.aboveFirst = int16_t(lines[li - 1].first);
        r.aboveLast = int16_t(lines[li - 1].end);
      }
      if (!last) {
        r.belowFirst = int16_t(lines[li + 1].first);
        r.belowLast = int16_t(lines[li + 1].end);
      }
      dc.setTextJustification(extra, breaks);
      const int upto = std::clamp(caret, l.shown, l.shownEnd);
      const int32_t cx = x - left + dc.textExtent(std::string_view(t).substr(size_t(l.shown), size_t(upto - l.shown)));
      dc.setTextJustification(0, 0);
      r.caretX = int16_t(map.widthToDevice(std::max(0, cx)));
      if (y >= top + bh && y > top) r.caretLine = -1;  // below the box: not shown
    }
    // 5. Writing, the selection in inverse video; 7. only lines starting inside the box.
    if (y < top + bh || y == top) {
      if (spread) mf->setTextJustification(extra, breaks);
      dc.setTextJustification(extra, breaks);
      int32_t cx = x;
      int from = l.shown;
      while (from < l.shownEnd) {
        const bool inSel = from >= selA && from < selB;
        int to = from;
        while (to < l.shownEnd && ((to >= selA && to < selB) == inSel)) ++to;
        const std::string_view run = std::string_view(t).substr(size_t(from), size_t(to - from));
        const int32_t w = dc.textExtent(run);
        if (inSel) {
          mf->setBkColor(text);
          mf->setTextColor(fill);
        }
        mf->textOut(cx, y, run);
        dc.textOut(cx, y, run);
        if (inSel) {
          mf->setBkColor(fill);
          mf->setTextColor(text);
        }
        cx += w;
        from = to;
      }
      if (spread) mf->setTextJustification(0, 0);
      dc.setTextJustification(0, 0);
      const int32_t bottom = y + lh;
      if (x > left) mf->polygon({{left, y}, {x - 1, y}, {x - 1, bottom - 1}, {left, bottom - 1}}, fill);
      if (x + drawnWidth < left + bw)
        mf->polygon({{x + drawnWidth, y}, {left + bw, y}, {left + bw, bottom - 1}, {x + drawnWidth, bottom - 1}}, fill);
      lastWritten = bottom;
    }
    y += lh;
  }
  if (lastWritten < top + bh) mf->polygon({{left, lastWritten}, {left + bw, lastWritten}, {left + bw, top + bh}, {left, top + bh}}, fill);
  out.metafile = std::move(mf);
  out.neededHeight = y + inset;
  return out;
}

}  // namespace vad32an
