// The main window's commands: their numbers, and which are enabled or
// marked for a given window state. The menus, the tool bar and the context
// menus ask commandState() before they show; the priority and resolution
// commands change the message through applyMessageCommand().
#pragma once

#include "bxform/faxdata.h"

namespace bxform {

namespace cmd {
inline constexpr int kFaxSend = 32772;
inline constexpr int kSmsSend = 32841;
inline constexpr int kFaxOptions = 32773;
inline constexpr int kSmsOptions = 32840;
inline constexpr int kPriorityHigh = 32782;
inline constexpr int kPriorityLow = 32786;
inline constexpr int kPriorityNormal = 32838;
inline constexpr int kResolutionHigh = 32789;
inline constexpr int kResolutionNormal = 32790;
inline constexpr int kPriorityMarker = 32844;
inline constexpr int kInsertSignature = 32832;
inline constexpr int kAddAttachment = 32785;
inline constexpr int kAttachButton = 1023;
inline constexpr int kListAddAttachment = 32796;
inline constexpr int kOpenAttachment = 32797;
inline constexpr int kRemoveAttachment = 32798;
inline constexpr int kRemoveAllAttachments = 32792;
inline constexpr int kToButton = 1022;
inline constexpr int kCcButton = 1025;
inline constexpr int kPersonalAddressBook = 32837;
inline constexpr int kGatewayAddressBook = 32810;
inline constexpr int kToGatewayAddressBook = 32825;
inline constexpr int kCcGatewayAddressBook = 32824;
inline constexpr int kAddRecipient = 32811;
inline constexpr int kToAddRecipient = 32803;
inline constexpr int kCcAddRecipient = 32819;
inline constexpr int kToEdit = 32808;
inline constexpr int kCcEdit = 32821;
inline constexpr int kToDelete = 32809;
inline constexpr int kCcDelete = 32822;
inline constexpr int kToClear = 32804;
inline constexpr int kCcClear = 32820;
inline constexpr int kEditCopy = 57634;
inline constexpr int kEditCut = 57635;
inline constexpr int kEditPaste = 57637;
inline constexpr int kEditUndo = 57643;
inline constexpr int kSelectAll = 32818;
inline constexpr int kHelpContents = 32817;
inline constexpr int kFileClose = 57602;
inline constexpr int kViewControlBar = 103;
}  // namespace cmd

// What the rules look at. The focus fields describe the control that has
// the focus: whether it is a text editor and what it holds.
struct FrameState {
    bool foreground = true;
    bool focusIsEdit = false;
    bool focusHasSelection = false;
    bool focusCanUndo = false;
    bool focusTextBlank = true;  // its text, trimmed, is empty
    bool clipboardHasText = false;
    bool bodyHasFocus = false;
    bool priorityMarker = false;
    bool addressBookUsable = false;
    bool addressBookOnly = false;
    bool personalAddressBookPresent = false;
    bool toEmpty = true;
    bool ccEmpty = false;
    bool attachmentsEmpty = true;
    bool attachmentLimit = false;
    int selectedAttachments = 0;
};

struct CommandState {
    bool enabled = true;
    bool checked = false;  // a check or radio mark
    bool radio = false;    // the mark is a radio mark
    bool operator==(const CommandState&) const = default;
};

// The state of one command; commands without a rule are enabled and unmarked.
CommandState commandState(int command, const FrameState& frame, const CFaxData& data);

// The context menus (submenu 0 each) and the body's popup (submenu 1 of 128).
enum class ContextBox { To, Cc, Attachments };
inline constexpr int kBodyPopupMenu = 128;
inline constexpr int kBodyPopupSubmenu = 1;
// With a selected item: 143 (To), 146 (Cc), 136 (attachments); else 142, 144, 135.
int contextMenuId(ContextBox box, bool hasSelection);

// The priority and resolution commands and the priority marker: true when
// the command was one of them. The resolution is stored by the caller.
bool applyMessageCommand(int command, CFaxData& data, bool& priorityMarker);

}  // namespace bxform
