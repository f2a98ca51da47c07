// The entry record of the directory and temporary-file lists and the
// doubly linked list with a cursor that keeps them.
//
// Contract:
// - add and insertsorted put a copy of the entry in the list and move the
//   cursor to it; 0 only when memory runs out.
// - removecurrent moves the cursor to the following node, or to none when
//   the removed node was the last; 0 without a cursor.
// - first: 1 with the cursor on the first node, 0 for an empty list. next: 1
//   when the cursor moved on, 0 at the end (the cursor stays).
// One thread at a time; not copied.
#pragma once

#include "w32/types.h"

namespace ulvhlps {

struct dirfileentry {
    char name[261];          // without folder; at most 259 characters are stored
    w32::FILETIME created;   // 0 when unavailable
    w32::FILETIME accessed;
    w32::FILETIME written;
};

class namelist_c {
public:
    // True while the walk should go on past node (node's entry, new entry).
    using compare_t = bool (*)(const dirfileentry& node, const dirfileentry& added);

    namelist_c() = default;
    namelist_c(const namelist_c&) = delete;
    namelist_c& operator=(const namelist_c&) = delete;
    ~namelist_c() { clear(); }

    int add(const dirfileentry& entry);
    // Walks from the first node while compare is true and inserts before the
    // first node for which it is false, or at the end.
    int insertsorted(const dirfileentry& entry, compare_t compare);
    int removecurrent();
    int getcurrent(dirfileentry* out) const;
    // The current entry in place, or null.
    const dirfileentry* current() const;
    int first();
    int next();
    w32::LONG count() const { return count_; }
    void clear();

private:
    struct node {
        dirfileentry entry;
        node* prev;
        node* next;
    };
    void linkbefore(node* n, node* before);

    node* first_ = nullptr;
    node* last_ = nullptr;
    node* cursor_ = nullptr;
    w32::LONG count_ = 0;
};

}  // namespace ulvhlps
