/*
 * Moves the viewer's settings between memory and the current user's registry profile, and supplies
 * the tool values of a first run. One table of accessors, built once, pairs profile keys with
 * settings members; load, save and the snapshot between them all walk it, so an entry added there
 * takes part in all three. Run load before save, since save finds out what changed by comparing
 * with the snapshot load took. The window position and the palette bars are handled apart from the
 * table. Menu commands and annotation views change only the values in memory, which reach the
 * registry when save runs.
 */
#include "viewer/settings.h"

#include <cstring>
#include <functional>
#include <vector>

#include "ulvhlps/registry.h"
#include "viewer/wire.h"
#include "w32/text.h"

namespace viewer {
namespace {

using ulvhlps::registry_c;

// The Win32 SRCAND raster operation, which combines source and destination with a bitwise AND:
// white source pixels leave the destination as it is, black ones turn it black.
constexpr std::uint32_t kSrcAnd = 0x008800C6;

// Starts from a value-initialised record, so members that are not passed in, such as viewMode and
// page, hold what b{} gives them and not stack garbage.
_ann_base_record_struct baseOf(std::uint16_t type, std::uint32_t colour, std::uint16_t opaque) {
    _ann_base_record_struct b{};
    b.type = type;
    b.colour = colour;
    b.opaque = opaque;
    return b;
}

// Ties one registry value to one setting. The text flag decides which pair of functions is filled:
// get and set for numbers, getText and setText for strings. The other pair stays empty, and
// calling an empty std::function throws, so test the flag first. The names are bare pointers and
// must outlive the Field; string literals do.
struct Field {
    const char16_t* section;
    const char16_t* key;       // as read
    const char16_t* writeKey;  // as written (the same value: names compare without case)
    bool text = false;
    std::function<int(const CViewerSettings&)> get;
    std::function<void(CViewerSettings&, int)> set;
    std::function<std::u16string(const CViewerSettings&)> getText;
    std::function<void(CViewerSettings&, const std::u16string&)> setText;
};

// Builds a numeric entry from one accessor that returns a reference to the member, so reading and
// writing cannot drift apart. Without a writeKey the value is written under the name it is read
// by.
template <class Access>
Field intField(const char16_t* section, const char16_t* key, Access access, const char16_t* writeKey = nullptr) {
    Field f{section, key, writeKey ? writeKey : key};
    f.get = [access](const CViewerSettings& s) {
        // The accessor takes a non-const reference because set shares it. The cast is used only to
        // read here, so the settings object is not changed.
        return static_cast<int>(access(const_cast<CViewerSettings&>(s)));
    };
    f.set = [access](CViewerSettings& s, int v) {
        auto& field = access(s);
        // Converts to the member's own type, whatever its width. A registry number too large for a
        // narrower member does not survive the conversion unchanged.
        field = static_cast<std::remove_reference_t<decltype(field)>>(v);
    };
    return f;
}

// Builds a string entry from a pointer to member, so it serves only strings that sit directly in
// CViewerSettings. Text nested deeper, like the font face name, needs its own functions.
Field textField(const char16_t* section, const char16_t* key, std::u16string CViewerSettings::*member) {
    Field f{section, key, key, true};
    f.getText = [member](const CViewerSettings& s) { return s.*member; };
    f.setText = [member](CViewerSettings& s, const std::u16string& v) { s.*member = v; };
    return f;
}

// One colour component of a colour word: shift 16 red, 8 green, 0 blue.
template <class Access>
Field colourField(const char16_t* section, const char16_t* key, int shift, Access access,
                  const char16_t* writeKey = nullptr) {
    Field f{section, key, writeKey ? writeKey : key};
    f.get = [access, shift](const CViewerSettings& s) {
        // The shift is done before the mask. With the word 0x00FFC2FF and shift 8 the result is
        // 0xC2, that is 194.
        return static_cast<int>(access(const_cast<CViewerSettings&>(s)) >> shift & 0xFF);
    };
    f.set = [access, shift](CViewerSettings& s, int v) {
        std::uint32_t& word = access(s);
        // Clears one byte of the word and puts the new component there, leaving the other
        // components and the top byte alone. Setting 16 at shift 8 turns 0x00FFC2FF into
        // 0x00FF10FF. Only the low eight bits of v count, so 300 is stored as 44.
        word = (word & ~(0xFFu << shift)) | (static_cast<std::uint32_t>(v & 0xFF) << shift);
    };
    return f;
}

// Makes an accessor for a member path. The auto& return type matters: plain auto would hand back a
// copy, and the setters need the member itself.
#define ACCESS(expr) [](CViewerSettings& s) -> auto& { return s.expr; }

// The keys of the base record (colour, opaque, view mode) of one tool.
template <class Access>
void addBase(std::vector<Field>& t, const char16_t* sec, Access base, bool capitalColour) {
    // The three colour entries share this word. Each setter replaces only its own byte, so they
    // can be loaded one after another without losing a component.
    auto colour = [base](CViewerSettings& s) -> std::uint32_t& { return base(s).colour; };
    t.push_back(colourField(sec, u"colorRed", 16, colour, capitalColour ? u"ColorRed" : nullptr));
    t.push_back(colourField(sec, u"colorGreen", 8, colour, capitalColour ? u"ColorGreen" : nullptr));
    t.push_back(colourField(sec, u"colorBlue", 0, colour, capitalColour ? u"ColorBlue" : nullptr));
    t.push_back(intField(sec, u"opaque", [base](CViewerSettings& s) -> auto& { return base(s).opaque; }));
    t.push_back(intField(sec, u"view_mode", [base](CViewerSettings& s) -> auto& { return base(s).viewMode; }));
}

// Takes an accessor to the colour word itself, so the shape tools and the note can share it
// although their records differ.
template <class Access>
void addFill(std::vector<Field>& t, const char16_t* sec, Access fill) {
    t.push_back(colourField(sec, u"fillcolorRed", 16, fill));
    t.push_back(colourField(sec, u"fillcolorGreen", 8, fill));
    t.push_back(colourField(sec, u"fillcolorBlue", 0, fill));
}

// A shape tool's section (highlight, rectangle, circle): base record, width,
// filled, fill colour, raster operation.
template <class Base, class Shape>
void addShape(std::vector<Field>& t, const char16_t* sec, Base base, Shape shape) {
    // The order of the calls is the order of the values in the profile, so a new entry placed
    // between them also moves the ones behind it in the snapshot.
    addBase(t, sec, base, false);
    t.push_back(intField(sec, u"width", [shape](CViewerSettings& s) -> auto& { return shape(s).width; }));
    t.push_back(intField(sec, u"filled", [shape](CViewerSettings& s) -> auto& { return shape(s).filled; }));
    addFill(t, sec, [shape](CViewerSettings& s) -> auto& { return shape(s).fillColour; });
    t.push_back(intField(sec, u"dwRop", [shape](CViewerSettings& s) -> auto& { return shape(s).dwRop; }));
}

// Every profile value in the order the exit writes them.
const std::vector<Field>& table() {
    // Built on the first call and kept for the life of the program. The order must stay fixed
    // between load and save, because the snapshot identifies a value only by its position.
    static const std::vector<Field> t = [] {
        std::vector<Field> t;
        t.push_back(intField(u"SnapToGrid", u"Value", ACCESS(snapValue)));
        t.push_back(intField(u"Startup", u"Enhancement", ACCESS(enhancement)));
        t.push_back(intField(u"Startup", u"Scale Factor", ACCESS(scaleFactor)));
        t.push_back(intField(u"ExportProperties", u"ReverseTIFBitOrder", ACCESS(reverseBitOrder)));
        t.push_back(textField(u"StampLibrary", u"LibraryName", &CViewerSettings::stampLibrary));
        t.push_back(textField(u"RezeLibrary", u"libraryName", &CViewerSettings::templateLibrary));
        t.push_back(textField(u"NotifyLibrary", u"LibraryName", &CViewerSettings::notifyLibrary));
        t.push_back(textField(u"Language", u"HelpFileName", &CViewerSettings::helpFile));

        // From here on sec is reused for several sections. Keep the entries of one section next to
        // each other: load opens a new key whenever the section name changes from one entry to the
        // next.
        const char16_t* sec = u"ArrowProperties";
        addBase(t, sec, ACCESS(tools.arrowBase), false);
        t.push_back(intField(sec, u"type", ACCESS(tools.arrow.type)));
        t.push_back(intField(sec, u"width", ACCESS(tools.arrow.width)));
        t.push_back(intField(sec, u"direction", ACCESS(tools.arrow.direction)));
        t.push_back(intField(sec, u"srDirection", ACCESS(tools.arrow.srDirection)));
        t.push_back(intField(sec, u"dwRop", ACCESS(tools.arrow.dwRop)));

        sec = u"BmpProperties";
        addBase(t, sec, ACCESS(tools.bmpBase), true);
        t.push_back(intField(sec, u"fitMode", ACCESS(tools.bmp.fitMode)));
        // The page comes from the base record, unlike its neighbours here, which come from the
        // bitmap record.
        t.push_back(intField(sec, u"page", ACCESS(tools.bmpBase.page)));
        t.push_back(intField(sec, u"dwRop", ACCESS(tools.bmp.dwRop)));

        addShape(t, u"HiliteProperties", ACCESS(tools.hiliteBase), ACCESS(tools.hilite));

        addShape(t, u"RectProperties", ACCESS(tools.rectBase), ACCESS(tools.rect));

        addShape(t, u"CircleProperties", ACCESS(tools.circleBase), ACCESS(tools.circle));

        sec = u"StickyNoteProperties";
        addBase(t, sec, ACCESS(tools.noteBase), true);
        t.push_back(intField(sec, u"width", ACCESS(tools.note.width)));
        t.push_back(intField(sec, u"border_width", ACCESS(tools.note.borderWidth), u"Border_width"));
        t.push_back(intField(sec, u"Just", ACCESS(tools.note.just)));
        addFill(t, sec, ACCESS(tools.note.fillColour));
        auto text = ACCESS(tools.note.textColour);
        t.push_back(colourField(sec, u"textcolorRed", 16, text, u"TextcolorRed"));
        t.push_back(colourField(sec, u"textcolorGreen", 8, text, u"TextcolorGreen"));
        t.push_back(colourField(sec, u"textcolorBlue", 0, text, u"TextcolorBlue"));
        t.push_back(intField(sec, u"fontHeight", ACCESS(tools.note.font.height)));
        t.push_back(intField(sec, u"fontWidth", ACCESS(tools.note.font.width)));
        t.push_back(intField(sec, u"fontEscapement", ACCESS(tools.note.font.escapement)));
        t.push_back(intField(sec, u"fontOrientation", ACCESS(tools.note.font.orientation)));
        t.push_back(intField(sec, u"fontWeight", ACCESS(tools.note.font.weight)));
        t.push_back(intField(sec, u"fontItalic", ACCESS(tools.note.font.italic)));
        t.push_back(intField(sec, u"fontUnderline", ACCESS(tools.note.font.underline)));
        t.push_back(intField(sec, u"fontStrikeOut", ACCESS(tools.note.font.strikeOut)));
        t.push_back(intField(sec, u"fontCharSet", ACCESS(tools.note.font.charSet)));
        t.push_back(intField(sec, u"fontOutPrecision", ACCESS(tools.note.font.outPrecision)));
        t.push_back(intField(sec, u"fontClipPrecision", ACCESS(tools.note.font.clipPrecision)));
        t.push_back(intField(sec, u"fontQuality", ACCESS(tools.note.font.quality)));
        t.push_back(intField(sec, u"fontPitchAndFamily", ACCESS(tools.note.font.pitchAndFamily)));
        // The face name is a fixed char array in ANSI, not a u16string member, so textField cannot
        // serve it and the two functions convert by hand.
        Field face{sec, u"fontFaceName", u"fontFaceName", true};
        face.getText = [](const CViewerSettings& s) {
            const char* face = s.tools.note.font.faceName;
            // The length is bounded by the array size, so a name that fills the array without a
            // terminator is not read past its end.
            return w32::text::toWide(std::string(face, strnlen(face, sizeof s.tools.note.font.faceName)));
        };
        face.setText = [](CViewerSettings& s, const std::u16string& v) {
            std::string ansi = w32::text::fromWide(v);
            // One byte is held back for the terminator, and longer names are cut. The limit
            // applies to the ANSI bytes after conversion, not to the UTF-16 length.
            std::size_t n = w32::text::ansiCutLength(ansi, sizeof s.tools.note.font.faceName - 1);
            // Clearing the whole array first supplies the terminator and removes the tail of a
            // longer previous name, since the copy below brings no zero of its own.
            std::memset(s.tools.note.font.faceName, 0, sizeof s.tools.note.font.faceName);
            std::memcpy(s.tools.note.font.faceName, ansi.data(), n);
        };
        t.push_back(face);
        t.push_back(intField(sec, u"dwRop", ACCESS(tools.note.dwRop)));

        t.push_back(intField(u"ToolBar Mode", u"Mode", ACCESS(toolBarMode)));
        return t;
    }();
    return t;
}

#undef ACCESS

// MAINWNDPOS in the order the frame writes it.
const std::pair<const char16_t*, int WindowPlacement::*> kPlacementKeys[7] = {
    {u"bMax", &WindowPlacement::maximized}, {u"bIconic", &WindowPlacement::iconic},
    {u"flags", &WindowPlacement::flags},    {u"tNorm", &WindowPlacement::top},
    {u"bNorm", &WindowPlacement::bottom},   {u"lNorm", &WindowPlacement::left},
    {u"rNorm", &WindowPlacement::right}};

// Joins the profile root and the section with one backslash, so kProfileKey must not end in one.
// The result is a temporary string: c_str() on it is good only within the same full expression.
std::u16string sectionKey(const char16_t* section) { return std::u16string(kProfileKey) + u"\\" + section; }

// The values of one profile section through one key handle: a section
// that does not exist reads as empty.
class SectionReader {
public:
    explicit SectionReader(const char16_t* section) : key_(registry_c::currentuser) {
        // Opens for reading only and remembers whether that worked. The readers below test the
        // flag, so a missing section needs no special case in the callers, which fall back to
        // their defaults.
        open_ = key_.open(sectionKey(section).c_str(), registry_c::readaccess) != 0;
    }
    std::optional<std::u16string> text(const char16_t* key) {
        if (!open_) return std::nullopt;
        // The room for one string is 4096 UTF-16 units including the terminator. A value that
        // getstring refuses counts as absent and the caller's default applies.
        std::vector<w32::WCHAR> buffer(4096, 0);
        if (!key_.getstring(key, buffer.data(), static_cast<int>(buffer.size()))) return std::nullopt;
        return std::u16string(w32::text::view(buffer.data()));
    }
    std::optional<int> number(const char16_t* key) {
        if (!open_) return std::nullopt;
        w32::DWORD v = 0;
        if (!key_.getdword(key, &v)) return std::nullopt;
        // Registry numbers are unsigned 32-bit, and the cast restores the sign: -12 is written as
        // 0xFFFFFFF4 and is read back as -12.
        return static_cast<int>(v);
    }

private:
    registry_c key_;
    bool open_ = false;
};

// Gives numbers and strings one common text form, decimal for numbers, so the snapshot can hold
// and compare both kinds alike.
std::u16string valueText(const Field& f, const CViewerSettings& s) {
    return f.text ? f.getText(s) : w32::text::utf8ToUtf16(std::to_string(f.get(s)));
}

}  // namespace

// Only members that differ from the value-initialised record are set. The size members are part of
// the records and have no entry in the table, so load does not fill them from the profile.
ToolDefaults firstRunToolDefaults() {
    ToolDefaults d{};
    d.arrowBase = baseOf(ANN_TYPE_ARROW, rgbQuad(255, 0, 0), 0);
    d.arrow.size = sizeof d.arrow;
    d.arrow.type = 2;  // an open head at the end: a first arrow that looks like one
    d.arrow.width = 4;
    d.arrow.direction = -12;
    d.arrow.dwRop = kSrcAnd;

    d.bmpBase = baseOf(ANN_TYPE_BITMAP, 0, 0);
    d.bmp.size = sizeof d.bmp;
    d.bmp.fitMode = 2;
    d.bmp.dwRop = kSrcAnd;

    d.hiliteBase = baseOf(ANN_TYPE_HILITE, 0, 0);
    d.hilite.size = sizeof d.hilite;
    d.hilite.width = 1;
    d.hilite.filled = 1;
    d.hilite.fillColour = rgbQuad(255, 194, 255);
    d.hilite.dwRop = kSrcAnd;

    d.rectBase = baseOf(ANN_TYPE_RECT, 0, 1);
    d.rect.size = sizeof d.rect;
    d.rect.width = 1;
    d.rect.dwRop = kSrcAnd;

    d.circleBase = baseOf(ANN_TYPE_CIRCLE, 0, 1);
    d.circle.size = sizeof d.circle;
    d.circle.width = 1;
    d.circle.dwRop = kSrcAnd;

    d.noteBase = baseOf(ANN_TYPE_POSTIT, 0, 1);
    d.note.size = 108;
    d.note.word0 = 1;
    d.note.width = 1;
    d.note.borderWidth = 5;
    d.note.font.height = 10;
    d.note.font.weight = 400;
    d.note.font.quality = 2;
    d.note.font.pitchAndFamily = 2;
    // Six bytes are the five letters and the terminator.
    std::memcpy(d.note.font.faceName, "Arial", 6);
    d.note.fillColour = rgbQuad(255, 255, 0);
    d.note.dwRop = kSrcAnd;
    return d;
}

// Reads the table entries, then the window position, and last takes the snapshot for save. The
// screen size serves only as the fallback for the bottom and right edges, which gives a
// full-screen rectangle when the profile has no position.
void CViewerSettings::load(int screenWidth, int screenHeight) {
    // The first-run values are the defaults of every read.
    CViewerSettings defaults;
    // The table keeps each section's values together: one open per section.
    std::optional<SectionReader> reader;
    std::u16string_view open;
    for (const Field& f : table()) {
        // The names are compared by content, not by pointer, so equal literals at different
        // addresses still share one open key. The optional is tested first because no key is open
        // on the first pass.
        if (!reader || open != f.section) {
            reader.reset();
            reader.emplace(f.section);
            open = f.section;
        }
        if (f.text) {
            f.setText(*this, reader->text(f.key).value_or(f.getText(defaults)));
        } else {
            // An absent number takes the value from a freshly constructed settings object, not the
            // one this object held before, so calling load again does not keep old session values.
            f.set(*this, reader->number(f.key).value_or(f.get(defaults)));
        }
    }
    reader.reset();
    // What the profile holds, to write only what the session changed.
    SectionReader position(u"MAINWNDPOS");
    // Keeps absence apart from zero: a value missing from the profile stays empty here, and
    // savePlacement then writes it even if it equals the fallback.
    for (std::size_t i = 0; i < std::size(kPlacementKeys); ++i)
        placementHeld_[i] = position.number(kPlacementKeys[i].first);
    // The index is the position in kPlacementKeys: 0 is bMax, 4 is bNorm, 6 is rNorm. Reordering
    // that array means changing these calls too.
    auto held = [this](int i, int fallback) { return placementHeld_[i].value_or(fallback); };
    placement.maximized = held(0, 1);
    placement.iconic = held(1, 0);
    placement.flags = held(2, 0);
    placement.top = held(3, 0);
    placement.bottom = held(4, screenHeight);
    placement.left = held(5, 0);
    placement.right = held(6, screenWidth);
    std::string snapshot;
    // Taken from the members after loading, so defaults count as already held: with an empty
    // profile and no changes, save writes nothing. Every value ends in a zero byte, which marks
    // the borders when save splits the string.
    for (const Field& f : table()) snapshot += w32::text::utf16ToUtf8(valueText(f, *this)) + '\0';
    loaded_ = snapshot;
}

// Writes the values whose text differs from the snapshot and returns how many writes succeeded. If
// only the scale factor went from 100 to 50, one value is written and the result is 1. Without a
// snapshot before stays empty and the values are written whether changed or not, apart from the
// empty text skipped below.
int CViewerSettings::save() {
    std::vector<std::string> before;
    if (loaded_) {
        std::size_t start = 0;
        // The zero byte ends a value and does not merely separate two, so empty strings and the
        // last value get their entry as well. "1", "" and "Arial" come back as three pieces, which
        // keeps the positions in step with the table.
        for (std::size_t i = 0; i < loaded_->size(); ++i)
            if ((*loaded_)[i] == '\0') {
                before.push_back(loaded_->substr(start, i - start));
                start = i + 1;
            }
    }
    int written = 0;
    const auto& t = table();
    for (std::size_t i = 0; i < t.size(); ++i) {
        const Field& f = t[i];
        std::u16string now = valueText(f, *this);
        if (i < before.size() && before[i] == w32::text::utf16ToUtf8(now)) continue;
        // An empty help file name is left unwritten, so the profile keeps whatever name it has.
        if (f.text && now.empty() && std::u16string_view(f.section) == u"Language") continue;
        registry_c k(registry_c::currentuser);
        // Opened anew for every changed value. A section that cannot be opened costs only that
        // value; the loop goes on and the count does not rise.
        if (!k.open(sectionKey(f.section).c_str(), registry_c::readwriteaccess)) continue;
        bool ok = f.text ? k.setstring(f.writeKey, now.c_str(), 0) != 0
                         : k.setdword(f.writeKey, static_cast<w32::DWORD>(f.get(*this))) != 0;
        if (ok) ++written;
    }
    // What is written now is what the profile holds.
    std::string snapshot;
    for (const Field& f : t) snapshot += w32::text::utf16ToUtf8(valueText(f, *this)) + '\0';
    loaded_ = snapshot;
    return written;
}

// Writes only the coordinates that differ from what the profile is known to hold, and returns the
// number written. If the key cannot be opened it returns 0 and leaves placement as it was.
int CViewerSettings::savePlacement(const WindowPlacement& now) {
    registry_c k(registry_c::currentuser);
    if (!k.open(sectionKey(u"MAINWNDPOS").c_str(), registry_c::readwriteaccess)) return 0;
    int written = 0;
    for (std::size_t i = 0; i < std::size(kPlacementKeys); ++i) {
        const int value = now.*kPlacementKeys[i].second;
        // An empty optional is unequal to any number, so a value that was absent at load is
        // written here.
        if (placementHeld_[i] == value) continue;
        if (k.setdword(kPlacementKeys[i].first, static_cast<w32::DWORD>(value))) {
            ++written;
            // Updated only after a successful write, so a failed value still differs and is tried
            // again on the next call.
            placementHeld_[i] = value;
        }
    }
    placement = now;
    return written;
}

// Hands the view the current defaults for all six tools. PullToolDefaults is the way back; what it
// brings in is compared with the snapshot by the next save.
void CViewerSettings::PushToolDefaults(std::int16_t view, std::int16_t imageIndex, IToolDefaultsView& target) const {
    // Bit 15 is the sign bit of a 16-bit number, so this turns away negative views and image
    // indexes, for example -1. Zero passes.
    if ((view & 0x8000) || (imageIndex & 0x8000)) return;
    target.setArrowDefaults(tools.arrowBase, tools.arrow);
    target.setBmpDefaults(tools.bmpBase, tools.bmp);
    target.setCircleDefaults(tools.circleBase, tools.circle);
    target.setRectDefaults(tools.rectBase, tools.rect);
    target.setHiliteDefaults(tools.hiliteBase, tools.hilite);
    target.setNoteDefaults(tools.noteBase, tools.note);
}

// Overwrites the records in place, under the same index rule as PushToolDefaults. With a negative
// index the settings keep their values.
void CViewerSettings::PullToolDefaults(std::int16_t view, std::int16_t imageIndex, IToolDefaultsView& source) {
    if ((view & 0x8000) || (imageIndex & 0x8000)) return;
    source.getArrowDefaults(tools.arrowBase, tools.arrow);
    source.getBmpDefaults(tools.bmpBase, tools.bmp);
    source.getCircleDefaults(tools.circleBase, tools.circle);
    source.getRectDefaults(tools.rectBase, tools.rect);
    source.getHiliteDefaults(tools.hiliteBase, tools.hilite);
    source.getNoteDefaults(tools.noteBase, tools.note);
}

std::optional<int> CViewerSettings::enhancementOfCommand(int command) {
    // The position in the array is the enhancement value, so the order carries meaning. The last
    // two are not in numeric order: 35260 gives 4 and 35259 gives 5.
    static constexpr int kCommands[] = {35253, 35254, 35257, 35258, 35260, 35259};
    for (int i = 0; i < 6; ++i)
        if (kCommands[i] == command) return i;
    return std::nullopt;
}

std::optional<int> CViewerSettings::zoomOfCommand(int command) {
    // Positive results are percentages, negative ones are fixed modes. The pairs are searched by
    // command, so their order is free: 35251 gives -2 although 35248 gives -4.
    static constexpr std::pair<int, int> kCommands[] = {
        {35239, 25},  {35240, 50},  {35241, 75},  {35242, 100}, {35243, 125}, {35244, 150}, {35245, 200},
        {35246, 400}, {35247, -1},  {35251, -2},  {35252, -3},  {35248, -4},  {35249, -5},  {35250, -6}};
    for (auto [c, z] : kCommands)
        if (c == command) return z;
    return std::nullopt;
}

// Changes the setting in memory and reports whether the command was one of these two groups. False
// leaves everything untouched, so the caller can offer the command elsewhere.
bool CViewerSettings::onCommand(int command) {
    if (auto e = enhancementOfCommand(command)) {
        enhancement = *e;
        return true;
    }
    if (auto z = zoomOfCommand(command)) {
        scaleFactor = *z;
        return true;
    }
    return false;
}

// Uses the same lookups as onCommand, so the check mark follows the last command taken. A scale
// factor with no menu entry, such as 137, leaves every zoom command unchecked.
bool CViewerSettings::isChecked(int command) const {
    if (auto e = enhancementOfCommand(command)) return *e == enhancement;
    if (auto z = zoomOfCommand(command)) return *z == scaleFactor;
    return false;
}

// Returns the old mode so that a caller can put it back later. The new one is kept in 16 bits.
int CViewerSettings::SetToolBarMode(int mode) {
    int previous = toolBarMode;
    toolBarMode = static_cast<std::int16_t>(mode);
    return previous;
}

PaletteBarPos readPaletteBarPos() {
    PaletteBarPos p;
    SectionReader section(u"PALETTEBARPOS");
    // The freshly built struct supplies the fallbacks, so a missing section or value leaves that
    // member at its initial setting.
    p.showTextBar = section.number(u"ShowTextBar").value_or(p.showTextBar);
    p.showColorBar = section.number(u"ShowColorBar").value_or(p.showColorBar);
    p.showLineStyleBar = section.number(u"ShowLineStyleBar").value_or(p.showLineStyleBar);
    p.visible = section.number(u"Visible").value_or(p.visible);
    return p;
}

// Writes all four values without comparing them with the profile first, and leaves quietly if the
// section cannot be opened.
void writePaletteBarPos(const PaletteBarPos& pos) {
    registry_c k(registry_c::currentuser);
    if (!k.open(sectionKey(u"PALETTEBARPOS").c_str(), registry_c::readwriteaccess)) return;
    k.setdword(u"ShowTextBar", static_cast<w32::DWORD>(pos.showTextBar));
    k.setdword(u"ShowColorBar", static_cast<w32::DWORD>(pos.showColorBar));
    k.setdword(u"ShowLineStyleBar", static_cast<w32::DWORD>(pos.showLineStyleBar));
    k.setdword(u"Visible", static_cast<w32::DWORD>(pos.visible));
}

}  // namespace viewer
