// The room a note's text needs as a burn lays it out, for tests that check
// what other sessions (files read, views at a zoom) made of the note.
#pragma once

#include <cstdint>
#include <vector>

#include "vad32an.h"

namespace notetest {

// The height the text of `note` (in `session`) needs at 100 %: the note
// with its record, text and width added to a session of a page at 100 % and
// `resolution` dpi, with room below, and grown there. -1 when it cannot be had.
inline int32_t roomAt100(int16_t session, uint32_t note, int16_t resolution = 204) {
  _ann_base_record_struct base{};
  _ann_post_record_struct rec{};
  if (!an_GetIndexBase(session, note, &base) || an_GetPostObj(session, note, &rec) != 0) return -1;
  std::vector<char> text(size_t(rec.textLength) + 2, '\0');
  if (an_GetPostStringProperty(session, note, text.data(), int16_t(text.size())) < 0) return -1;
  _ann_env_struct env{};
  env.hBitmap = 1;
  env.clientWidth = env.clientHeight = env.scaledWidth = env.scaledHeight = 1;
  env.imageWidth = env.imageHeight = 32000;
  env.scale = env.aspect = 100;
  env.resolution = resolution;
  const int16_t s = an_AnnotationInit(&env);
  if (s < 0) return -1;
  base.page = 0;
  base.top = 100;
  base.bottom = 101;
  int32_t room = -1;
  _ann_base_record_struct grown{};
  if (const uint32_t h = an_AddPostObj(s, 0, &base, &rec, text.data()); h && an_GetIndexBase(s, h, &grown))
    room = grown.bottom - grown.top;
  an_AnnotationShutdown(s, 0);
  return room;
}

}  // namespace notetest
