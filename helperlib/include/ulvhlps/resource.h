// Resource modules: the programs' texts, menus, accelerators, dialog layouts,
// icons, bitmaps and version information, kept outside the programs in one
// human-editable UTF-8 text file per module and language ("bxformres.res"
// beside the program). Loading a resource module parses it into memory; the
// handle it gives is used where the system uses the module handle of its
// resource DLL. docs/RESOURCES.md describes the format for writers.
//
// Grammar (one statement per line; '#' starts a comment outside a text):
//
//   file      := [BOM] header { section }
//   header    := "ulvres" "1"                       first statement
//   section   := "[" kind [number] "]" { statement }
//   number    := decimal | "0x" hex                 (ids 0..65535; -1 where said)
//   text      := '"' { char | escape } '"'          one line, UTF-8
//   escape    := "\n" | "\t" | "\\" | "\""          any other '\' is an error
//
//   [strings]            number "=" text            (empty text allowed; it
//                                                    loads as "not found")
//   [menu id]            "popup" text {mflag} ... "end"
//                        "item" number text {mflag}
//                        "separator"
//                        mflag := grayed | disabled | checked | menubreak |
//                                 menubarbreak | help
//   [accelerators id]    number "=" text            key text "Ctrl+Shift+N",
//                        modifiers Ctrl, Shift, Alt; keys A-Z, 0-9, F1-F24,
//                        Backspace Tab Enter Escape Space PageUp PageDown End
//                        Home Left Up Right Down Insert Delete
//   [dialog id]          "caption" text
//                        "size" cx cy                dialog units
//                        "font" points text
//                        "style" {dflag}
//                        "control" id kind x y cx cy [text] {cflag}
//                        (control id may be -1; for the kinds icon and image
//                        the text is the number of an icon or bitmap of the
//                        same module)
//   [icon id] [bitmap id] "file" "=" text             path relative to the
//                        module's file, '/' separated, no "..", no leading '/'
//   [toolbar id]         "size" cx cy                one button's image, pixels
//                        "button" command | "separator"
//                        (the images are bitmap id of the same module: a
//                        strip of cx-wide images, one per button in order)
//   [version]            word "=" text               FileVersion and
//                        ProductVersion as 1 to 4 dotted numbers
//   [data id]            "word" number {number}      raw bytes (the Windows
//                        "byte" number {number}      RCDATA): words 0..65535 as
//                        two bytes, little-endian; bytes 0..255; in order
//
// %-formats in texts are kept as they stand. Texts are stored as UTF-16;
// narrow forms convert them to the thread's ANSI code page when fetched.
//
// Limits (outside input): file 4 MiB, line 16 KiB, menu nesting 8, 4,096
// entries per menu, accelerator table or dialog, 256 version fields, 64 KiB
// per data section. A line
// that breaks a rule fails the whole module with the line number and why.
//
// Later modules add their resources in these sections; a new kind of
// resource or flag is added here, in the parser and in docs/RESOURCES.md.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "w32/types.h"

namespace ulvhlps::res {

inline constexpr std::size_t max_file_bytes = 4u << 20;
inline constexpr std::size_t max_line_bytes = 16u << 10;
inline constexpr int max_menu_depth = 8;
inline constexpr std::size_t max_entries = 4096;
inline constexpr std::size_t max_version_fields = 256;
inline constexpr std::size_t max_data_bytes = 64u << 10;

// Menu flags, with the values of the Windows MF_ constants.
inline constexpr std::uint32_t menu_grayed = 0x0001;
inline constexpr std::uint32_t menu_disabled = 0x0002;
inline constexpr std::uint32_t menu_checked = 0x0008;
inline constexpr std::uint32_t menu_menubarbreak = 0x0020;
inline constexpr std::uint32_t menu_menubreak = 0x0040;
inline constexpr std::uint32_t menu_help = 0x4000;

struct menuitem {
    enum class kind { item, separator, popup };
    kind type = kind::item;
    std::uint16_t id = 0;  // command of an item
    std::u16string text;
    std::uint32_t flags = 0;
    std::vector<menuitem> children;  // of a popup
};

struct menu {
    std::vector<menuitem> items;
};

// Accelerator flags, with the values of the Windows F* constants; every
// accelerator is a virtual-key one.
inline constexpr std::uint8_t accel_virtkey = 0x01;
inline constexpr std::uint8_t accel_shift = 0x04;
inline constexpr std::uint8_t accel_control = 0x08;
inline constexpr std::uint8_t accel_alt = 0x10;

struct accelerator {
    std::uint8_t flags = accel_virtkey;
    std::uint16_t key = 0;  // Windows virtual-key code
    std::uint16_t command = 0;
};

enum class controlkind {
    label, button, defbutton, checkbox, radiobutton, groupbox, edit, combobox,
    listbox, listview, treeview, tabs, progress, icon, image
};

// Dialog and control flags by name. Their meaning is the dialog layer's;
// the bit values are this format's own.
enum dialogflag : std::uint32_t {
    dlg_popup = 1u << 0, dlg_child = 1u << 1, dlg_caption = 1u << 2, dlg_sysmenu = 1u << 3,
    dlg_modalframe = 1u << 4, dlg_resizable = 1u << 5, dlg_minimizebox = 1u << 6,
    dlg_maximizebox = 1u << 7, dlg_visible = 1u << 8, dlg_center = 1u << 9,
    dlg_controlparent = 1u << 10,
};
enum controlflag : std::uint32_t {
    ctl_disabled = 1u << 0, ctl_hidden = 1u << 1, ctl_tabstop = 1u << 2, ctl_notabstop = 1u << 3,
    ctl_group = 1u << 4, ctl_border = 1u << 5, ctl_multiline = 1u << 6, ctl_readonly = 1u << 7,
    ctl_password = 1u << 8, ctl_number = 1u << 9, ctl_autohscroll = 1u << 10,
    ctl_autovscroll = 1u << 11, ctl_vscroll = 1u << 12, ctl_hscroll = 1u << 13,
    ctl_wantreturn = 1u << 14, ctl_sort = 1u << 15, ctl_dropdown = 1u << 16,
    ctl_dropdownlist = 1u << 17, ctl_multiselect = 1u << 18, ctl_singlesel = 1u << 19,
    ctl_noheader = 1u << 20, ctl_report = 1u << 21, ctl_smallicon = 1u << 22, ctl_list = 1u << 23,
    ctl_center = 1u << 24, ctl_right = 1u << 25, ctl_ownerdraw = 1u << 26, ctl_sunken = 1u << 27,
};

struct control {
    std::int32_t id = -1;  // -1: a control nobody addresses
    controlkind kind = controlkind::label;
    std::int16_t x = 0, y = 0, cx = 0, cy = 0;  // dialog units
    std::u16string text;
    std::uint32_t flags = 0;
};

struct dialog {
    std::u16string caption;
    std::int16_t cx = 0, cy = 0;
    std::u16string fontface;
    std::uint16_t fontpoints = 0;  // 0: the dialog layer's default font
    std::uint32_t flags = 0;
    std::vector<control> controls;
};

// A tool bar: its buttons in order (command 0: a separator) and the size of
// one image in the strip of the bitmap with the tool bar's id.
struct toolbar {
    std::uint16_t cx = 16, cy = 15;
    std::vector<std::uint16_t> buttons;
};

// An icon or bitmap: the file as written and the full path it resolves to
// (the module's folder joined with it; the written text when parsed from memory).
struct fileref {
    std::string file;
    std::string path;
};

struct resourcemodule {
    std::string path;  // the file it was loaded from
    std::map<std::uint16_t, std::u16string> strings;
    std::map<std::uint16_t, menu> menus;
    std::map<std::uint16_t, std::vector<accelerator>> accelerators;
    std::map<std::uint16_t, dialog> dialogs;
    std::map<std::uint16_t, fileref> icons;
    std::map<std::uint16_t, fileref> bitmaps;
    std::map<std::uint16_t, toolbar> toolbars;
    std::vector<std::pair<std::string, std::u16string>> version;  // in file order
    std::map<std::uint16_t, std::vector<std::uint8_t>> data;
};

struct parseerror {
    unsigned line = 0;  // 1-based; 0 for errors of the whole file
    std::string message;
    // "<name>:<line>: <message>" (or "<name>: <message>" without a line).
    std::string describe(std::string_view name) const;
};

// Parses module text. `folder` resolves file references (empty: kept as
// written). False with the first error; `out` is then unspecified.
bool parse(std::string_view text, std::string_view folder, resourcemodule& out, parseerror& err);

// Reads and parses a file (at most max_file_bytes). With `checkfiles`,
// every icon and bitmap file must exist as a regular file (the build check).
bool parsefile(const std::string& path, bool checkfiles, resourcemodule& out, parseerror& err);

// The file that the loader reads for `path`: "<name>.res" for a path naming
// "<name>.dll" (any letter case), else the path as it stands.
std::string modulefile(std::string path);

// The loader. A path naming "<name>.dll" (the system's name of a resource
// DLL) loads "<name>.res" from the same folder; any other path is taken as
// it stands. Loading a file that is already loaded counts one more load and
// gives the same handle. Errors (last error, null handle): ERROR_INVALID_PARAMETER
// for a null or empty path, ERROR_MOD_NOT_FOUND (126) for a missing file,
// ERROR_ACCESS_DENIED for an unreadable one, ERROR_BAD_EXE_FORMAT (193)
// for a file that is not a valid module (loaderror() then says why).
// Handles are valid in the process until their last free; thread-safe.
w32::HMODULE loadmodule(const char* path);  // ANSI path
w32::HMODULE loadmodulew(const w32::WCHAR* path);
// Undoes one load. FALSE with ERROR_MOD_NOT_FOUND for a handle this loader
// did not give (or already freed).
w32::BOOL freemodule(w32::HMODULE module);
// The parsed module behind a handle of this loader, or null.
std::shared_ptr<const resourcemodule> find(w32::HMODULE module);
// Why the calling thread's last failed load failed ("" when it did not parse).
const std::string& loaderror();

// String resources with the rules of LoadString: at most size - 1
// characters (never half a character) and a terminator; the result is the
// number of characters copied. 0 when the module is not one of this
// loader's (ERROR_MOD_NOT_FOUND), for a null buffer or a size below 1
// (ERROR_INVALID_PARAMETER, nothing written), and when the string is missing
// or empty (ERROR_RESOURCE_NAME_NOT_FOUND, the buffer gets an empty text).
// The narrow form converts to the thread's ANSI code page and counts bytes.
int loadstringw(w32::HMODULE module, w32::UINT id, w32::WCHAR* buffer, int size);
int loadstringa(w32::HMODULE module, w32::UINT id, char* buffer, int size);

}  // namespace ulvhlps::res
