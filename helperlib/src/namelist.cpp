/*
 * Keeps copies of directory entries in a doubly linked list with one cursor. Adding puts the
 * cursor on the new entry, and removing moves it to the following one, or to null after the last.
 */
#include "ulvhlps/namelist.h"

#include <new>

namespace ulvhlps {

void namelist_c::linkbefore(node* n, node* before) {
    n->next = before;
    // A null before means appending, so the old last node becomes the predecessor.
    n->prev = before ? before->prev : last_;
    (n->prev ? n->prev->next : first_) = n;
    (before ? before->prev : last_) = n;
    cursor_ = n;
    ++count_;
}

int namelist_c::add(const dirfileentry& entry) {
    node* n = new (std::nothrow) node{entry, nullptr, nullptr};
    if (!n) return 0;
    linkbefore(n, nullptr);
    return 1;
}

int namelist_c::insertsorted(const dirfileentry& entry, compare_t compare) {
    if (!compare) return add(entry);
    node* n = new (std::nothrow) node{entry, nullptr, nullptr};
    if (!n) return 0;
    // Stops at the first entry for which compare gives 0. With a strict less-than, a new 3 goes
    // into 1, 3, 5 before the old 3.
    node* at = first_;
    while (at && compare(at->entry, entry)) at = at->next;
    linkbefore(n, at);
    return 1;
}

int namelist_c::removecurrent() {
    node* n = cursor_;
    if (!n) return 0;
    (n->prev ? n->prev->next : first_) = n->next;
    (n->next ? n->next->prev : last_) = n->prev;
    cursor_ = n->next;
    --count_;
    delete n;
    return 1;
}

int namelist_c::getcurrent(dirfileentry* out) const {
    if (!cursor_ || !out) return 0;
    *out = cursor_->entry;
    return 1;
}

const dirfileentry* namelist_c::current() const { return cursor_ ? &cursor_->entry : nullptr; }

int namelist_c::first() {
    cursor_ = first_;
    return cursor_ != nullptr;
}

int namelist_c::next() {
    if (!cursor_ || !cursor_->next) return 0;
    cursor_ = cursor_->next;
    return 1;
}

void namelist_c::clear() {
    // first() returns the cursor to the head before each removal, so entries ahead of it are
    // deleted too.
    while (first() && removecurrent()) {
    }
}

}  // namespace ulvhlps
