/*
 * Runs the phone book page: it finds the *.fpb books in two folders, keeps the current book's
 * contacts as rows, and carries out the commands on them. One store object serves the whole page
 * and follows whichever file was opened last, so the handlers call reopenCurrent() before they
 * read or write. A row holds its slot index and the contact as listed; edits, deletions and group
 * changes hand both to the store, which answers with a stale error when another program got there
 * first. LoadPhoneBook() rebuilds rows and groups from the file, while new, imported and gateway
 * contacts are only appended to the rows.
 */
#include "bxbook/phonebookpage.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "bxbook/bookids.h"
#include "bxbook/contactlist.h"
#include "bxbook/nocase.h"
#include "bxbook/settings.h"
#include "bxbook/storedtext.h"
#include "cgw/records.h"
#include "w32/error.h"
#include "w32/file.h"
#include "w32/format.h"
#include "w32/text.h"

namespace bxbook {

namespace {

// The page that gateway callbacks may reach (the process's one page).
PhoneBookPage* g_page = nullptr;

// Whether a book refused for this reason is reported when the books are
// listed or one is chosen: the file is there but not used (one that went
// away is left out without a word).
bool shownWhenListed(w32::DWORD error) { return error == kUnsafeBookError || error == kDamagedBookError; }

// A text field as it is held, up to its terminator.
template <std::size_t N>
std::u16string_view fieldView(const char16_t (&field)[N]) {
    // Bounded by N, so a field filled to its last character without a terminator is still read
    // within its array. The view points into the field and is good only while the entry stays
    // where it is.
    std::size_t n = 0;
    while (n < N && field[n]) ++n;
    return {field, n};
}

// The slots a book's file can hold, as room to make before listing it (a
// hint only: 0 when the size is not known, and never more than a big book).
std::size_t slotsHint(const std::u16string& path) {
    std::error_code ec;
    const std::uintmax_t bytes = std::filesystem::file_size(w32::text::utf16ToUtf8(path), ec);
    // On failure file_size() returns the largest possible number, so the error code has to be
    // looked at before the size is used.
    if (ec || bytes <= kHeaderSize) return 0;
    // The 1 added covers a remainder lost in the division: a header and exactly two slots give 3,
    // a harmless slot too many.
    return static_cast<std::size_t>(std::min<std::uintmax_t>((bytes - kHeaderSize) / kSlotSize + 1, 65536));
}

}  // namespace

// Turns an error number into the reason put at the end of a message. The store's own codes are
// answered first, because the system has no fitting text for them.
std::u16string PhoneBookPage::systemMessage(w32::DWORD error) const {
    if (error == kStaleSlotError) return u"the contact was changed or removed by another program";
    if (error == kUnsafeBookError)
        return u"in a folder other users may write, it is a link, not a plain file, or not the book that was listed, "
               u"so it is not used";
    // The system's text for this number speaks of programs.
    const std::u16string damaged = error == kDamagedBookError ? text(ids::kReasonDamagedBook) : u"";
    // Empty for other errors, and also when the page has no text for a damaged book; both go on to
    // the system's text.
    if (!damaged.empty()) return damaged;
    const char* system = w32::ErrorText(error);
    // A number without a system text still gives something to show: 1234 becomes "error 1234".
    std::string reason = system && *system ? system : "error " + std::to_string(error);
    while (!reason.empty() && reason.back() == '.') reason.pop_back();  // the texts end with their own stop
    return w32::text::utf8ToUtf16(reason);
}

// Sends the entry through the slot encoding and back, so the result is what a later read of the
// file would give. A row must hold this form, because the store compares the row's entry with the
// slot before it changes anything.
PhoneBookEntry storedForm(const PhoneBookEntry& entry) {
    std::uint8_t slot[kSlotSize];
    encodeSlot(entry, slot);
    PhoneBookEntry out;
    decodeSlot(slot, out);
    return out;
}

// Columns 0 to 2 are wide texts already; the fax number is 8-bit and is widened by the system's
// ANSI code page. Another column number gives an empty text.
std::u16string ContactRow::cell(int column) const {
    switch (column) {
        case 0: return fieldText(entry.firstName);
        case 1: return fieldText(entry.lastName);
        case 2: return fieldText(entry.company);
        case 3: return w32::text::toWide(fieldText(entry.faxNumber), w32::CP_ACP);
        default: return {};
    }
}

// The gateway may be null; gatewayBook_ then stays empty and OnGatewayAddressBook() returns at
// once. From here on the gateway callback accepts this page and no other.
PhoneBookPage::PhoneBookPage(IPageUi& ui, TextSource texts, GatewayBinder* gateway, bool hasParent)
    : ui_(ui), texts_(std::move(texts)), gateway_(gateway), hasParent_(hasParent) {
    if (gateway_) gatewayBook_.emplace(*gateway_);
    g_page = this;
}

PhoneBookPage::~PhoneBookPage() {
    // The check keeps an older page that is destroyed late from clearing the pointer of a newer
    // one.
    if (g_page == this) g_page = nullptr;
}

std::u16string PhoneBookPage::text(w32::UINT id) const { return texts_ ? texts_(id) : std::u16string(); }

// Call this directly after the failed store call: the reason is not passed in but read from the
// store's last error, which a further call may replace.
void PhoneBookPage::reportStore(w32::UINT id, const std::u16string& what) {
    const w32::DWORD error = store_.lastError();
    if (error == kStaleSlotError) {
        ui_.showError(text(ids::kErrorStaleContact));
        LoadPhoneBook(currentGroup_ > 0 ? &groups_[currentGroup_] : nullptr);
        return;
    }
    std::u16string pattern = text(id);
    ui_.showError(w32::fmt::format(pattern.c_str(), what.c_str(), systemMessage(error).c_str()));
}

void PhoneBookPage::notify() {
    // Raised before the listener runs, so it already sees the new number. notifySelection() leaves
    // the number alone, which lets a listener tell new rows from a mere change of selection.
    ++rowsRevision_;
    if (changed) changed();
}

void PhoneBookPage::notifySelection() {
    if (changed) changed();
}

// Opens each match in turn, since the display name and identity come from the opened book.
// Afterwards the store is left on the last file tried, not on the current book.
void PhoneBookPage::addBooksFromFolder(const std::u16string& folder, bool& added) {
    added = false;
    if (folder.empty()) return;
    std::u16string base = folder;
    if (base.back() != u'/' && base.back() != u'\\') base += u'/';
    w32::WIN32_FIND_DATAW data{};
    w32::HANDLE find = w32::FindFirstFileW((base + u"*.fpb").c_str(), &data);
    if (find == w32::INVALID_HANDLE_VALUE) return;
    do {
        // In a do-while loop, continue goes to the condition, so the search still moves on to the
        // next file.
        if (data.dwFileAttributes & w32::FILE_ATTRIBUTE_DIRECTORY) continue;
        std::u16string path = base + data.cFileName;
        if (store_.Open(path)) {
            // The identity is kept with the path so that reopenCurrent() can later insist on this
            // very book.
            books_.push_back({store_.DisplayName(), path, store_.identity()});
            added = true;
        } else if (shownWhenListed(store_.lastError())) {
            reportStore(ids::kErrorOpenBook, path);
        }
    } while (w32::FindNextFileW(find, &data));
    w32::FindClose(find);
}

void PhoneBookPage::OnInitDialog() {
    auto folders = settings::readFolders();
    personalFolder_ = folders.personal;
    globalFolder_ = folders.global;
    books_.clear();
    bool added = false;
    // Personal books are listed before global ones, so book 0, the starting choice, is a personal
    // one whenever there is any.
    addBooksFromFolder(personalFolder_, added);
    if (!added && !personalFolder_.empty()) {
        std::u16string path = personalFolder_;
        if (path.back() != u'/') path += u'/';
        path += u"Default.fpb";
        if (!store_.Create(path, text(ids::kDefaultBookName))) reportStore(ids::kErrorCreateBook, path);
        // Create() does not list the book; the folder is searched again so that the new one gets
        // its name and identity the same way as the others.
        addBooksFromFolder(personalFolder_, added);
    }
    if (!globalFolder_.empty()) addBooksFromFolder(globalFolder_, added);
    // -1 stands for no book at all; reopenCurrent() then fails without touching the store.
    currentBook_ = books_.empty() ? -1 : 0;
    const std::u16string remembered = settings::readDefaultPhonebook();
    if (remembered != u"***") {
        // The first book whose name begins with the remembered one becomes current. If none does,
        // the choice made above stays.
        for (std::size_t i = 0; i < books_.size(); ++i)
            if (startsWithNoCase(books_[i].name, remembered)) {
                currentBook_ = static_cast<int>(i);
                break;
            }
    }
    LoadPhoneBook();
    readOnly_ = settings::readRecipientsFromAbOnly();
    notify();
}

bool PhoneBookPage::isPersonalBook(int i) const {
    // The empty folder must be ruled out here: comparing zero characters always succeeds and would
    // make every book personal.
    if (i < 0 || i >= static_cast<int>(books_.size()) || personalFolder_.empty()) return false;
    return books_[i].path.compare(0, personalFolder_.size(), personalFolder_) == 0;
}

// Points the shared store at the current book again. The identity from the listing goes along, so
// another file put at the same path is refused. With no valid current book it returns false and
// leaves the store's last error as it was.
bool PhoneBookPage::reopenCurrent() {
    if (currentBook_ < 0 || currentBook_ >= static_cast<int>(books_.size())) return false;
    return store_.Open(books_[currentBook_].path, &books_[currentBook_].listed) == 1;
}

// A valid number is remembered in the settings for the next start; an invalid one just reloads the
// current book. Either way the whole book is shown, without a group filter.
void PhoneBookPage::OnPhoneBookChanged(int book) {
    if (book >= 0 && book < static_cast<int>(books_.size())) {
        currentBook_ = book;
        settings::writeDefaultPhonebook(books_[book].name);
    }
    LoadPhoneBook();
    notify();
}

// Rebuilds rows and groups from the file, limited to one group if a name is given. The new rows
// are gathered in a local list, so when the book cannot be opened or listed, the rows and groups
// shown before remain.
bool PhoneBookPage::LoadPhoneBook(const std::u16string* group) {
    if (!reopenCurrent()) {
        // Without a listed book nothing was opened, and the store's last error would belong to
        // some earlier call.
        const bool listed = currentBook_ >= 0 && currentBook_ < static_cast<int>(books_.size());
        if (listed && shownWhenListed(store_.lastError())) reportStore(ids::kErrorOpenBook, books_[currentBook_].path);
        return false;
    }
    // The contacts go straight into the rows, in room made for them at once:
    // a big book is copied once, not again at every growth of the list.
    std::vector<ContactRow> rows;
    // Takes the larger of the rows shown now and the slots the file can hold, because either
    // number alone may be too small.
    rows.reserve(std::max(rows_.size(), slotsHint(books_[currentBook_].path)));
    if (!store_.List([&](std::uint32_t i, const PhoneBookEntry& e) {
            ContactRow& r = rows.emplace_back();
            r.index = i;
            r.entry = e;
        })) {
        reportStore(ids::kErrorOpenBook, books_[currentBook_].path);
        return false;
    }
    // Entry 0 is the label for all contacts, so real groups start at 1 and currentGroup_ 0 means
    // no filter.
    groups_.assign(1, text(ids::kAllContacts));
    // Done before the rows are filtered; otherwise the list of groups would shrink to the one
    // shown.
    for (const ContactRow& r : rows) {
        const std::u16string_view g = fieldView(r.entry.group);
        if (g.empty()) continue;
        bool known = false;
        // Case is ignored and the first spelling met is kept: contacts in "Sales" and then "SALES"
        // give the one group "Sales".
        for (std::size_t k = 1; k < groups_.size() && !known; ++k) known = equalNoCase(groups_[k], g);
        if (!known) groups_.emplace_back(g);
    }
    currentGroup_ = 0;
    std::u16string filter;
    if (group) {
        for (std::size_t k = 1; k < groups_.size(); ++k)
            if (startsWithNoCase(groups_[k], *group)) {
                currentGroup_ = static_cast<int>(k);
                filter = *group;
                break;
            }
    }
    if (currentGroup_ > 0)
        std::erase_if(rows, [&](const ContactRow& r) { return !equalNoCase(fieldView(r.entry.group), filter); });
    rows_ = std::move(rows);
    sortRows();
    notify();
    return true;
}

// Sorts row numbers instead of the large rows, then moves the rows into place. The keys point into
// rows_ and must not be used once the moving begins.
void PhoneBookPage::sortRows() {
    const int column = sortColumn_;
    const bool ascending = sortAscending_;
    const std::size_t count = rows_.size();
    // The texts compared: views into the rows; the fax numbers, 8-bit in
    // the book, widened once.
    std::vector<std::u16string> widened;
    // A sort column outside 0 to 3 leaves these empty, so all rows compare equal and keep their
    // order.
    std::vector<std::u16string_view> keys(count);
    if (column == 3) {
        widened.reserve(count);
        for (const ContactRow& r : rows_) widened.push_back(r.cell(3));
        // Taken in a second pass, when widened no longer grows; growth could move the strings
        // these views point to.
        for (std::size_t i = 0; i < count; ++i) keys[i] = widened[i];
    } else if (column >= 0 && column <= 2) {
        for (std::size_t i = 0; i < count; ++i) {
            const PhoneBookEntry& e = rows_[i].entry;
            keys[i] = column == 0 ? fieldView(e.firstName) : column == 1 ? fieldView(e.lastName) : fieldView(e.company);
        }
    }
    std::vector<std::size_t> order(count);
    for (std::size_t i = 0; i < count; ++i) order[i] = i;
    // A stable sort keeps rows with equal texts in their previous order, so sorting by first name
    // and then by last name leaves the first names ordered within each last name. Descending order
    // tests for c > 0 rather than reversing the result, which keeps this true in both directions.
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        const int c = compareNoCase(keys[a], keys[b]);
        return ascending ? c < 0 : c > 0;
    });
    // Each row is put at its place along the cycles of the new order: every
    // row moves once, and no second copy of the list is made.
    std::vector<char> placed(count, 0);
    for (std::size_t start = 0; start < count; ++start) {
        if (placed[start]) continue;
        placed[start] = 1;
        if (order[start] == start) continue;
        // order[at] is the old place of the row that belongs at at. With order {2, 0, 1}, row 0 is
        // held, place 0 takes row 2, place 2 takes row 1, and place 1 takes the held row. Without
        // the held copy, row 0 would be overwritten by the first move.
        ContactRow held = std::move(rows_[start]);
        std::size_t at = start;
        for (;;) {
            const std::size_t from = order[at];
            placed[at] = 1;
            if (from == start) {
                rows_[at] = std::move(held);
                break;
            }
            rows_[at] = std::move(rows_[from]);
            at = from;
        }
    }
}

// Entry 0 or a number out of range shows the whole book; a real group comes up with all its rows
// selected.
void PhoneBookPage::OnGroupChanged(int group) {
    if (group <= 0 || group >= static_cast<int>(groups_.size())) {
        LoadPhoneBook();
    } else {
        // Copied, because LoadPhoneBook() refills groups_ before it reads the name.
        const std::u16string name = groups_[group];
        LoadPhoneBook(&name);
        OnSelectAll();
    }
    notify();
}

void PhoneBookPage::OnColumnClick(int column) {
    if (column < 0 || column > 3) return;
    // Only a second click on the same column turns the direction round; another column is sorted
    // in the direction already in force.
    if (column == sortColumn_) sortAscending_ = !sortAscending_;
    sortColumn_ = column;
    searchColumn_ = column;
    sortRows();
    notify();
}

// Replaces the selection by the rows whose cell begins with the text, and returns the first of
// them or -1. With "Adams", "Baker" and "Ball" in the searched column, "ba" selects rows 1 and 2
// and returns 1.
int PhoneBookPage::OnSearchChanged(const std::u16string& text, int column) {
    searchText_ = text;
    if (column >= 0 && column <= 3) searchColumn_ = column;
    int first = -1;
    const std::u16string wanted = toUpper(text);
    // Nothing is matched in a column of zero width, as the user could not see why a row was
    // selected. Like an empty text, it clears the selection.
    const bool shown = columnWidths_[searchColumn_] > 0;
    for (std::size_t i = 0; i < rows_.size(); ++i) {
        rows_[i].selected = shown && !wanted.empty() && startsWithNoCase(rows_[i].cell(searchColumn_), wanted);
        if (rows_[i].selected && first < 0) first = static_cast<int>(i);
    }
    notifySelection();
    return first;
}

void PhoneBookPage::setColumnWidth(int column, int width) {
    if (column >= 0 && column <= 3) columnWidths_[column] = width;
}

// Does not call the listener, unlike OnSelectAll() and OnClearSelection(); a row out of range is
// ignored.
void PhoneBookPage::setSelected(int row, bool selected) {
    if (row >= 0 && row < static_cast<int>(rows_.size())) rows_[row].selected = selected;
}

void PhoneBookPage::OnSelectAll() {
    for (auto& r : rows_) r.selected = true;
    notifySelection();
}

void PhoneBookPage::OnClearSelection() {
    for (auto& r : rows_) r.selected = false;
    notifySelection();
}

int PhoneBookPage::selectedCount() const {
    return static_cast<int>(std::count_if(rows_.begin(), rows_.end(), [](const ContactRow& r) { return r.selected; }));
}

// The limits match those in the handlers: one contact exactly to edit, and more than one book to
// delete one. readOnly_ plays no part here; the handlers that add, edit, delete or import contacts
// test it themselves.
MenuStates PhoneBookPage::menuStates() const {
    MenuStates s;
    const int n = selectedCount();
    s.deleteEntries = n >= 1;
    s.editContact = n == 1;
    s.setGroup = n >= 1;
    s.deleteBook = books_.size() > 1;
    s.selectAll = !rows_.empty();
    s.gatewayBook = gateway_ && gateway_->loaded();
    return s;
}

void PhoneBookPage::OnCommand(int command) {
    switch (command) {
        case cmd::kGatewayAddressBook: OnGatewayAddressBook(); break;
        case cmd::kDeleteEntries:
        case cmd::kDeleteButton: OnDeleteEntries(); break;
        case cmd::kSelectAll: OnSelectAll(); break;
        case cmd::kNewPhoneBook:
        case cmd::kNewPhoneBookButton: OnNewPhoneBook(); break;
        case cmd::kDeletePhoneBook: OnDeletePhoneBook(); break;
        case cmd::kNewContact:
        case cmd::kNewContactButton: OnNewContact(); break;
        case cmd::kClearSelection: OnClearSelection(); break;
        case cmd::kEditContact:
        case cmd::kEditButton: OnEditContact(); break;
        case cmd::kSetGroup: OnSetGroup(); break;
        case cmd::kImport: OnImport(); break;
        case cmd::kExport: OnExport(); break;
        default: break;
    }
}

// Returns a copy, which stays good when a reload refills groups_.
std::u16string PhoneBookPage::groupFilter() const { return currentGroup_ > 0 ? groups_[currentGroup_] : u""; }

void PhoneBookPage::appendRow(std::uint32_t index, const PhoneBookEntry& entry) {
    // The stored form made in the row itself: a row is large, and a batch
    // of thousands is not copied twice more on the way.
    ContactRow& r = rows_.emplace_back();
    // The row goes to the end whatever the sort order, and stays there until the next sort or
    // load.
    r.index = index;
    std::uint8_t slot[kSlotSize];
    encodeSlot(entry, slot);
    decodeSlot(slot, r.entry);
}

void PhoneBookPage::OnNewContact() {
    if (readOnly_) return;
    EditContactForm form;
    if (!ui_.editContact(form)) return;
    PhoneBookEntry e;
    // Set before the form is stored, so the entry starts out in the group being shown.
    if (currentGroup_ > 0) setWide(e.group, groups_[currentGroup_]);
    form.StoreEntry(e);
    // The book is opened only once the form is confirmed; a cancelled form touches no file.
    if (!reopenCurrent()) return reportStore(ids::kErrorAddContact, trimmedText(form.firstName + u" " + form.lastName));
    std::uint32_t index = store_.Add(e);
    // Index 0 is how Add() reports failure.
    if (!index) return reportStore(ids::kErrorAddContact, trimmedText(form.firstName + u" " + form.lastName));
    appendRow(index, e);
    notify();
}

void PhoneBookPage::OnEditContact() {
    if (readOnly_ || selectedCount() != 1) return;
    auto it = std::find_if(rows_.begin(), rows_.end(), [](const ContactRow& r) { return r.selected; });
    const std::u16string who = trimmedText(it->cell(0) + u" " + it->cell(1));
    PhoneBookEntry e;
    // The form is filled from the file, not from the row, and only if the slot still matches what
    // was listed.
    if (!reopenCurrent() || !store_.ReadExpected(it->index, it->entry, e))
        return reportStore(ids::kErrorChangeContact, who);
    EditContactForm form;
    form.LoadEntry(e);
    if (!ui_.editContact(form)) return;
    // The contact as listed, not the edited one, is what Update() has to find in the slot; this
    // catches a change made while the form was open.
    const PhoneBookEntry listed = it->entry;
    form.StoreEntry(e);
    if (!store_.Update(e, it->index, &listed)) return reportStore(ids::kErrorChangeContact, who);
    // Without the new stored form in the row, the next change to this contact would be compared
    // with its old contents.
    it->entry = storedForm(e);
    notify();
}

// What deletion means depends on the view: within a group the contact only loses its group and
// stays in the book, while in the list of all contacts it is deleted from the file.
void PhoneBookPage::OnDeleteEntries() {
    if (readOnly_ || selectedCount() == 0) return;
    if (!ui_.askYesNo(ids::kAskDeleteContacts)) return;
    if (!reopenCurrent()) return reportStore(ids::kErrorChangeContact, books_.empty() ? u"" : books_[currentBook_].name);
    const bool inGroup = currentGroup_ > 0;
    std::vector<ContactRow> kept;
    w32::DWORD failure = 0;
    std::u16string failedWho;
    // Each row is moved into kept unless its deletion worked. A failure does not stop the loop, so
    // of five selected contacts with one refused, four go and one stays.
    for (auto& r : rows_) {
        if (!r.selected) {
            kept.push_back(std::move(r));
            continue;
        }
        r.selected = false;
        int ok = inGroup ? store_.SetGroup(r.index, nullptr, &r.entry) : store_.Delete(r.index, &r.entry);
        if (!ok) {
            if (!failure) {
                // Read at once, since the next deletion may replace the store's last error. Only
                // the first failure is reported, however many follow.
                failure = store_.lastError();
                failedWho = trimmedText(r.cell(0) + u" " + r.cell(1));
            }
            kept.push_back(std::move(r));
        }
    }
    rows_ = std::move(kept);
    if (failure) {
        if (failure == kStaleSlotError) {
            ui_.showError(text(ids::kErrorStaleContact));
        } else {
            std::u16string pattern = text(ids::kErrorChangeContact);
            ui_.showError(w32::fmt::format(pattern.c_str(), failedWho.c_str(), systemMessage(failure).c_str()));
        }
    }
    // An emptied group no longer exists, so the view returns to all contacts. After a stale error
    // the rows no longer match the file and are read again.
    if (rows_.empty() || failure == kStaleSlotError) {
        OnGroupChanged(rows_.empty() ? 0 : currentGroup_);
        return;
    }
    notify();
}

void PhoneBookPage::OnSetGroup() {
    if (selectedCount() == 0) return;
    if (!reopenCurrent()) return reportStore(ids::kErrorOpenBook, books_.empty() ? u"" : books_[currentBook_].path);
    GroupChooser chooser;
    if (!chooser.build(store_, text(ids::kAllContacts))) return reportStore(ids::kErrorOpenBook, books_[currentBook_].path);
    std::u16string group;
    if (ui_.chooseGroup(chooser, group)) {
        reopenCurrent();
        w32::DWORD failure = 0;
        for (auto& r : rows_) {
            if (!r.selected) continue;
            r.selected = false;
            // SetGroup() stands first in the condition so that it runs for every selected row;
            // with !failure first, one failure would skip the rest. An empty name is passed as
            // null, which takes the contact out of its group.
            if (!store_.SetGroup(r.index, group.empty() ? nullptr : group.c_str(), &r.entry) && !failure)
                failure = store_.lastError();
        }
        if (failure) {
            if (failure == kStaleSlotError) {
                ui_.showError(text(ids::kErrorStaleContact));
            } else {
                std::u16string pattern = text(ids::kErrorChangeContact);
                ui_.showError(w32::fmt::format(pattern.c_str(), group.c_str(), systemMessage(failure).c_str()));
            }
        }
    }
    // The reload also follows a cancelled choice. It brings the rows' groups up to date, and
    // contacts moved elsewhere drop out of the group shown.
    const std::u16string shown = groupFilter();
    LoadPhoneBook(shown.empty() ? nullptr : &shown);
    notify();
}

void PhoneBookPage::OnNewPhoneBook() {
    NewPhoneBookForm form;
    form.globalAllowed = !globalFolder_.empty();
    form.personalFolder = personalFolder_;
    form.globalFolder = globalFolder_;
    if (!ui_.newPhoneBook(form, store_)) {
        // The form was given the shared store and may have left it on another file, so it is put
        // back on the current book.
        reopenCurrent();
        return;
    }
    // The identity must be taken while the store still has the new book open, before the change of
    // book below reopens it through the list.
    books_.push_back({form.resultName(), form.resultPath(), store_.identity()});
    OnPhoneBookChanged(static_cast<int>(books_.size()) - 1);
}

void PhoneBookPage::OnDeletePhoneBook() {
    if (books_.size() <= 1 || currentBook_ < 0) return;
    if (!ui_.askYesNo(ids::kAskDeleteBook)) return;
    const PhoneBookItem book = books_[currentBook_];
    // The file goes first and the list entry after it, so a book that could not be deleted stays
    // listed.
    if (!w32::DeleteFileW(book.path.c_str())) {
        std::u16string pattern = text(ids::kErrorDeleteBook);
        ui_.showError(w32::fmt::format(pattern.c_str(), book.name.c_str(), systemMessage(w32::GetLastError()).c_str()));
        return;
    }
    books_.erase(books_.begin() + currentBook_);
    OnPhoneBookChanged(0);
}

void PhoneBookPage::OnImport() {
    if (readOnly_) return;
    auto file = ui_.importFileName();
    if (!file) return;
    if (!reopenCurrent()) return reportStore(ids::kErrorOpenBook, currentBook_ >= 0 ? books_[currentBook_].path : u"");
    ContactListResult result;
    bool ok = ImportContactList(store_, *file, [&](std::uint32_t i, const PhoneBookEntry& e) { appendRow(i, e); }, result);
    // Comes before the result is examined: contacts stored before a failure have already been
    // appended and must be shown too.
    notify();
    if (!ok) {
        std::u16string pattern = text(ids::kErrorImport);
        ui_.showError(w32::fmt::format(pattern.c_str(), file->c_str(), systemMessage(result.error).c_str()));
    } else if (result.skipped) {
        std::u16string pattern = text(ids::kImportSkipped);
        ui_.showError(w32::fmt::format(pattern.c_str(), static_cast<int>(result.skipped), file->c_str(),
                                       systemMessage(result.error).c_str()));
    }
}

// Works from the store, not from the rows, so the group filter, the sort order and the selection
// have no effect on what is exported.
void PhoneBookPage::OnExport() {
    if (!reopenCurrent()) return reportStore(ids::kErrorOpenBook, books_.empty() ? u"" : books_[currentBook_].path);
    auto file = ui_.exportFileName();
    if (!file) return;
    ContactListResult result;
    if (!ExportContactList(store_, *file, result)) {
        std::u16string pattern = text(ids::kErrorExport);
        ui_.showError(w32::fmt::format(pattern.c_str(), file->c_str(), systemMessage(result.error).c_str()));
    }
}

// The callback collects contacts while show() runs and stores each full batch; the rest is stored
// here afterwards. Taking kContactBatch + 3 contacts means one batch written by the callback and
// one of 3 written here.
void PhoneBookPage::OnGatewayAddressBook(w32::HWND sheet) {
    if (readOnly_ || !gatewayBook_ || !gatewayBook_->loaded()) return;
    gatewayTaken_.clear();
    gatewayFailure_ = false;
    inGatewayBook_ = true;
    const std::optional<std::int32_t> result = gatewayBook_->show(sheet, this, &PhoneBookPage::GatewayRecipientCallback);
    // Cleared before the remainder is stored. From then on the callback stores a contact at once,
    // as nothing would come later to write a partly filled batch.
    inGatewayBook_ = false;
    storeGatewayTaken();
    notify();
    // A failed address book must not look like one where nothing was chosen.
    if (!gatewayFailure_ && result && *result != CGW_OK && *result != CGW_E_ABORTED) {
        std::u16string pattern = text(ids::kErrorGatewayBook);
        std::u16string message = w32::fmt::format(pattern.c_str(), static_cast<int>(*result));
        if (*result == CGW_E_ADDRESSBOOK) {
            const std::string why = gatewayBook_->failure();
            if (!why.empty()) message += u"\n\n" + w32::text::utf8ToUtf16(why);
        }
        ui_.showError(message);
    }
}

// Receives one contact chosen in the gateway's address book; 1 asks for more, 0 for no more.
std::int32_t PhoneBookPage::GatewayRecipientCallback(const RecipientRecord* record, void* context) {
    auto* page = static_cast<PhoneBookPage*>(context);
    // The context is compared with g_page before it is used, so a call that arrives after the page
    // was destroyed is turned away without reading the old object.
    if (!page || page != g_page || !record) return 0;
    // Once the book refused contacts of this take, none after them goes in
    // (a gateway may hand over more although told to stop).
    if (page->gatewayFailure_) return 0;
    PhoneBookEntry e;
    if (page->currentGroup_ > 0) setWide(e.group, page->groups_[page->currentGroup_]);
    setWide(e.firstName, cgw::fieldText(record->firstName), 63);
    setWide(e.lastName, cgw::fieldText(record->lastName), 63);
    setWide(e.department, cgw::fieldText(record->department), 63);
    setWide(e.company, cgw::fieldText(record->company), 255);
    setAnsi(e.email, cgw::fieldText(record->email), 63);
    setAnsi(e.faxNumber, cgw::fieldText(record->faxNumber), 63);
    setAnsi(e.voiceNumber, cgw::fieldText(record->voiceNumber), 63);
    if (page->gatewayTaken_.empty()) page->gatewayTaken_.reserve(kContactBatch);
    page->gatewayTaken_.push_back(e);
    // A contact handed over after the address book closed is stored at once.
    if (page->gatewayTaken_.size() == kContactBatch || !page->inGatewayBook_) page->storeGatewayTaken();
    // Once the book refused contacts, the rest are not asked for.
    return page->gatewayFailure_ ? 0 : 1;
}

// The contacts taken from the gateway's address book so far go into the
// book in one batch; the first failure of a take is shown.
void PhoneBookPage::storeGatewayTaken() {
    if (gatewayTaken_.empty()) return;
    std::vector<std::uint32_t> indices;
    const bool open = reopenCurrent();
    // AddBatch() stores from the front and returns how many went in. If 7 of 10 did, rows are
    // added for entries 0 to 6, and entry 7 is the one named in the message.
    const std::size_t taken = open ? store_.AddBatch(gatewayTaken_, indices) : 0;
    for (std::size_t i = 0; i < taken; ++i) appendRow(indices[i], gatewayTaken_[i]);
    if (taken < gatewayTaken_.size() && !gatewayFailure_) {
        gatewayFailure_ = true;
        const PhoneBookEntry& first = gatewayTaken_[taken];
        const std::u16string who =
            trimmedText(std::u16string(fieldText(first.firstName)) + u" " + std::u16string(fieldText(first.lastName)));
        const bool listed = currentBook_ >= 0 && currentBook_ < static_cast<int>(books_.size());
        if (!open && !listed) {
            // No book listed: nothing was tried, and the store's last error is an older one.
            std::u16string pattern = text(ids::kErrorAddContact);
            ui_.showError(w32::fmt::format(pattern.c_str(), who.c_str(), systemMessage(w32::ERROR_FILE_NOT_FOUND).c_str()));
        } else {
            reportStore(ids::kErrorAddContact, who);
        }
    }
    // Contacts that were refused are dropped here too and are not tried again with a later batch.
    gatewayTaken_.clear();
}

// Turns the selected contacts into recipient records for the parent. The old result is cleared
// first, so a call that ends early leaves no earlier recipients behind, and ready_ becomes true
// only once a contact was really read.
void PhoneBookPage::OnOK() {
    recipients_.clear();
    ready_ = false;
    if (!hasParent_ || selectedCount() == 0) return;
    if (!reopenCurrent()) return;
    // Counted before the loop, which clears the selection as it goes.
    recipients_.reserve(static_cast<std::size_t>(selectedCount()));
    for (auto& r : rows_) {
        if (!r.selected) continue;
        r.selected = false;
        PhoneBookEntry e;
        // A contact that cannot be read, or no longer matches its row, is left out without a
        // message while the others still go through.
        if (!store_.ReadExpected(r.index, r.entry, e)) continue;
        RecipientRecord rec{};
        setWide(rec.firstName, fieldText(e.firstName), 63);
        setWide(rec.lastName, fieldText(e.lastName), 63);
        setWide(rec.department, fieldText(e.department), 63);
        setWide(rec.company, fieldText(e.company), 255);
        setAnsi(rec.faxNumber, fieldText(e.faxNumber), 63);
        setAnsi(rec.voiceNumber, fieldText(e.voiceNumber), 63);
        setAnsi(rec.email, fieldText(e.email), 63);
        recipients_.push_back(rec);
        ready_ = true;
    }
}

}  // namespace bxbook
