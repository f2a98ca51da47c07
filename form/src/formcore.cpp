/*
 * Builds the form's working objects around one shared CFaxData and passes work on to them. Texts
 * come out empty until loadResources has succeeded.
 */
#include "bxform/formcore.h"

#include "w32/folders.h"

namespace bxform {

CFormCore::CFormCore(IMessageBoxUi& ui, IBindingDialogs* dialogs, int sms, w32::HWND owner)
    : programFolder(w32::folders::programFolder()), noDialogs_(data), sms_(sms ? 1 : 0) {
    // The order matters: each object is given references to those created before it, so moving one
    // up would dereference an empty pointer.
    shared = std::make_unique<CSharedFuncs>(resources, ui);
    shared->SetSmsMode(sms_);
    settings = std::make_unique<CFormSettings>(data, *shared);
    binding = std::make_unique<CGatewayBinding>(data, *shared, *settings, dialogs ? *dialogs : noDialogs_);
    sender = std::make_unique<CMessageSender>(data, *shared, sms_, owner);
}

bool CFormCore::loadResources() { return resources.loadBesideProgram(); }
bool CFormCore::loadResources(const std::string& path) { return resources.load(path); }

int CFormCore::bind() {
    binding->personalAddressBookDefault = settings->GetDefAddressBookFlag();
    // Results other than 1 go back unchanged, and the stored defaults are then not read.
    int bound = binding->InitObjectInterface(0);
    if (bound != 1) return bound;
    settings->GetRegBillingCode();
    settings->GetRegResolution();
    settings->GetRegSignature();
    settings->GetRegCoverpage();
    return 1;
}

int CFormCore::send(const ComposedMessage& message) {
    // A null second gateway tells the sender that none is loaded.
    GatewayBinder* second = binding->second.loaded() ? &binding->second : nullptr;
    return sender->OnFaxSend(message, binding->first, second);
}

}  // namespace bxform
