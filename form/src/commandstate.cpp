/*
 * Maps the state of the form and of the fax message to how a menu or toolbar command looks, and
 * carries out the commands that change message options. commandState reads the FrameState snapshot
 * and the CFaxData and changes neither. applyMessageCommand writes the same priority and
 * resolution fields, so the new choice shows at the next commandState call. contextMenuId picks a
 * menu by list box and selection.
 */
#include "bxform/commandstate.h"

namespace bxform {

namespace {
CommandState enabledIf(bool on) { return CommandState{on, false, false}; }
// Unlike enabledIf, the item stays enabled whether or not it is the current choice, so the user
// can pick another member of the group.
CommandState radioIf(bool on) { return CommandState{true, on, true}; }
}  // namespace

CommandState commandState(int command, const FrameState& f, const CFaxData& data) {
    // A useSignature value other than 1 counts as off, and so does an empty signature text.
    const bool signatureUsable = data.useSignature == 1 && !data.signature.empty();
    switch (command) {
    case cmd::kEditCut:
    case cmd::kEditCopy: return enabledIf(f.foreground && f.focusIsEdit && f.focusHasSelection);
    case cmd::kEditPaste: return enabledIf(f.foreground && f.focusIsEdit && f.clipboardHasText);
    case cmd::kSelectAll: return enabledIf(f.foreground && f.focusIsEdit && !f.focusTextBlank);
    case cmd::kEditUndo: return enabledIf(f.foreground && f.focusIsEdit && f.focusCanUndo);
    case cmd::kPriorityHigh: return radioIf(data.priorityHigh != 0);
    case cmd::kPriorityLow: return radioIf(data.priorityLow != 0);
    // Normal has no field of its own; it is the state with both flags zero.
    case cmd::kPriorityNormal: return radioIf(data.priorityHigh == 0 && data.priorityLow == 0);
    case cmd::kResolutionHigh: return radioIf(data.resolution == 1);
    // Tests for "not 1" rather than 0, so one of the two resolution items is marked whatever
    // number is stored.
    case cmd::kResolutionNormal: return radioIf(data.resolution != 1);
    // A plain check mark, not a radio item, because the marker toggles independently of the
    // priority.
    case cmd::kPriorityMarker: return CommandState{true, f.priorityMarker, false};
    case cmd::kInsertSignature: return enabledIf(f.bodyHasFocus && signatureUsable);
    case cmd::kGatewayAddressBook:
    case cmd::kCcGatewayAddressBook:
    case cmd::kToGatewayAddressBook: return enabledIf(f.addressBookUsable);
    case cmd::kAddRecipient:
    case cmd::kToEdit:
    case cmd::kCcEdit: return enabledIf(!f.addressBookOnly);
    case cmd::kPersonalAddressBook: return enabledIf(f.personalAddressBookPresent);
    case cmd::kToClear: return enabledIf(!f.toEmpty);
    case cmd::kCcClear: return enabledIf(!f.ccEmpty);
    case cmd::kListAddAttachment: return enabledIf(!f.attachmentLimit);
    case cmd::kRemoveAllAttachments: return enabledIf(!f.attachmentsEmpty);
    // Two or more selected attachments disable opening just as none does.
    case cmd::kOpenAttachment: return enabledIf(f.selectedAttachments == 1);
    default: return CommandState{};
    }
}

bool applyMessageCommand(int command, CFaxData& data, bool& priorityMarker) {
    switch (command) {
    case cmd::kPriorityHigh:
        // Choosing the active priority again drops back to normal: with high set, a second high
        // command leaves both flags 0. Setting one flag clears the other, so these commands never
        // leave both set.
        if (data.priorityHigh) {
            data.priorityHigh = 0;
        } else {
            data.priorityHigh = 1;
            data.priorityLow = 0;
        }
        return true;
    case cmd::kPriorityLow:
        if (data.priorityLow) {
            data.priorityLow = 0;
        } else {
            data.priorityLow = 1;
            data.priorityHigh = 0;
        }
        return true;
    case cmd::kPriorityNormal:
        data.priorityHigh = 0;
        data.priorityLow = 0;
        return true;
    case cmd::kPriorityMarker: priorityMarker = !priorityMarker; return true;
    case cmd::kResolutionHigh: data.resolution = 1; return true;
    case cmd::kResolutionNormal: data.resolution = 0; return true;
    // False tells the caller that the command is not a message option and nothing was changed.
    default: return false;
    }
}

int contextMenuId(ContextBox box, bool hasSelection) {
    switch (box) {
    case ContextBox::To: return hasSelection ? 143 : 142;
    case ContextBox::Cc: return hasSelection ? 146 : 144;
    case ContextBox::Attachments: return hasSelection ? 136 : 135;
    }
    return 0;
}

}  // namespace bxform
