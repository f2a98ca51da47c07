/*
 * Builds two pages of the options sheet and carries their values between the widgets and the form
 * core's data. Each constructor fills its widgets from core_.data and connects the signals last;
 * OnApply gathers the widgets into a plain struct and leaves storing to a bxform function. On the
 * first page FillCoverList rebuilds the cover list at start, after an online refresh and after an
 * apply that changed the history. The signature is edited in the page's own copy and is handed on
 * only by OnApply.
 */
#include "messagewidgets.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimeEdit>
#include <QVBoxLayout>

#include "backgroundcall.h"
#include "bxform/coverlist.h"
#include "bxform/httpsca.h"
#include "w32/window.h"

namespace bxformui {
namespace {



const w32::HWND kSheetOwner = w32::hwndFromId(1);

}  // namespace

// --- page 1: cover page, resolution, signature ---

CFaxOptPropSheet1::CFaxOptPropSheet1(bxform::CFormCore& core, const SignatureEditor* editor, QWidget* parent)
    : COptionPage(parent), core_(core), editor_(editor) {
    setObjectName("page105");
    const auto& res = core_.resources;
    auto* layout = new QVBoxLayout(this);
    coverGroup_ = named(new QGroupBox(QStringLiteral("Cover page"), this), 1037);
    auto* coverLayout = new QVBoxLayout(coverGroup_);
    useCover_ = named(new QCheckBox(QStringLiteral("Use a cover page"), coverGroup_), 1008);
    cover_ = named(new QComboBox(coverGroup_), 1047);
    cover_->setEditable(true);
    // Enter must not add typed text as an item, because OnApply passes the combo's items on as the
    // list.
    cover_->setInsertPolicy(QComboBox::NoInsert);
    cover_->lineEdit()->setMaxLength(260);
    onlineLabel_ = named(new QLabel(coverGroup_), 1066);
    coverLayout->addWidget(useCover_);
    coverLayout->addWidget(cover_);
    coverLayout->addWidget(onlineLabel_);
    layout->addWidget(coverGroup_);

    auto* form = new QFormLayout;
    resolution_ = named(new QComboBox(this), 1014);
    form->addRow(QStringLiteral("Resolution:"), resolution_);
    layout->addLayout(form);
    auto* sigRow = new QHBoxLayout;
    useSignature_ = named(new QCheckBox(QStringLiteral("Add the signature"), this), 1053);
    editSignature_ = named(new QPushButton(QStringLiteral("Signature..."), this), 1055);
    sigRow->addWidget(useSignature_);
    sigRow->addWidget(editSignature_);
    layout->addLayout(sigRow);
    layout->addStretch();

    // Initialising.
    resolution_->addItem(qtext(res.text(bxform::ids::kResolutionFine)));
    resolution_->addItem(qtext(res.text(bxform::ids::kResolutionFine + 1)));
    // A stored 1 selects the first item and any other value the second; OnApply hands back the
    // item index, not the stored value.
    resolution_->setCurrentIndex(core_.data.resolution == 1 ? 0 : 1);
    FillCoverList(true);
    if (onlineMode()) {
        // This needs the fill above: the service is asked during construction only when the stored
        // list gave no items.
        if (cover_->count() == 0) RefreshOnlineList(true);
        onlineLabel_->setText(qtext(res.text(bxform::ids::kOnlineCovers)));
    }
    const auto& d = core_.data;
    if (d.useSignature == 1 && !d.signature.empty()) {
        useSignature_->setChecked(true);
        editSignature_->setEnabled(true);
        signature_ = d.signature;
    } else {
        useSignature_->setChecked(false);
        editSignature_->setEnabled(false);
        // A signature that is switched off is still kept, so ticking the box later brings it back
        // without opening the editor. If useSignature is 1 here, the stored text is empty and so
        // is signature_.
        if (d.useSignature != 1) signature_ = d.signature;
    }
    // Disabled or hidden controls keep their values, and OnApply reads them all the same.
    if (core_.onlineFlag || d.onlineService) resolution_->setEnabled(false);
    if (core_.onlineFlag && !d.onlineService) ShowCoverControls(false);

    // setChecked does not emit clicked, so FillCoverList and OnEditSignature can set the boxes
    // without starting these handlers again.
    connect(useCover_, &QCheckBox::clicked, this, [this] { OnUseCover(); });
    connect(useSignature_, &QCheckBox::clicked, this, [this] { OnUseSignature(); });
    connect(editSignature_, &QPushButton::clicked, this, [this] { OnEditSignature(); });
}

void CFaxOptPropSheet1::ShowCoverControls(bool show) {
    coverGroup_->setVisible(show);
    onlineLabel_->setVisible(show);
}

// Replaces items, check box and edit text with what readCoverList returns; text typed but not yet
// applied is lost.
void CFaxOptPropSheet1::FillCoverList(bool checkBoxUpdate) {
    const bxform::CoverList list = bxform::readCoverList(checkBoxUpdate, onlineMode());
    cover_->clear();
    useCover_->setChecked(list.enabled);
    cover_->setEnabled(list.enabled);
    for (const auto& item : list.items) {
        // An item without a number gets no item data, which OnApply later reads back as 0.
        if (item.number > 0) cover_->addItem(qtext(item.text), item.number);
        else cover_->addItem(qtext(item.text));
    }
    // Has to follow the loop, since adding the first item to an empty combo selects it and changes
    // the edit text.
    cover_->setEditText(qtext(list.text));
}

void CFaxOptPropSheet1::RefreshOnlineList(bool checkBoxUpdate) {
    // Asked on a worker thread, stored here; a Cancel leaves the history as it was.
    auto client = std::make_shared<bxform::CCoverListClient>(core_.data, bxform::httpsCaFile(core_.programFolder));
    // The result is shared with the worker's lambda. It stays unset until a list is assigned, so
    // no answer differs from an empty list, which is still stored.
    auto names = std::make_shared<std::optional<std::vector<std::string>>>();
    const std::u16string user = core_.data.onlineUserId, password = core_.data.onlinePassword;
    if (!user.empty() &&
        CBackgroundCall::run(
            this, QStringLiteral("Fetching the cover pages of the online service..."),
            [client, names, user, password] { *names = client->RequestCoverList(user, password); },
            [client] { client->Abort(); }) &&
        *names)
        client->StoreCoverList(**names);
    // Runs even when there is no user id or the fetch gave nothing, so the combo then shows the
    // list as stored.
    FillCoverList(checkBoxUpdate);
}

void CFaxOptPropSheet1::OnUseCover() {
    if (useCover_->isChecked()) {
        cover_->setEnabled(true);
        // The refresh ends in FillCoverList, which sets the check box and the combo's enabled
        // state anew from the list.
        if (onlineMode()) RefreshOnlineList(false);
    } else {
        cover_->setEnabled(false);
    }
}

void CFaxOptPropSheet1::OnUseSignature() {
    if (useSignature_->isChecked()) {
        editSignature_->setEnabled(true);
        // If the signature is still empty after the editor closes, OnEditSignature takes the tick
        // away again.
        if (signature_.empty()) OnEditSignature();
    } else {
        editSignature_->setEnabled(false);
    }
}

void CFaxOptPropSheet1::OnEditSignature() {
    // Both the pointer and the function it points to may be empty; then only the controls are
    // matched to signature_.
    if (editor_ && *editor_) (*editor_)(this, signature_);
    const bool have = !signature_.empty();
    useSignature_->setChecked(have);
    editSignature_->setEnabled(have);
}

bool CFaxOptPropSheet1::OnApply() {
    bxform::MessagePageInput in;
    in.coverText = cover_->currentText().toStdU16String();
    // Looks the text up instead of using currentIndex, which can still point at the earlier choice
    // after typing. With an item "Memo" numbered 3, typing "Memo" gives 3, while "memo" finds
    // nothing and leaves selectedNumber at its default.
    const int index = cover_->findText(cover_->currentText(), Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (index >= 0) in.selectedNumber = cover_->itemData(index).toInt();
    in.coverOn = useCover_->isChecked();
    in.resolutionItem = resolution_->currentIndex();
    in.useSignature = useSignature_->isChecked();
    in.signature = signature_;
    for (int i = 0; i < cover_->count(); ++i)
        in.items.push_back({cover_->itemText(i).toStdU16String(), cover_->itemData(i).toInt()});
    bool historyChanged = false;
    // A non-zero result is the id of the warning text; the page then reports failure and the list
    // is not refilled.
    if (int id = bxform::applyMessagePage(in, onlineMode(), core_.data, *core_.settings, &historyChanged)) {
        core_.shared->MessageBoxFromId(static_cast<w32::UINT>(id), 0, bxform::MB_ICONWARNING, 0, kSheetOwner, nullptr);
        return false;
    }
    if (historyChanged) FillCoverList(true);
    return true;
}

// --- page 2: billing code, priority, schedule ---

CFaxOptPropSheet2::CFaxOptPropSheet2(bxform::CFormCore& core, QWidget* parent) : COptionPage(parent), core_(core) {
    setObjectName("page106");
    const auto& res = core_.resources;
    auto* form = new QFormLayout(this);
    billing_ = named(new QLineEdit(this), 1045);
    priority_ = named(new QComboBox(this), 1007);
    schedule_ = named(new QCheckBox(QStringLiteral("Send at a scheduled time"), this), 1019);
    time_ = named(new QTimeEdit(this), 1010);
    time_->setDisplayFormat(QStringLiteral("HH:mm:ss"));
    auto* dateRow = new QWidget(this);
    auto* dateLayout = new QHBoxLayout(dateRow);
    dateLayout->setContentsMargins(0, 0, 0, 0);
    haveDate_ = new QCheckBox(dateRow);
    haveDate_->setObjectName("c1011check");
    date_ = named(new QDateEdit(dateRow), 1011);
    date_->setCalendarPopup(true);
    dateLayout->addWidget(haveDate_);
    dateLayout->addWidget(date_, 1);
    dateLabel_ = named(new QLabel(QStringLiteral("Date:"), this), 1046);
    form->addRow(QStringLiteral("Billing code:"), billing_);
    form->addRow(QStringLiteral("Priority:"), priority_);
    form->addRow(schedule_);
    form->addRow(QStringLiteral("Time:"), time_);
    form->addRow(dateLabel_, dateRow);

    const bxform::SchedulePage page = bxform::loadSchedulePage(core_.data);
    // The three texts have consecutive ids and are added in that order, as priorityItem is used as
    // the combo index.
    for (w32::UINT id = bxform::ids::kPriorityHigh; id < bxform::ids::kPriorityHigh + 3; ++id)
        priority_->addItem(qtext(res.text(id)));
    priority_->setCurrentIndex(page.priorityItem);
    billing_->setText(qtext(page.billingCode));
    dateAllowed_ = page.dateAllowed;
    if (!dateAllowed_) {
        dateLabel_->hide();
        dateRow->hide();
    }
    schedule_->setChecked(page.scheduleOn);
    time_->setTime(QTime(page.time.wHour, page.time.wMinute, page.time.wSecond));
    if (page.date) {
        haveDate_->setChecked(true);
        date_->setDate(QDate(page.date->wYear, page.date->wMonth, page.date->wDay));
    } else {
        haveDate_->setChecked(false);
        // Without a stored date the picker starts at the day held in page.time, while the unticked
        // box keeps it from being applied.
        date_->setDate(QDate(page.time.wYear, page.time.wMonth, page.time.wDay));
    }
    enableSchedule();
    connect(schedule_, &QCheckBox::clicked, this, [this] { enableSchedule(); });
    connect(haveDate_, &QCheckBox::toggled, this, [this] { enableSchedule(); });
}

// The date picker needs all three conditions: scheduling on, dates allowed and its own box ticked.
// Unticking the schedule only disables the fields; their values stay.
void CFaxOptPropSheet2::enableSchedule() {
    const bool on = schedule_->isChecked();
    time_->setEnabled(on);
    haveDate_->setEnabled(on && dateAllowed_);
    date_->setEnabled(on && dateAllowed_ && haveDate_->isChecked());
}

bool CFaxOptPropSheet2::OnApply() {
    bxform::SchedulePage page;
    page.billingCode = billing_->text().toStdU16String();
    // With nothing selected the index is -1, and the second item, 1, is used instead.
    page.priorityItem = priority_->currentIndex() < 0 ? 1 : priority_->currentIndex();
    page.scheduleOn = schedule_->isChecked();
    page.dateAllowed = dateAllowed_;
    const QTime t = time_->time();
    page.time.wHour = static_cast<w32::WORD>(t.hour());
    page.time.wMinute = static_cast<w32::WORD>(t.minute());
    page.time.wSecond = static_cast<w32::WORD>(t.second());
    // page.date stays empty unless this holds; the schedule box is not consulted, as scheduleOn is
    // passed separately.
    if (dateAllowed_ && haveDate_->isChecked()) {
        const QDate d = date_->date();
        w32::SYSTEMTIME st{};
        st.wYear = static_cast<w32::WORD>(d.year());
        st.wMonth = static_cast<w32::WORD>(d.month());
        st.wDay = static_cast<w32::WORD>(d.day());
        // Qt counts Monday as 1 to Sunday as 7, SYSTEMTIME Sunday as 0 to Saturday as 6: 7 % 7
        // gives 0, and 1 to 6 stay as they are.
        st.wDayOfWeek = static_cast<w32::WORD>(d.dayOfWeek() % 7);
        page.date = st;
    }
    bxform::applySchedulePage(page, core_.data, *core_.settings);
    return true;
}

}  // namespace bxformui
