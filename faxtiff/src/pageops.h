// The page operations of page processing, in place on a page buffer of
// 216-byte lines (1728 pixels, most significant bit first, set bit white):
// the 3 x 3 clean-up filter, the merge of line pairs, the header and footer
// bands, and the expansion of a header template.
#pragma once

#include <cstdint>
#include <string>

#include "faxtiff/bitmap.h"
#include "w32/types.h"

namespace bxpages {

// Each output pixel white when more than `threshold` of the nine pixels
// around it (outside the page counts as white) are white. False when the
// page has fewer than two lines or no memory for the copy (page unchanged).
bool enhancepage(std::uint8_t* page, int lines, int threshold);
// Lines 2k and 2k+1 both become their AND, for every whole pair.
void interpolatepage(std::uint8_t* page, int lines);
// Draws the text band over lines 0.. (header) or ending at line lines-2
// (footer). False when nothing was drawn; *broken (when given) then tells
// whether the text could not be drawn at all (no surface or font, the text
// module missing) rather than not fit the page, and *why (when given and
// known) what could not be had.
bool drawband(std::uint8_t* page, int lines, const rendertext_s& text, const std::u16string& linetext, bool footer,
              bool* broken = nullptr, std::string* why = nullptr);

// The clock of the "<time>", "<date>" and "<longdate>" tokens: fills the
// local time; null restores the system clock. For tests.
using processclock_f = void (*)(w32::SYSTEMTIME* now);
void setprocessclock(processclock_f clock);

// Expands "<page>", "<totalpages>", "<time>", "<date>", "<longdate>" (any
// case), splits at "|" with eight blanks between the pieces and two blanks
// around the whole, at most 510 characters.
std::u16string headerline(const char16_t* tmpl, int page, int totalpages);

}  // namespace bxpages
